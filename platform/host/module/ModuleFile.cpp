/*
 * Decides from a file's first bytes whether it is a module for this platform, a 32-bit x86 ELF
 * shared object or Windows DLL. CheckModuleFile reads up to 64 KiB, ModuleFileMismatch says what
 * the bytes are, and ModuleFileTruncation compares the size the headers call for with the real
 * one. That order is needed: the extent functions read fixed header fields without a bounds check
 * and rely on the describing functions having accepted the bytes. An empty string means no
 * objection; other text is the reason, worded for a message.
 */
#include "module/ModuleFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace host {

namespace {

// Low byte first, whatever the host's own order: 4C 01 gives 0x014C. The caller must make sure
// that at + 1 is inside the bytes.
uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint16_t)(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Each byte is widened to unsigned first; shifted by 24 as an int, a top byte of 0x80 or more
    // would reach the sign bit.
    return (uint32_t)bytes[at] | ((uint32_t)bytes[at + 1] << 8) | ((uint32_t)bytes[at + 2] << 16) |
           ((uint32_t)bytes[at + 3] << 24);
}

std::string ElfMachineName(uint16_t machine)
{
    switch (machine) {
    case 3: return "i386";
    case 40: return "ARM";
    case 62: return "x86-64";
    case 183: return "AArch64";
    default: return "machine " + std::to_string(machine);
    }
}

// What an ELF file is; "" when it is a 32-bit i386 shared object.
std::string DescribeElf(const std::vector<uint8_t>& bytes)
{
    // 52 bytes is the size of a 32-bit ELF header, which covers the fixed fields read below for
    // that class.
    if (bytes.size() < 52)
        return "truncated ELF file";
    const int elfClass = bytes[4];
    if (elfClass != 1 && elfClass != 2)
        return "ELF file of unknown class " + std::to_string(elfClass);
    const std::string bits = elfClass == 1 ? "32-bit" : "64-bit";
    // Byte 5 is the byte order. It must be settled before Le16 and Le32 are used, as they would
    // read a big-endian file's fields reversed.
    if (bytes[5] != 1)
        return "big-endian ELF " + bits + " file";
    const uint16_t type = Le16(bytes, 16);
    const uint16_t machine = Le16(bytes, 18);
    std::string kind;
    switch (type) {
    case 1: kind = "relocatable object"; break;
    case 2: kind = "executable"; break;
    case 3: kind = "shared object"; break;
    case 4: kind = "core file"; break;
    default: kind = "file of type " + std::to_string(type); break;
    }
    // A position-independent executable is ET_DYN too; it asks for a program
    // interpreter, a shared object does not.
    const bool is32 = elfClass == 1;
    const uint64_t phoff = is32 ? Le32(bytes, 28) : ((uint64_t)Le32(bytes, 36) << 32 | Le32(bytes, 32));
    // A 64-bit header is 64 bytes long. In a shorter file both values become 0, so the loop below
    // does not run and the file is still described by its type and machine.
    const uint16_t phentsize = is32 ? Le16(bytes, 42) : (bytes.size() >= 64 ? Le16(bytes, 54) : 0);
    const uint16_t phnum = is32 ? Le16(bytes, 44) : (bytes.size() >= 64 ? Le16(bytes, 56) : 0);
    if (type == 3)
        for (uint32_t i = 0; i < phnum && phentsize >= 4; ++i) {
            const uint64_t at = phoff + (uint64_t)i * phentsize;
            // Compared without adding to at, which a 64-bit offset can wrap.
            if (at > bytes.size() || bytes.size() - at < 4)
                break;
            if (Le32(bytes, (size_t)at) == 3 /* PT_INTERP */)
                kind = "position-independent executable";
        }
    // The kind is compared as well as the type, because a position-independent executable has type
    // 3 too and was renamed in the loop.
    if (elfClass != 1 || machine != 3 || type != 3 || kind != "shared object")
        return "ELF " + bits + " " + ElfMachineName(machine) + " " + kind;
    return "";
}

// What an MZ file is; "" when it is a 32-bit x86 DLL.
std::string DescribePe(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 0x40)
        return "truncated MZ file";
    const uint32_t peAt = Le32(bytes, 0x3C);
    // Summed in 64 bits, since an offset near 4 GiB would wrap to a small number and pass. The 26
    // bytes are the signature (4), the file header (20) and the optional header's magic (2), the
    // last field read here.
    if ((uint64_t)peAt + 24 + 2 > bytes.size() || bytes[peAt] != 'P' || bytes[peAt + 1] != 'E' ||
        bytes[peAt + 2] != 0 || bytes[peAt + 3] != 0)
        return "MZ file without a PE header";
    const uint16_t machine = Le16(bytes, peAt + 4);
    const uint16_t characteristics = Le16(bytes, peAt + 22);
    const uint16_t magic = Le16(bytes, peAt + 24);
    const bool dll = (characteristics & 0x2000) != 0;
    std::string bits = magic == 0x10b ? "PE32" : magic == 0x20b ? "PE32+" : "PE of unknown kind";
    std::string machineName = machine == 0x14c   ? "i386"
                              : machine == 0x8664 ? "x86-64"
                              : machine == 0xAA64 ? "ARM64"
                                                  : "machine " + std::to_string(machine);
    if (magic == 0x10b && machine == 0x14c && dll)
        return "";
    return bits + " " + machineName + " Windows " + (dll ? "DLL" : "EXE");
}

std::string DescribeOther(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return "empty file";
    // Bytes from 0x80 up count as text, so UTF-8 passes; a single NUL or other control character
    // makes the format unknown.
    const bool text = std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) {
        return c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c != 0x7F);
    });
    return text ? "text file" : "unknown file format";
}

