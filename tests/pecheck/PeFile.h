// Reader of a 32-bit Windows module file (PE32): the facts the module checks
// need, read with every offset checked against the file.
#ifndef ZARIK_TESTS_PE_FILE_H
#define ZARIK_TESTS_PE_FILE_H

#include "ResourceEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pecheck {

constexpr uint16_t PeMachineI386 = 0x014C;
constexpr uint16_t PeMagic32     = 0x010B;
constexpr uint16_t PeFileDll     = 0x2000;   // IMAGE_FILE_DLL

struct PeSection {
    std::string name;
    uint32_t    virtualAddress = 0;
    uint32_t    virtualSize = 0;
    uint32_t    rawOffset = 0;
    uint32_t    rawSize = 0;
};

struct PeFile {
    uint16_t               machine = 0;
    uint16_t               characteristics = 0;
    uint16_t               magic = 0;
    std::vector<PeSection> sections;
    // The export directory's module name and exported names, in table order;
    // both empty when the module exports nothing.
    std::string              exportModuleName;
    std::vector<std::string> exportNames;
    // Names of the DLLs the module imports from, in table order.
    std::vector<std::string> importDlls;
    // Every resource, walked type -> name -> language -> data.
    std::vector<ResourceEntry> resources;
};

// Throws FormatError, naming source and offset, for anything that is not a
// well-formed PE32 file.
PeFile ParsePe(const std::vector<uint8_t>& bytes, const std::string& source);

}  // namespace pecheck

#endif
