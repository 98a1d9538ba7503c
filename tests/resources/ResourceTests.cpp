// Checks of the module's compiled resources (.res) against what the host and
// Windows expect of them, and of the generated icons against their glyphs:
//   resources_tests <zarik_resources.res> <folder of the glyph .txt files>
#include "ResFile.h"

#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

namespace pecheck {
namespace {

std::string g_resPath;
std::string g_artDir;

constexpr int32_t TypeSTRS = int32_t(0x53545253);   // 'STRS'
constexpr int32_t TypeMDID = int32_t(0x4D444944);   // 'MDID'
constexpr int32_t TypeIcon = 3;
constexpr int32_t TypeIconGroup = 14;
constexpr int32_t TypeVersion = 16;
constexpr uint16_t EnglishUS = 1033;

const std::vector<ResourceEntry>& Resources()
{
    static const std::vector<ResourceEntry> all = ParseRes(ReadFile(g_resPath), g_resPath);
    return all;
}

const ResourceEntry& Find(int32_t type, int32_t id)
{
    for (const ResourceEntry& r : Resources())
        if (r.type == type && r.id == id)
            return r;
    throw std::runtime_error(g_resPath + " has no resource " + TypeName(type) + " " + std::to_string(id));
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 2 > b.size()) throw std::runtime_error("read past the end at " + std::to_string(at));
    return uint16_t(b[at] | b[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Resources, AreExactlyTheModulesOwnAllInUSEnglish)
{
    std::vector<std::pair<std::string, int32_t>> found;
    for (const ResourceEntry& r : Resources()) {
        EXPECT_EQ(r.language, EnglishUS) << r;
        if (r.type != TypeIcon)   // image numbers are the compiler's to choose
            found.emplace_back(TypeName(r.type), r.id);
    }
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"14", 1}, {"14", 32500}, {"16", 1}, {"MDID", 32500},
        {"STRS", 32000}, {"STRS", 32500}, {"STRS", 32520}};
    EXPECT_EQ(found, expected);
}

TEST(Resources, StringListsAndIdentityAreByteExact)
{
    const std::string menu = std::string("Zarik Accessories\0", 18) + std::string("To Uppercase\0", 13) +
                             std::string("To Lowercase\0", 13) + std::string("Align...\0", 9) +
                             std::string("-\0", 2) + std::string("About Zarik Solutions\0", 22);
    const std::string info = std::string("Zarik Accessories\0", 18) +
                             std::string("Provides align, to uppercase and to lowercase functions\0", 56);
    struct Case { int32_t type; int32_t id; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {TypeSTRS, 32000, Cat({Le32(74), Bytes(info)})},
        {TypeSTRS, 32500, Cat({Le32(77), Bytes(menu)})},
        {TypeSTRS, 32520, Cat({Le32(77), Bytes(menu)})},
        {TypeMDID, 32500, Cat({Le32(8), Le32(0x5A41524B), Le32(0x00000801)})},
    };
    for (const Case& c : cases) {
        const ResourceEntry& r = Find(c.type, c.id);
        EXPECT_EQ(r.bytes, c.bytes) << r;
        // The leading count is the byte count of what follows it.
        ASSERT_GE(r.bytes.size(), 4u);
        EXPECT_EQ(U32(r.bytes, 0), r.bytes.size() - 4) << r;
    }
}

// GSRoot reads the same file for the host: it must see the same resources.
TEST(Resources, GSRootReadsTheSameResourcesFromTheFile)
{
    std::vector<ResourceEntry> seen;
    for (gsroot::Resource& r : gsroot::ParseResFile(ReadFile(g_resPath)))
        seen.push_back(ResourceEntry{r.type, r.id, r.language, std::move(r.bytes)});
    std::vector<ResourceEntry> ours = Resources();
    std::sort(seen.begin(), seen.end());
    std::sort(ours.begin(), ours.end());
    ASSERT_EQ(seen.size(), ours.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i] == ours[i]) << "GSRoot reads " << seen[i] << " where the file holds " << ours[i];
    EXPECT_EQ(gsroot::SplitStringList(Find(TypeSTRS, 32500).bytes),
              (std::vector<std::string>{"Zarik Accessories", "To Uppercase", "To Lowercase", "Align...", "-",
                                        "About Zarik Solutions"}));
}

// ---- the version resource -------------------------------------------------

// One node of VS_VERSIONINFO: wLength, wValueLength, wType, a UTF-16 key,
// padding to 4, the value, padding, then the children up to wLength.
struct VersionNode {
    std::string              key;
    uint16_t                 type = 0;     // 1 text, 0 binary
    std::vector<uint8_t>     value;        // as stored
    std::vector<VersionNode> children;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t(3); }