// The end of the furthest part an ELF32 file's headers name: program and
// section header tables and the file contents of each segment.
uint64_t ElfExtent(const std::vector<uint8_t>& bytes)
{
    const uint64_t phoff = Le32(bytes, 28), shoff = Le32(bytes, 32);
    const uint16_t phentsize = Le16(bytes, 42), phnum = Le16(bytes, 44);
    const uint16_t shentsize = Le16(bytes, 46), shnum = Le16(bytes, 48);
    uint64_t extent = 52;
    if (phnum > 0)
        extent = std::max(extent, phoff + (uint64_t)phnum * phentsize);
    if (shnum > 0)
        extent = std::max(extent, shoff + (uint64_t)shnum * shentsize);
    for (uint32_t i = 0; i < phnum && phentsize >= 32; ++i) {
        const uint64_t at = phoff + (uint64_t)i * phentsize;
        // An entry outside the bytes read is skipped, so the result is then a lower bound. The
        // table's own end was already counted above.
        if (at + 32 > bytes.size())
            break;
        // File offset plus size in the file, not in memory, because zero-filled data takes no room
        // in the file. Offset 0x1000 with size 0x234 needs 0x1234 bytes.
        extent = std::max(extent, (uint64_t)Le32(bytes, (size_t)at + 4) + Le32(bytes, (size_t)at + 16));
    }
    return extent;
}

// The same for a PE file: the headers and each section's raw data.
uint64_t PeExtent(const std::vector<uint8_t>& bytes)
{
    const uint32_t peAt = Le32(bytes, 0x3C);
    const uint16_t sections = Le16(bytes, peAt + 6);
    const uint16_t optionalSize = Le16(bytes, peAt + 20);
    // The section table follows the optional header, whose size varies. With the PE header at 128
    // and an optional header of 224 bytes it starts at 376, and five sections of 40 bytes end it
    // at 576.
    const uint64_t table = (uint64_t)peAt + 24 + optionalSize;
    uint64_t extent = table + (uint64_t)sections * 40;
    for (uint32_t i = 0; i < sections; ++i) {
        const uint64_t at = table + (uint64_t)i * 40;
        if (at + 40 > bytes.size())
            break;
        const uint32_t rawSize = Le32(bytes, (size_t)at + 16), rawAt = Le32(bytes, (size_t)at + 20);
        // A section without raw data, such as uninitialised data, takes nothing from the file, so
        // its offset is not counted.
        if (rawSize > 0)
            extent = std::max(extent, (uint64_t)rawAt + rawSize);
    }
    return extent;
}

}  // namespace

std::string ModuleFileTruncation(const std::vector<uint8_t>& bytes, uint64_t fileSize, ModuleFormat format)
{
    // Needs bytes for which ModuleFileMismatch gave "" with the same format. A longer file is
    // accepted, as data may follow what the headers name.
    const uint64_t needed = format == ModuleFormat::Elf ? ElfExtent(bytes) : PeExtent(bytes);
    if (needed <= fileSize)
        return "";
    return "cut short: the file has " + std::to_string(fileSize) + " bytes, its headers need " + std::to_string(needed);
}

ModuleFormat TargetModuleFormat()
{
#if defined(_WIN32)
    return ModuleFormat::Pe;
#else
    return ModuleFormat::Elf;
#endif
}

std::string ModuleFormatName(ModuleFormat format)
{
    return format == ModuleFormat::Elf ? "32-bit x86 ELF shared object" : "32-bit x86 Windows DLL";
}

std::string ModuleFileMismatch(const std::vector<uint8_t>& bytes, ModuleFormat format)
{
    const bool elf = bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
    const bool mz = bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
    if (elf) {
        std::string what = DescribeElf(bytes);
        // An empty description means a good ELF module; when a DLL is wanted it must be given a
        // name here, or it would pass as a match.
        return what.empty() && format != ModuleFormat::Elf ? "ELF 32-bit i386 shared object" : what;
    }
    if (mz) {
        std::string what = DescribePe(bytes);
        return what.empty() && format != ModuleFormat::Pe ? "PE32 i386 Windows DLL" : what;
    }
    return DescribeOther(bytes);
}

std::string CheckModuleFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(fs::u8path(path), error);
    if (!fs::exists(status))
        return path + ": no such file";
    // Tested before opening, because on Linux a stream can open a folder and fail only when it is
    // read.
    if (fs::is_directory(status))
        return path + ": not a " + ModuleFormatName(TargetModuleFormat()) + " (a folder)";
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        return path + ": cannot be read";
    std::vector<uint8_t> bytes(64 * 1024);
    file.read(reinterpret_cast<char*>(bytes.data()), (std::streamsize)bytes.size());
    // A file shorter than the buffer is cut to what was read, or the zeros behind it would pass
    // for file contents.
    bytes.resize((size_t)file.gcount());
    const std::string mismatch = ModuleFileMismatch(bytes, TargetModuleFormat());
    if (!mismatch.empty())
        return path + ": not a " + ModuleFormatName(TargetModuleFormat()) + " (" + mismatch + ")";
    const uintmax_t size = fs::file_size(fs::u8path(path), error);
    // The real size is asked for separately, since at most 64 KiB were read. If it cannot be had,
    // the truncation test is left out and the file is not refused for it.
    const std::string truncation = error ? "" : ModuleFileTruncation(bytes, size, TargetModuleFormat());
    if (!truncation.empty())
        return path + ": truncated " + ModuleFormatName(TargetModuleFormat()) + " (" + truncation + ")";
    return "";
}

}  // namespace host
