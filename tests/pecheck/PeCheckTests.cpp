// Checks of the cross-built Windows module file, read from disk:
//   pecheck_tests <module .apx> <module .res>
// The .res is the Linux build's compiled resources; the module must carry
// the same resources, entry for entry and byte for byte.
#include "PeFile.h"
#include "ResFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <set>

namespace pecheck {
namespace {

// Both paths are empty until main fills them in, so they must not be read during static
// initialisation.
std::string g_modulePath;
std::string g_resPath;

const PeFile& Module()
{
    // Parsed at the first call and shared by the tests after that. If parsing throws, the static
    // stays uninitialised and the next call tries again, so each test that needs the module
    // reports the error itself.
    static const PeFile pe = ParsePe(ReadFile(g_modulePath), g_modulePath);
    return pe;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, hence the cast for bytes above 0x7F.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(ModuleFile, IsA32BitX86Dll)
{
    const PeFile& pe = Module();
    EXPECT_EQ(pe.magic, PeMagic32);
    EXPECT_EQ(pe.machine, PeMachineI386);
    EXPECT_NE(pe.characteristics & PeFileDll, 0) << "IMAGE_FILE_DLL is not set";
}

TEST(ModuleFile, ExportsTheTwoEntryPointsByUndecoratedName)
{
    const PeFile& pe = Module();
    std::set<std::string> names(pe.exportNames.begin(), pe.exportNames.end());
    EXPECT_EQ(names, (std::set<std::string>{"GetExportedFuncAddrs", "SetImportedFuncAddrs"}));
    // The set has swallowed any duplicates, so a difference in size reveals them.
    EXPECT_EQ(names.size(), pe.exportNames.size()) << "an export name appears twice";
    EXPECT_EQ(pe.exportModuleName, "Zarik_Accessories 8.0.apx");
}

TEST(ModuleFile, ImportsNoCompilerRuntimeDll)
{
    const PeFile& pe = Module();
    EXPECT_FALSE(pe.importDlls.empty()) << "a module always imports something (KERNEL32 at least)";
    for (const std::string& dll : pe.importDlls) {
        std::string name = Lower(dll);
        // rfind with position 0 matches only at the start of the name, so a runtime is found
        // whatever version suffix follows.
        for (const char* runtime : {"libstdc++", "libgcc", "libwinpthread"})
            EXPECT_NE(name.rfind(runtime, 0), 0u) << dll << " is a compiler runtime DLL";
    }
}

TEST(ModuleFile, ImportsTheHostsSupportLibraries)
{
    std::set<std::string> imported;
    // Windows treats DLL names without regard to case, so they are compared in lower case.
    for (const std::string& dll : Module().importDlls)
        imported.insert(Lower(dll));
    for (const char* library : {"gsroot.dll", "dg.dll"})
        EXPECT_EQ(imported.count(library), 1u) << "the module does not import " << library;
}

TEST(ModuleFile, CarriesExactlyTheBuiltResources)
{
    std::vector<ResourceEntry> built = ParseRes(ReadFile(g_resPath), g_resPath);
    std::vector<ResourceEntry> carried = Module().resources;
    // With an empty list the first loop below would check nothing at all.
    ASSERT_FALSE(built.empty()) << g_resPath << " holds no resources";
    // Sorting puts reported differences in a steady order; the searches below are linear and do
    // not depend on it.
    std::sort(built.begin(), built.end());
    std::sort(carried.begin(), carried.end());

    for (const ResourceEntry& b : built) {
        // Two entries are the same resource when operator< puts neither before the other. Their
        // contents are compared separately, so a changed resource is reported as different rather
        // than missing.
        auto c = std::find_if(carried.begin(), carried.end(),
                              [&](const ResourceEntry& e) { return !(e < b) && !(b < e); });
        if (c == carried.end())
            ADD_FAILURE() << "the module lacks " << b;
        else
            EXPECT_EQ(c->bytes, b.bytes) << "the module's " << *c << " differs from the built " << b;
    }
    // The opposite direction: the loop above cannot notice resources that only the module has.
    for (const ResourceEntry& c : carried)
        if (std::none_of(built.begin(), built.end(), [&](const ResourceEntry& e) { return !(e < c) && !(c < e); }))
            ADD_FAILURE() << "the module carries " << c << ", which the built resources do not have";
}

// ---- the reader's own handling of files that are not modules ---------------

// The smallest PE32 DLL header the reader accepts: DOS header, signature,
// file header, a 224-byte optional header with 16 empty data directories, no
// sections.
std::vector<uint8_t> TinyPe()
{
    // The signature starts at 0x40, the file header at 0x44 and the optional header at 0x58, for
    // 64 + 4 + 20 + 224 = 312 bytes in all.
    std::vector<uint8_t> b(0x40 + 4 + 20 + 224, 0);
    auto put16 = [&](size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, uint16_t(v)); put16(at + 2, uint16_t(v >> 16)); };
    b[0] = 'M'; b[1] = 'Z';
    put32(0x3C, 0x40);
    std::memcpy(&b[0x40], "PE\0\0", 4);
    put16(0x44, PeMachineI386);
    // 224 is 96 bytes of fixed fields plus 16 directories of 8 bytes each, and has to agree with
    // the directory count written below.
    put16(0x44 + 16, 224);
    put16(0x44 + 18, PeFileDll | 0x0102);
    put16(0x58, PeMagic32);
    put32(0x58 + 92, 16);
    return b;
}

TEST(PeReader, AcceptsAMinimalHeader)
{
    PeFile pe = ParsePe(TinyPe(), "tiny");
    EXPECT_EQ(pe.machine, PeMachineI386);
    EXPECT_TRUE(pe.exportNames.empty());
    EXPECT_TRUE(pe.resources.empty());
}

TEST(PeReader, RejectsMalformedFilesWithAClearError)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expected;   // part of the message
    };
    // The minimal header with bytes written at offset at.
    auto with = [](size_t at, std::vector<uint8_t> patch) {
        std::vector<uint8_t> b = TinyPe();
        // Overwrites in place and never grows the buffer, so a patch has to end within the 312
        // bytes.
        std::copy(patch.begin(), patch.end(), b.begin() + at);
        return b;
    };
    std::vector<uint8_t> tiny = TinyPe();
    // Most rows break one field of the valid header. The bytes 0, 0, 0, 1 at 0x3C are the offset
    // 0x01000000, far past the 312 bytes. A count of 0xFF directories needs 96 + 255 * 8 = 2136
    // bytes where the optional header has 224. Five sections need 5 * 40 = 200 more bytes after
    // the headers, where the file already ends.
    const Case cases[] = {
        {"empty file", {}, "no 'MZ'"},
        {"text file", {'h', 'e', 'l', 'l', 'o'}, "no 'MZ'"},
        {"DOS header cut short", {'M', 'Z', 0, 0}, "truncated"},
        {"PE header offset past the end", with(0x3C, {0, 0, 0, 1}), "truncated"},
        {"no PE signature", with(0x40, {'P', 'X'}), "no 'PE\\0\\0'"},
        {"PE32+ (64-bit) optional header", with(0x58, {0x0B, 0x02}), "is not PE32"},
        {"optional header cut short", std::vector<uint8_t>(tiny.begin(), tiny.begin() + 0x58 + 50), "truncated"},
        {"more data directories than fit", with(0x58 + 92, {0xFF}), "data directories do not fit"},
        {"export directory in no section", with(0x58 + 96, {0x00, 0x10}), "lies in no section"},
        {"section table past the end", with(0x46, {5}), "truncated"},
    };
    for (const Case& c : cases) {
        try {
            ParsePe(c.bytes, "case.apx");
            // Reached only if ParsePe returned normally. An exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.what << ": message was: " << e.what();
            // The message must begin with the source name passed in, so the user can see which
            // file is at fault.
            EXPECT_EQ(std::string(e.what()).rfind("case.apx: ", 0), 0u) << c.what << ": " << e.what();
        }
    }
}