VersionNode ReadNode(const std::vector<uint8_t>& b, size_t at, size_t limit)
{
    VersionNode node;
    const size_t length = U16(b, at);
    const size_t valueLength = U16(b, at + 2);
    node.type = U16(b, at + 4);
    const size_t end = at + length;
    if (length < 6 || end > limit)
        throw std::runtime_error("version node at " + std::to_string(at) + " overruns its parent");
    size_t p = at + 6;
    for (uint16_t c; (c = U16(b, p)) != 0; p += 2)
        node.key += char(c);
    p = Align4(p + 2);
    const size_t valueBytes = node.type == 1 ? valueLength * 2 : valueLength;   // text counts characters
    if (p + valueBytes > end)
        throw std::runtime_error("version value of " + node.key + " overruns its node");
    node.value.assign(b.begin() + p, b.begin() + p + valueBytes);
    p = Align4(p + valueBytes);
    while (p < end) {
        node.children.push_back(ReadNode(b, p, end));
        p = Align4(p + U16(b, p));
    }
    return node;
}

std::string Text(const VersionNode& node)
{
    std::string text;
    for (size_t i = 0; i + 1 < node.value.size(); i += 2) text += char(U16(node.value, i));
    return text;   // with its terminating NUL, as counted by wValueLength
}

const VersionNode& Child(const VersionNode& node, const std::string& key)
{
    for (const VersionNode& c : node.children)
        if (c.key == key) return c;
    throw std::runtime_error("version block " + node.key + " has no " + key);
}

TEST(Resources, VersionResourceHasTheExactFileFacts)
{
    const ResourceEntry& r = Find(TypeVersion, 1);
    VersionNode root = ReadNode(r.bytes, 0, r.bytes.size());
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), 52u);   // VS_FIXEDFILEINFO
    const auto& f = root.value;
    EXPECT_EQ(U32(f, 0), 0xFEEF04BDu);                            // signature
    EXPECT_EQ(U32(f, 8), 0x00010000u); EXPECT_EQ(U32(f, 12), 0u);  // file 1.0.0.0
    EXPECT_EQ(U32(f, 16), 0x00080000u); EXPECT_EQ(U32(f, 20), 0u); // product 8.0.0.0
    EXPECT_EQ(U32(f, 24), 0x3Fu);      // flags mask
    EXPECT_EQ(U32(f, 28), 0u);         // flags
    EXPECT_EQ(U32(f, 32), 0x40004u);   // VOS_NT_WINDOWS32
    EXPECT_EQ(U32(f, 36), 2u);         // VFT_DLL
    EXPECT_EQ(U32(f, 40), 0u);         // subtype

    const VersionNode& table = Child(Child(root, "StringFileInfo"), "040904E4");
    std::map<std::string, std::string> strings;
    for (const VersionNode& s : table.children) {
        EXPECT_EQ(s.type, 1) << s.key;
        strings[s.key] = Text(s);
    }
    const std::map<std::string, std::string> expected = {
        {"CompanyName", std::string("Zarik Solutions\0", 16)},
        {"FileDescription", std::string("Zarik Accessories\0", 18)},
        {"FileVersion", std::string("1.0  030204\0", 12)},
        {"InternalName", std::string("Zarik Accessories 8.0\0", 22)},
        {"LegalCopyright", std::string("Copyright (C) 2003 Zarik Solutions\0", 35)},
        {"OriginalFilename", std::string("Zarik Accessories 8.0.apx\0", 26)},
        {"ProductName", std::string("ArchiCAD\0", 9)},
        {"ProductVersion", std::string("8.0\0", 4)},
    };
    EXPECT_EQ(strings, expected);

    const VersionNode& translation = Child(Child(root, "VarFileInfo"), "Translation");
    EXPECT_EQ(translation.value, (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}));   // 0x409, 1252
}

// ---- icons ----------------------------------------------------------------

using Rgb = std::array<uint8_t, 3>;

// A glyph text (see addon/resources/art/make_icon.py): its size, depth and
// each pixel's colour, top row first; transparent pixels are empty.
struct Glyph {
    int width = 0, height = 0, bits = 0;
    std::vector<std::vector<std::optional<Rgb>>> pixels;
};

Glyph ReadGlyph(const std::string& name)
{
    static const std::map<std::string, Rgb> standard = {
        {"black", {0, 0, 0}}, {"maroon", {128, 0, 0}}, {"green", {0, 128, 0}}, {"olive", {128, 128, 0}},
        {"navy", {0, 0, 128}}, {"purple", {128, 0, 128}}, {"teal", {0, 128, 128}}, {"silver", {192, 192, 192}},
        {"gray", {128, 128, 128}}, {"red", {255, 0, 0}}, {"lime", {0, 255, 0}}, {"yellow", {255, 255, 0}},
        {"blue", {0, 0, 255}}, {"fuchsia", {255, 0, 255}}, {"aqua", {0, 255, 255}}, {"white", {255, 255, 255}}};
    const std::string path = g_artDir + "/" + name;
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open the glyph");
    Glyph g;
    std::map<char, std::optional<Rgb>> colours;
    bool inPixels = false;
    for (std::string line; std::getline(in, line);) {
        if (inPixels) {
            if (line.empty()) continue;
            std::vector<std::optional<Rgb>> row;
            for (char c : line) row.push_back(colours.at(c));
            g.pixels.push_back(row);
            continue;
        }
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') continue;
        if (keyword == "size") words >> g.width >> g.height;
        else if (keyword == "bits") words >> g.bits;
        else if (keyword == "pixels") inPixels = true;
        else if (keyword == "colour") {
            char c; std::string first;
            words >> c >> first;
            if (first == "transparent") colours[c] = std::nullopt;
            else if (standard.count(first)) colours[c] = standard.at(first);
            else { int gr, bl; words >> gr >> bl; colours[c] = Rgb{uint8_t(std::stoi(first)), uint8_t(gr), uint8_t(bl)}; }
        }
    }
    return g;
}

