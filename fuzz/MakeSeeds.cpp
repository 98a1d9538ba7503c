// Makes the fuzz targets' seed corpora from what the tests use:
//   fuzz_seeds OUT [--res FILE...] [--scenario FILE...] [--elf FILE...] [--pe FILE...] [--dxf FILE...]
// writes into OUT/<target>/ one file per seed, named by its content:
//   res_file       each compiled resource file (.res) given
//   string_list, dialog_layout, tooltips, icon_image
//                  each resource of those types found in them
//   scenario, accept  each scenario file given; OUT/scenario.dict and
//                  OUT/accept.dict hold their keys and short string values,
//                  for the fuzzer's mutations
//   source_members each scenario file given too
//   module_file    the leading bytes of each module file given, marked with
//                  its format
//   case_change, align_command
//                  the module's commands on the plans of their unit tests,
//                  encoded as the fake host of each target reads its input
//   dxf_drawing    each drawing given; OUT/dxf_drawing.dict holds the
//                  groups and values that make a drawing's structure
//   dxf_text       each text value of each drawing given, and values no
//                  writer means; OUT/dxf_text.dict holds the codes
#include "FuzzInput.h"

#include "util/CodePage.h"
#include "GSRootControl.h"
#include "HostRecords.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteSeed(const fs::path& folder, const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", (unsigned long long)hash);
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!file)
        throw std::runtime_error((folder / name).string() + ": cannot be written");
}

void ResourceSeeds(const fs::path& out, const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    WriteSeed(out / "res_file", bytes);
    // A malformed file (the tests have one on purpose) is a seed of its own.
    std::vector<gsroot::Resource> resources;
    std::string error;
    gsroot::TryParseResFile(bytes, resources, error);
    for (const gsroot::Resource& resource : resources) {
        if (resource.type == FourCC("STRS"))
            WriteSeed(out / "string_list", resource.bytes);
        else if (resource.type == FourCC("GSDG"))
            WriteSeed(out / "dialog_layout", resource.bytes);
        else if (resource.type == FourCC("GSDH"))
            WriteSeed(out / "tooltips", resource.bytes);
        else if (resource.type == gsroot::ResType_Icon)
            WriteSeed(out / "icon_image", resource.bytes);
    }
}

void CollectWords(const nlohmann::json& value, std::set<std::string>& words)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            words.insert(it.key());
            CollectWords(it.value(), words);
        }
    } else if (value.is_array()) {
        for (const nlohmann::json& item : value)
            CollectWords(item, words);
    } else if (value.is_string() && value.get<std::string>().size() <= 24) {
        words.insert(value.get<std::string>());
    }
}

// A dictionary entry: the bytes as libFuzzer reads them, every one that is
// no plain character escaped.
std::string EscapedEntry(const std::string& word)
{
    std::string entry = "\"";
    for (unsigned char c : word) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            entry += hex;
        } else {
            entry += (char)c;
        }
    }
    return entry + "\"";
}

// One dictionary entry of a scenario: the word as a JSON string.
std::string DictEntry(const std::string& word)
{
    return EscapedEntry("\"" + word + "\"");
}

std::vector<uint8_t> ModuleFileSeed(uint8_t format, const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFile(path);
    if (bytes.size() > 65536)
        bytes.resize(65536);
    bytes.insert(bytes.begin(), format);
    return bytes;
}

// ---- the commands' seeds, in the order their fake hosts read them ----------

void PutEntry(fuzz::Writer& out, Int32 kind, Int32 index)
{
    out.Put<Int32>(kind).Put<Int32>(index).Put<Int16>(0).Put<Int16>(0).Put<Int32>(0);
}

enum EntryKind : Int32 { TextEntry = 0, LabelEntry = 1, LineEntry = 2 | (API_LineID << 2) };