TEST(PeReader, RejectsTheModuleCutShortAtAnySection)
{
    std::vector<uint8_t> bytes = ReadFile(g_modulePath);
    const PeFile& pe = Module();
    for (const PeSection& s : pe.sections) {
        // These sections hold the resources, exports and imports, whose contents the reader has to
        // follow.
        if (s.name != ".rsrc" && s.name != ".edata" && s.name != ".idata")
            continue;
        // Keeps the headers and a single byte of the section, so the section table still parses
        // and the failure must come from reading the contents.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + s.rawOffset + 1);
        EXPECT_THROW(ParsePe(cut, "cut"), FormatError) << "cut in section " << s.name;
    }
    // Every shorter length either parses or fails cleanly; none crashes.
    for (size_t length = 0; length < bytes.size(); length += 97) {
        // The step of 97 is odd, so the cuts fall on even and odd lengths alike. Anything but a
        // FormatError escapes the catch and fails the test.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        try {
            ParsePe(cut, "cut");
        } catch (const FormatError&) {
        }
    }
}

}  // namespace
}  // namespace pecheck

int main(int argc, char** argv)
{
    // Removes the options gtest recognises from argv, so the count below sees only the program
    // name and the two paths.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: pecheck_tests [gtest options] MODULE.apx MODULE.res\n";
        // Differs from the 0 or 1 of a test run, so a wrong call can be told from a failed test.
        return 2;
    }
    // The paths must be set before the tests run, because Module() reads its path once and keeps
    // the result.
    pecheck::g_modulePath = argv[1];
    pecheck::g_resPath = argv[2];
    return RUN_ALL_TESTS();
}
