// Reader of a compiled resource file (.res, as windres -O res writes it).
#ifndef ZARIK_TESTS_RES_FILE_H
#define ZARIK_TESTS_RES_FILE_H

#include "ResourceEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pecheck {

// The resources of a .res file in file order, without the empty entry that
// starts it. Throws FormatError (naming source and offset) when malformed.
std::vector<ResourceEntry> ParseRes(const std::vector<uint8_t>& bytes, const std::string& source);

// The whole file; throws FormatError when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace pecheck

#endif