// The element fetch of a label: its kind and test field.
void PutLabel(fuzz::Writer& out, Int32 labelKind, Int32 testField)
{
    uint8_t options = (labelKind == API_LabelKind_Text ? 2 : 0) | (testField == 0 ? 4 : 0);
    out.Put<uint8_t>(options);
    if (labelKind != API_LabelKind_Text)
        out.Put<Int32>(labelKind);
    if (testField != 0)
        out.Put<Int32>(testField);
}

void PutMemo(fuzz::Writer& out, const std::string& text, bool terminated, const std::vector<Int16>& nested)
{
    out.Put<uint8_t>((terminated ? 0 : 8) | (nested.empty() ? 0 : 16));
    out.Put<UInt32>(0x5);  // two more handles: fields 0 and 8
    out.Put<uint16_t>((uint16_t)text.size()).Bytes(text.data(), text.size());
    if (nested.empty())
        return;
    out.Put<uint8_t>((uint8_t)nested.size()).Put<uint16_t>(0);
    for (Int16 typeMod : nested) {
        if (typeMod == API_AddParOwnsArray) {
            out.Put<uint8_t>(1 | (1 << 1));  // owns a handle
        } else {
            out.Put<uint8_t>(2 << 1).Put<uint16_t>((uint16_t)typeMod);  // names a handle of the host's
        }
    }
}

std::vector<uint8_t> CaseChangeSeed(bool toUpper, bool terminated)
{
    fuzz::Writer out;
    out.Put<uint8_t>((toUpper ? 1 : 0) | 4);
    out.Put<uint16_t>(5 * sizeof(API_Neig));
    PutEntry(out, TextEntry, 1);
    PutEntry(out, LabelEntry, 2);
    PutEntry(out, LabelEntry, 3);
    PutEntry(out, LabelEntry, 4);
    PutEntry(out, LineEntry, 5);
    // The text, with the memo of three nested records of the unit tests.
    out.Put<uint8_t>(6);
    PutMemo(out, "Room 12b, Level 2", terminated, {2, 0, 2});
    PutLabel(out, API_LabelKind_Text, 0);
    PutMemo(out, "Label one", true, {});
    PutLabel(out, FourCC("MARK"), 0);
    PutMemo(out, "Marker", true, {});
    PutLabel(out, API_LabelKind_Text, 7);
    PutMemo(out, "Tested", true, {});
    return out.Data();
}

void PutPoint(fuzz::Writer& out, uint8_t result, double x, double y)
{
    out.Put<uint8_t>(result).Coordinate(x).Coordinate(y).Coordinate(0);
}

struct SeedBox {
    double xMin, yMin, xMax, yMax;
};

std::vector<uint8_t> AlignSeed(uint8_t anchor, uint8_t direction, double x1, double y1, double x2, double y2,
                               const std::vector<SeedBox>& boxes, uint8_t selectionResult = 0)
{
    fuzz::Writer out;
    out.Put<uint8_t>(anchor).Put<uint8_t>(direction).Put<uint8_t>(0).Put<uint8_t>(1);
    PutPoint(out, 0, x1, y1);
    PutPoint(out, 0, x2, y2);
    out.Put<uint8_t>(selectionResult).Put<uint8_t>(4).Put<uint8_t>((uint8_t)boxes.size());
    out.Put<uint16_t>((uint16_t)(boxes.size() * sizeof(API_Neig)));
    for (size_t i = 0; i < boxes.size(); ++i)
        PutEntry(out, 1, (Int32)i + 1);
    for (const SeedBox& box : boxes) {
        out.Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0);
        out.Coordinate(box.xMin).Coordinate(box.yMin).Coordinate(-1);
        out.Coordinate(box.xMax).Coordinate(box.yMax).Coordinate(1);
        out.Put<uint8_t>(0);
    }
    return out.Data();
}