// Checks icon group groupId: one image of the glyph's size and depth whose
// pixels (through its palette and mask) are the glyph's.
void ExpectIconIsGlyph(int32_t groupId, const std::string& glyphFile, bool standardPalette)
{
    SCOPED_TRACE("icon group " + std::to_string(groupId) + " / " + glyphFile);
    const Glyph glyph = ReadGlyph(glyphFile);
    const std::vector<uint8_t>& group = Find(TypeIconGroup, groupId).bytes;
    ASSERT_EQ(U16(group, 0), 0); ASSERT_EQ(U16(group, 2), 1);
    ASSERT_EQ(U16(group, 4), 1) << "one image";
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(group[6], glyph.width);
    EXPECT_EQ(group[7], glyph.height);
    EXPECT_EQ(group[8], glyph.bits == 4 ? 16 : 0);   // colour count
    EXPECT_EQ(U16(group, 10), 1);                    // planes
    EXPECT_EQ(U16(group, 12), glyph.bits);
    const std::vector<uint8_t>& image = Find(TypeIcon, U16(group, 18)).bytes;
    EXPECT_EQ(U32(group, 14), image.size());

    ASSERT_EQ(U32(image, 0), 40u);
    const int w = int(U32(image, 4)), h2 = int(U32(image, 8)), bits = U16(image, 14);
    ASSERT_EQ(w, glyph.width);
    ASSERT_EQ(h2, glyph.height * 2);
    ASSERT_EQ(bits, glyph.bits);
    const size_t palette = 40, colours = size_t(1) << bits;
    const size_t xorAt = palette + 4 * colours;
    const size_t xorRow = ((w * bits + 31) / 32) * 4, andRow = ((w + 31) / 32) * 4;
    const int h = glyph.height;
    ASSERT_EQ(image.size(), xorAt + (xorRow + andRow) * h);
    if (standardPalette) {
        const uint8_t vga[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                                    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ((Rgb{image[palette + 4 * i + 2], image[palette + 4 * i + 1], image[palette + 4 * i]}),
                      (Rgb{vga[i][0], vga[i][1], vga[i][2]})) << "palette entry " << i;
    }
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t row = xorAt + size_t(h - 1 - y) * xorRow;   // bottom-up
            const unsigned index = bits == 8 ? image[row + x] : (image[row + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            const size_t maskRow = xorAt + size_t(h) * xorRow + size_t(h - 1 - y) * andRow;
            const bool clear = (image[maskRow + x / 8] >> (7 - x % 8)) & 1;
            const size_t q = palette + 4 * index;
            const std::optional<Rgb> got =
                clear ? std::nullopt : std::optional<Rgb>(Rgb{image[q + 2], image[q + 1], image[q]});
            if (got != glyph.pixels[y][x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs from the glyph";
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Resources, FileIconIsOne32x32Image16ColoursFromItsGlyph)
{
    ExpectIconIsGlyph(1, "zarik-file-icon.txt", true);
}

TEST(Resources, SmallIconIsOne10x10Image256ColoursOfTheAnchorGlyph)
{
    ExpectIconIsGlyph(32500, "anchor-top-left.txt", false);
    // The anchor as the align palette shows it: a diamond at (5, 5) with
    // strokes to the right edge and to the bottom edge, on light gray.
    const Glyph g = ReadGlyph("anchor-top-left.txt");
    const Rgb black{0, 0, 0}, gray{207, 207, 207};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool dark = std::abs(x - 5) + std::abs(y - 5) <= 2 || (y == 5 && x >= 5) || (x == 5 && y >= 5);
            EXPECT_EQ(g.pixels.at(y).at(x), dark ? black : gray) << "(" << x << ", " << y << ")";
        }
}

}  // namespace
}  // namespace pecheck

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: resources_tests [gtest options] RESOURCES.res GLYPH_FOLDER\n";
        return 2;
    }
    pecheck::g_resPath = argv[1];
    pecheck::g_artDir = argv[2];
    return RUN_ALL_TESTS();
}
