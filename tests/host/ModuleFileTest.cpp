/*
 * Checks the text the host gives for a file that is not a loadable module of the wanted format, or
 * that ends too early. Small builders lay out just enough of an ELF or PE header in memory, and
 * the first two tests pass those bytes through tables of cases, where an empty string means no
 * complaint. The truncation test patches the built headers further and gives the file's size
 * separately from the bytes. The last test goes through a path on disk instead.
 */
#include "module/ModuleFile.h"

#include <gtest/gtest.h>

namespace {

using host::ModuleFormat;

// Multi-byte fields are little-endian, as the ident's data byte 1 declares. Only the low byte of
// type is stored, enough for the values 1 to 3 used here.
std::vector<uint8_t> Elf(uint8_t elfClass, uint16_t type, uint16_t machine, bool interpreter = false)
{
    std::vector<uint8_t> bytes(52 + 32, 0);
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', elfClass, 1, 1};
    std::copy(std::begin(ident), std::end(ident), bytes.begin());
    bytes[16] = (uint8_t)type;
    bytes[18] = (uint8_t)machine;
    bytes[19] = (uint8_t)(machine >> 8);
    // These offsets belong to the 32-bit layout. A 64-bit image keeps a program header count of 0
    // unless the caller fills in its own fields.
    if (elfClass == 1) {
        bytes[28] = 52;  // one program header right after the file header
        bytes[42] = 32;
        bytes[44] = 1;
        // Shared objects and position-independent executables both have type 3, so an interpreter
        // segment (3) in place of a loadable one (1) is what tells them apart.
        bytes[52] = interpreter ? 3 : 1;
    }
    return bytes;
}

// A 64-bit shared object whose program header table lies at the very end of
// the 64-bit offsets, where adding an entry's size wraps around to 0.
std::vector<uint8_t> Elf64HeadersAtTheEnd()
{
    std::vector<uint8_t> bytes = Elf(2, 3, 62);
    const uint8_t offset[8] = {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // e_phoff 2^64 - 4
    std::copy(std::begin(offset), std::end(offset), bytes.begin() + 32);
    // In 64-bit arithmetic 2^64 - 4 + 56 gives 52, which is below the 84 bytes present, so a
    // bounds check on the plain sum would accept this table.
    bytes[54] = 56;  // e_phentsize
    bytes[56] = 1;   // e_phnum
    return bytes;
}

std::vector<uint8_t> Pe(uint16_t machine, uint16_t magic, bool dll)
{
    std::vector<uint8_t> bytes(0x80 + 32, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The field at 0x3C holds the offset of the PE signature, which the COFF header follows at
    // 0x84.
    bytes[0x3C] = 0x80;
    bytes[0x80] = 'P';
    bytes[0x81] = 'E';
    bytes[0x84] = (uint8_t)machine;
    bytes[0x85] = (uint8_t)(machine >> 8);
    // High byte of the characteristics at 0x96: 0x20 here makes the flag 0x2000, which marks a
    // DLL.
    bytes[0x80 + 23] = dll ? 0x20 : 0x00;
    bytes[0x80 + 24] = (uint8_t)magic;
    bytes[0x80 + 25] = (uint8_t)(magic >> 8);
    return bytes;
}

std::vector<uint8_t> MzOnly()
{
    // 0x40 bytes just hold the offset field at 0x3C. Left at 0, it points back at "MZ", where no
    // PE signature stands.
    std::vector<uint8_t> bytes(0x40, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    return bytes;
}

struct FileCase {
    const char*          name;
    std::vector<uint8_t> bytes;
    ModuleFormat         format;
    std::string          mismatch;  // empty: a module of format
};

TEST(ModuleFile, TellsModulesFromEverythingElse)
{
    const std::string text = "plain words\n";
    const FileCase cases[] = {
        {"ELF 32-bit i386 shared object", Elf(1, 3, 3), ModuleFormat::Elf, ""},
        {"ELF 64-bit", Elf(2, 3, 62), ModuleFormat::Elf, "ELF 64-bit x86-64 shared object"},
        {"ELF 64-bit, headers at the end of the offsets", Elf64HeadersAtTheEnd(), ModuleFormat::Elf,
         "ELF 64-bit x86-64 shared object"},
        {"ELF executable", Elf(1, 2, 3), ModuleFormat::Elf, "ELF 32-bit i386 executable"},
        {"ELF relocatable", Elf(1, 1, 3), ModuleFormat::Elf, "ELF 32-bit i386 relocatable object"},
        {"ELF PIE", Elf(1, 3, 3, true), ModuleFormat::Elf, "ELF 32-bit i386 position-independent executable"},
        {"ELF ARM", Elf(1, 3, 40), ModuleFormat::Elf, "ELF 32-bit ARM shared object"},
        {"truncated ELF", std::vector<uint8_t>{0x7F, 'E', 'L', 'F', 1}, ModuleFormat::Elf, "truncated ELF file"},
        {"DLL on Linux", Pe(0x14c, 0x10b, true), ModuleFormat::Elf, "PE32 i386 Windows DLL"},
        {"PE32 i386 DLL", Pe(0x14c, 0x10b, true), ModuleFormat::Pe, ""},
        {"PE32 EXE", Pe(0x14c, 0x10b, false), ModuleFormat::Pe, "PE32 i386 Windows EXE"},
        {"PE32+ DLL", Pe(0x8664, 0x20b, true), ModuleFormat::Pe, "PE32+ x86-64 Windows DLL"},
        {"shared object on Windows", Elf(1, 3, 3), ModuleFormat::Pe, "ELF 32-bit i386 shared object"},
        {"MZ without PE", MzOnly(), ModuleFormat::Pe, "MZ file without a PE header"},
        {"empty", {}, ModuleFormat::Elf, "empty file"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), ModuleFormat::Pe, "text file"},
        {"binary", std::vector<uint8_t>{0, 1, 2, 0xFF}, ModuleFormat::Elf, "unknown file format"},
    };
    for (const FileCase& c : cases)
        EXPECT_EQ(host::ModuleFileMismatch(c.bytes, c.format), c.mismatch) << c.name;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Writes the lowest byte first; the caller must make sure that at + 3 lies inside bytes, as
    // nothing grows here.
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}

TEST(ModuleFile, TellsAModuleCutShortByWhatItsHeadersName)
{
    std::vector<uint8_t> segment = Elf(1, 3, 3);
    // The segment's file offset stays 0, so it ends at 0 + 84, the size of the image.
    Put32(segment, 52 + 16, 84);  // the segment's file bytes: the whole 84
    std::vector<uint8_t> sections = Elf(1, 3, 3);
    // The table ends at 1000 + 3 * 40 = 1120, so a size of 1119 is one byte short.
    Put32(sections, 32, 1000);  // three 40-byte section headers at 1000
    sections[46] = 40;
    sections[48] = 3;
    std::vector<uint8_t> pe = Pe(0x14c, 0x10b, true);
    // The optional header's size is left 0, so the section table starts at 0x98, and one 40-byte
    // entry ends at 0xC0.
    pe.resize(0xC0);
    pe[0x86] = 1;                // one section, its raw data at 0x200, 0x100 bytes
    Put32(pe, 0x98 + 16, 0x100);
    // The raw data ends at 0x200 + 0x100 = 0x300, or 768 bytes.
    Put32(pe, 0x98 + 20, 0x200);

    const struct {
        const char*          name;
        std::vector<uint8_t> bytes;
        // Given apart from bytes, which hold only the headers: the section header cases pass 84
        // bytes for a file of over 1000.
        uint64_t             fileSize;
        ModuleFormat         format;
        std::string          truncation;
    } cases[] = {
        {"ELF whole", segment, 84, ModuleFormat::Elf, ""},
        {"ELF segment cut", segment, 60, ModuleFormat::Elf, "cut short: the file has 60 bytes, its headers need 84"},
        {"ELF section headers cut", sections, 1119, ModuleFormat::Elf,
         "cut short: the file has 1119 bytes, its headers need 1120"},
        {"ELF section headers whole", sections, 1120, ModuleFormat::Elf, ""},
        {"PE whole", pe, 0x300, ModuleFormat::Pe, ""},
        {"PE section cut", pe, 0x2FF, ModuleFormat::Pe, "cut short: the file has 767 bytes, its headers need 768"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::ModuleFileTruncation(c.bytes, c.fileSize, c.format), c.truncation) << c.name;
}

TEST(ModuleFile, MessagesNameThePath)
{
    EXPECT_EQ(host::CheckModuleFile("/nonexistent/x.apx"), "/nonexistent/x.apx: no such file");
}

}  // namespace