void CommandSeeds(const fs::path& out)
{
    WriteSeed(out / "case_change", CaseChangeSeed(true, true));
    WriteSeed(out / "case_change", CaseChangeSeed(false, true));
    WriteSeed(out / "case_change", CaseChangeSeed(true, false));

    const std::vector<SeedBox> example = {{10, 20, 14, 26}};
    const std::vector<SeedBox> three = {{10, 20, 14, 26}, {110, 20, 114, 26}, {210, 20, 214, 26}};
    WriteSeed(out / "align_command", AlignSeed(4, 1, 1, 3, 4, 9, example));
    WriteSeed(out / "align_command", AlignSeed(5, 2, 0, 0, 1, 10, three));
    WriteSeed(out / "align_command", AlignSeed(9, 3, -5, 2, 7, -3, three));
    WriteSeed(out / "align_command", AlignSeed(0, 3, 0, 0, 10, 0, example));
    WriteSeed(out / "align_command", AlignSeed(1, 1, 0, 0, 10, 0, example));
    WriteSeed(out / "align_command", AlignSeed(2, 1, 0, 0, 0.00005, 0.00005, example));
    WriteSeed(out / "align_command", AlignSeed(3, 2, 0, 0, 3, 4, {}, 1));
}

// ---- a drawing's texts ------------------------------------------------------------

// The first byte fuzz_dxf_text reads: bit 0 MTEXT, bit 1 UTF-8, the rest the
// index of the code page in the host's tables.
uint8_t TextCodingByte(bool mtext, bool utf8, const std::string& codePage)
{
    size_t index = 0;
    const std::optional<host::CodePage> page = host::CodePage::Named(codePage.empty() ? "ANSI_1252" : codePage);
    for (size_t i = 0; page && i < host::codepages::tableCount; ++i)
        if (page->Name() == host::codepages::tables[i].name)
            index = i;
    return (uint8_t)((index << 2) | (utf8 ? 2 : 0) | (mtext ? 1 : 0));
}

std::vector<uint8_t> TextSeed(uint8_t coding, const std::string& value)
{
    std::vector<uint8_t> seed{coding};
    seed.insert(seed.end(), value.begin(), value.end());
    return seed;
}

// Every value of codes 1, 3 and 304 of the drawing (lines in pairs, a code
// and its value), its coding from the header's $ACADVER and $DWGCODEPAGE.
void DxfTextSeeds(const fs::path& out, const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t byte : bytes) {
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += (char)byte;
        }
    }
    std::string version, codePage, variable, type;
    std::vector<std::pair<bool, std::string>> values;  // MTEXT's or not, the value
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::atoi(lines[i].c_str());
        const std::string& value = lines[i + 1];
        if (code == 0)
            type = value;
        else if (code == 9)
            variable = value;
        else if (variable == "$ACADVER" && code == 1)
            version = value;
        else if (variable == "$DWGCODEPAGE" && code == 3)
            codePage = value;
        if ((code == 1 || code == 3 || code == 304) && type != "SECTION")
            values.emplace_back(type != "TEXT" && type != "ATTRIB", value);
    }
    const bool utf8 = version >= "AC1021";
    for (const auto& [mtext, value] : values)
        WriteSeed(out / "dxf_text", TextSeed(TextCodingByte(mtext, utf8, codePage), value));
}

// Values no writer means, and the dictionary of the codes the fuzzer may
// put into values.
void HostileTextSeeds(const fs::path& out)
{
    for (const char* value : {"^", "a^", "\\U+", "\\U+00E", "\\M+1", "{{\\H", "\\H1e+", "\\A", "\\S^", "\\S\\",
                              "%%", "%%%", "%%12", "^\\U+0041", "{\\C1\\", "abc {\\C1def ghi} jkl", "{\\H2Xtra}",
                              "\\aligned", "abc^adef"})
        for (bool mtext : {false, true})
            WriteSeed(out / "dxf_text", TextSeed(TextCodingByte(mtext, false, "ANSI_1252"), value));
    std::ofstream dict(out / "dxf_text.dict");
    for (const char* code : {"^", "^ ", "^J", "^I", "^@", "\\U+00E9", "\\U+", "\\M+18140", "\\P", "\\N", "\\~",
                             "\\S", "\\C", "\\c", "\\H", "\\W", "\\T", "\\Q", "\\A", "\\f", "\\p", "\\L",
                             "\\X", "\\\\", "{", "}", ";", "%%", "%%d", "%%u", "%%%"})
        dict << EscapedEntry(code) << "\n";
    if (!dict)
        throw std::runtime_error((out / "dxf_text.dict").string() + ": cannot be written");
}

// The groups that give a drawing its structure, and values that test its
// numbers, as libFuzzer's dictionary entries.
void WriteDrawingDict(const fs::path& path)
{
    static const char* const entries[] = {
        "  0\nSECTION\n  2\nENTITIES\n", "  0\nSECTION\n  2\nBLOCKS\n", "  0\nSECTION\n  2\nHEADER\n",
        "  0\nSECTION\n  2\nTABLES\n", "  0\nENDSEC\n", "  0\nEOF\n", "  0\nBLOCK\n", "  0\nENDBLK\n",
        "  0\nTEXT\n", "  0\nMTEXT\n", "  0\nATTRIB\n", "  0\nINSERT\n", "  0\nSEQEND\n", "  0\nVERTEX\n",
        "  0\nPOLYLINE\n", "  0\nLEADER\n", "  0\nMULTILEADER\n", "  0\nDIMENSION\n", "  0\nCIRCLE\n",
        "  0\nLAYER\n", "  0\nHATCH\n", "  0\nLWPOLYLINE\n", "  9\n$ACADVER\n  1\nAC1015\n",
        "  9\n$ACADVER\n  1\nAC1032\n", "  5\n", "  8\n", " 10\n", " 20\n", " 11\n", " 21\n", " 12\n",
        " 22\n", " 40\n", " 41\n", " 42\n", " 44\n", " 45\n", " 50\n", " 62\n", " 67\n1\n", " 70\n",
        " 71\n", " 72\n", " 73\n", " 74\n", "  1\n", "  2\n", "  3\n", "304\n", "340\n", "300\n", "301\n",
        "999\n", "\r\n", "1e308", "-1e308", "1.7e308", "nan", "inf", "1e999", "12,5", "\\P", "\\U+2192",
        "%%d", "{\\C1;", "}",
    };
    std::ofstream dict(path);
    for (const char* entry : entries)
        dict << EscapedEntry(entry) << "\n";
    if (!dict)
        throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: fuzz_seeds OUT [--res FILE...] [--scenario FILE...] [--elf FILE...] [--pe FILE...] "
                     "[--dxf FILE...]\n";
        return 2;
    }
    try {
        const fs::path out = argv[1];
        std::set<std::string> words;
        std::string kind;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.rfind("--", 0) == 0) {
                kind = arg;
            } else if (kind == "--res") {
                ResourceSeeds(out, arg);
            } else if (kind == "--scenario") {
                const std::vector<uint8_t> text = ReadFile(arg);
                WriteSeed(out / "scenario", text);
                WriteSeed(out / "accept", text);
                WriteSeed(out / "source_members", text);
                const nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
                if (!parsed.is_discarded())
                    CollectWords(parsed, words);
            } else if (kind == "--elf" || kind == "--pe") {
                WriteSeed(out / "module_file", ModuleFileSeed(kind == "--pe" ? 1 : 0, arg));
            } else if (kind == "--dxf") {
                WriteSeed(out / "dxf_drawing", ReadFile(arg));
                DxfTextSeeds(out, arg);
            } else {
                throw std::runtime_error("unknown argument " + arg);
            }
        }
        CommandSeeds(out);
        HostileTextSeeds(out);
        // The scenario's words serve both targets that read scenarios.
        for (const char* name : {"scenario.dict", "accept.dict"}) {
            std::ofstream dict(out / name);
            for (const std::string& word : words)
                if (!word.empty())
                    dict << DictEntry(word) << "\n";
            if (!dict)
                throw std::runtime_error((out / name).string() + ": cannot be written");
        }
        WriteDrawingDict(out / "dxf_drawing.dict");
    } catch (const std::exception& error) {
        std::cerr << "fuzz_seeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
