// Checks of the module's compiled resources (.res) against what the host and
// Windows expect of them, and of the generated icons against their glyphs:
//   resources_tests <zarik_resources.res> <folder of the glyph .txt files> <web address>
// The web address is the build's setting, as configured.
#include "ResFile.h"

#include "DGControl.h"
#include "GSRootControl.h"
#include "LoadedModules.h"
#include "WebSiteAddress.h"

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
std::string g_webSiteAddress;

constexpr int32_t TypeSTRS = int32_t(0x53545253);   // 'STRS'
constexpr int32_t TypeMDID = int32_t(0x4D444944);   // 'MDID'
constexpr int32_t TypeGSDG = int32_t(0x47534447);   // 'GSDG'
constexpr int32_t TypeGSDH = int32_t(0x47534448);   // 'GSDH'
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
std::vector<uint8_t> Le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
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
    std::vector<std::pair<std::string, int32_t>> expected = {
        {"16", 1}, {"GSDG", 32520}, {"GSDH", 32520}, {"MDID", 32500},
        {"STRS", 32000}, {"STRS", 32500}, {"STRS", 32520}};
    expected.insert(expected.end(), {{"GSDG", 32521}, {"GSDH", 32521}});
    for (int32_t icon : {1, 32500, 32501, 32502, 32503, 32504, 32505, 32506, 32507, 32510, 32511, 32512,
                         32551, 32552, 32553, 32554, 32555, 32556, 32557, 32560, 32561, 32562, 32570, 32571})
        expected.emplace_back("14", icon);
    std::sort(expected.begin(), expected.end());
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

// ---- the Align palette's layout and tooltips ---------------------------------

// One icon button of the palette, as its layout record holds it.
struct PaletteItem { uint16_t number; int16_t left, top; uint16_t size, group, icon; };
const PaletteItem kPaletteItems[] = {
    {1, 105, 0, 12, 1, 32501},  {2, 117, 0, 12, 1, 32502},  {3, 129, 0, 12, 1, 32503},
    {4, 105, 12, 12, 1, 32504}, {5, 117, 12, 12, 1, 32505}, {6, 129, 12, 12, 1, 32504},
    {7, 105, 24, 12, 1, 32506}, {8, 117, 24, 12, 1, 32502}, {9, 129, 24, 12, 1, 32507},
    {10, 3, 3, 30, 2, 32510},   {11, 36, 3, 30, 2, 32511},  {12, 69, 3, 30, 2, 32512},
    {13, 69, 103, 30, 2, 32512},
};

TEST(Resources, PaletteLayoutIsByteExactAndDGReadsIt)
{
    std::vector<uint8_t> expected = Cat({Le32(254), Le16(16), Le16(4), Le16(0), Le16(0), Le16(144), Le16(36),
                                         Bytes(std::string("Align\0", 6)), Le16(13)});
    for (const PaletteItem& i : kPaletteItems)
        expected = Cat({expected, Le16(i.number), Le16(3), Le16(4), Le16(uint16_t(i.left)), Le16(uint16_t(i.top)),
                        Le16(i.size), Le16(i.size), Le16(i.group), Le16(i.icon)});
    ASSERT_EQ(expected.size(), 258u);
    const ResourceEntry& r = Find(TypeGSDG, 32520);
    EXPECT_EQ(r.bytes, expected) << r;

    const dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(r.bytes);
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(parsed.value->title, "Align");
    EXPECT_EQ(parsed.value->width, 144);
    EXPECT_EQ(parsed.value->height, 36);
    ASSERT_EQ(parsed.value->items.size(), 13u);
    for (const dg::ItemLayout& item : parsed.value->items) {
        const PaletteItem& want = kPaletteItems[item.number - 1];
        EXPECT_EQ(item.kind, DG_ITEM_ICONBUTTON) << "item " << item.number;
        EXPECT_EQ(item.iconId, want.icon) << "item " << item.number;
        // Every visible button lies wholly inside the inner area; item 13 wholly below it.
        const bool inside = item.rect.left >= 0 && item.rect.top >= 0 && item.rect.left + item.rect.width <= 144 &&
                            item.rect.top + item.rect.height <= 36;
        EXPECT_EQ(inside, item.number != 13) << "item " << item.number;
    }
    EXPECT_GE(parsed.value->items[12].rect.top, 36);
}

TEST(Resources, PaletteTooltipsAreByteExactAndDGReadsThem)
{
    std::vector<uint8_t> expected = Cat({Le32(38), Le16(4)});
    for (uint16_t item = 10; item <= 13; ++item)
        expected = Cat({expected, Le16(item), Bytes("fish " + std::to_string(item - 9) + std::string(1, '\0'))});
    ASSERT_EQ(expected.size(), 42u);
    const ResourceEntry& r = Find(TypeGSDH, 32520);
    EXPECT_EQ(r.bytes, expected) << r;

    const dg::Parsed<std::vector<dg::Tooltip>> parsed = dg::ParseTooltips(r.bytes);
    ASSERT_TRUE(parsed.value) << parsed.error;
    ASSERT_EQ(parsed.value->size(), 4u);
    EXPECT_EQ(parsed.value->at(3).item, 13);
    EXPECT_EQ(parsed.value->at(3).text, "fish 4");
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

using Pixels = std::vector<std::vector<std::optional<Rgb>>>;   // top row first; empty when see-through

// An icon group of the resources, read by hand: its one image's size, depth,
// palette and pixels (through the palette and the mask).
struct Icon {
    int width = 0, height = 0, bits = 0;
    std::vector<Rgb> palette;
    Pixels pixels;
};

// Reads icon group groupId, checking that it holds exactly one image, that
// the group's entry agrees with the image and that the image's bytes are laid
// out as its header says; throws, failing the test, when they are not. With
// viaDG, DG's decoder, which shows the icons, must read the same pixels.
Icon ReadIcon(int32_t groupId, bool viaDG = true)
{
    const std::string name = "icon group " + std::to_string(groupId);
    auto require = [&](bool ok, const std::string& what) {
        if (!ok) throw std::runtime_error(name + ": " + what);
    };
    Icon icon;
    const std::vector<uint8_t>& group = Find(TypeIconGroup, groupId).bytes;
    require(group.size() == 6 + 14 && U16(group, 0) == 0 && U16(group, 2) == 1 && U16(group, 4) == 1,
            "is not an icon directory of one image");
    const std::vector<uint8_t>& image = Find(TypeIcon, U16(group, 18)).bytes;
    require(U32(group, 14) == image.size(), "its entry gives the image's size wrongly");
    require(U32(image, 0) == 40, "its image has no BITMAPINFOHEADER");
    const int w = int(U32(image, 4)), h2 = int(U32(image, 8)), bits = U16(image, 14);
    // An entry gives 256 pixels and more as 0.
    require(group[6] == (w < 256 ? w : 0) && group[7] == (h2 / 2 < 256 ? h2 / 2 : 0),
            "its entry and its image differ in size");
    require(group[8] == (bits == 4 ? 16 : 0) && U16(group, 10) == 1 && U16(group, 12) == bits,
            "its entry gives the image's colours wrongly");
    require(bits == 4 || bits == 8, "its image has " + std::to_string(bits) + " bits a pixel");
    const size_t palette = 40, colours = size_t(1) << bits;
    const size_t xorAt = palette + 4 * colours;
    const size_t xorRow = ((w * bits + 31) / 32) * 4, andRow = ((w + 31) / 32) * 4;
    const int h = h2 / 2;
    require(image.size() == xorAt + (xorRow + andRow) * h, "its image is not as long as its header says");

    icon.width = w;
    icon.height = h;
    icon.bits = bits;
    for (size_t i = 0; i < colours; ++i)
        icon.palette.push_back(Rgb{image[palette + 4 * i + 2], image[palette + 4 * i + 1], image[palette + 4 * i]});
    for (int y = 0; y < h; ++y) {
        std::vector<std::optional<Rgb>> row;
        for (int x = 0; x < w; ++x) {
            const size_t colourRow = xorAt + size_t(h - 1 - y) * xorRow;   // bottom-up
            const unsigned index =
                bits == 8 ? image[colourRow + x] : (image[colourRow + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            const size_t maskRow = xorAt + size_t(h) * xorRow + size_t(h - 1 - y) * andRow;
            const bool clear = (image[maskRow + x / 8] >> (7 - x % 8)) & 1;
            row.push_back(clear ? std::nullopt : std::optional<Rgb>(icon.palette[index]));
        }
        icon.pixels.push_back(row);
    }
    if (!viaDG) return icon;
    // DG, which shows the icons, must read the image the same way.
    std::string why;
    const std::optional<dg::Image> decoded = dg::DecodeIconImage(image, &why);
    EXPECT_TRUE(decoded) << why;
    if (decoded && decoded->width == w && decoded->height == h)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = decoded->Pixel(x, y);
                const std::optional<Rgb> seen =
                    (p & 0xFF) ? std::optional<Rgb>(Rgb{uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8)})
                               : std::nullopt;
                EXPECT_EQ(seen, icon.pixels[y][x]) << "DG reads pixel (" << x << ", " << y << ") differently";
            }
    return icon;
}

// Checks icon group groupId: one image of the glyph's size and depth whose
// pixels are the glyph's.
void ExpectIconIsGlyph(int32_t groupId, const std::string& glyphFile, bool standardPalette)
{
    SCOPED_TRACE("icon group " + std::to_string(groupId) + " / " + glyphFile);
    const Glyph glyph = ReadGlyph(glyphFile);
    const Icon icon = ReadIcon(groupId);
    ASSERT_EQ(icon.width, glyph.width);
    ASSERT_EQ(icon.height, glyph.height);
    ASSERT_EQ(icon.bits, glyph.bits);
    if (standardPalette) {
        const uint8_t vga[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                                    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(icon.palette[i], (Rgb{vga[i][0], vga[i][1], vga[i][2]})) << "palette entry " << i;
    }
    int wrong = 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            if (icon.pixels[y][x] != glyph.pixels[y][x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs from the glyph";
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

// ---- the Align palette's icons ---------------------------------------------------

const Rgb kBlack{0, 0, 0}, kFace{212, 208, 200}, kNeutral{207, 207, 207};
const Rgb kMidGray{128, 128, 128}, kWhite{255, 255, 255};

// The palette's normal icons, the glyph each is made from, its size and the
// face it is drawn on. Each has its grayed form at id + 50.
struct PaletteIcon { int32_t id; const char* glyph; int size; Rgb face; };
const PaletteIcon kPaletteIcons[] = {
    {32501, "anchor-top-left.txt", 10, kNeutral},
    {32502, "anchor-top-bottom-centre.txt", 10, kFace},
    {32503, "anchor-top-right.txt", 10, kFace},
    {32504, "anchor-middle-left-right.txt", 10, kFace},
    {32505, "anchor-centre.txt", 10, kFace},
    {32506, "anchor-bottom-left.txt", 10, kFace},
    {32507, "anchor-bottom-right.txt", 10, kFace},
    {32510, "align-vertical.txt", 30, kFace},
    {32511, "align-horizontal.txt", 30, kFace},
    {32512, "align-tangential.txt", 30, kFace},
};

TEST(Resources, PaletteIconsAreOne8BitImageEachOfTheirSize)
{
    for (const PaletteIcon& p : kPaletteIcons)
        for (int32_t id : {p.id, p.id + 50}) {
            SCOPED_TRACE("icon " + std::to_string(id));
            const Icon icon = ReadIcon(id);
            EXPECT_EQ(icon.bits, 8);
            EXPECT_EQ(icon.width, p.size);
            EXPECT_EQ(icon.height, p.size);
        }
    for (const PaletteIcon& p : kPaletteIcons)
        ExpectIconIsGlyph(p.id, p.glyph, false);
}

// The disabled look by its rule: strokes (anything but the face) turn mid
// gray, and a white copy one pixel down and right shows where no gray covers it.
TEST(Resources, GrayedIconsAreTheirNormalIconsEngraved)
{
    for (const PaletteIcon& p : kPaletteIcons) {
        SCOPED_TRACE("icon " + std::to_string(p.id + 50) + " from " + std::to_string(p.id));
        const Icon normal = ReadIcon(p.id), grayed = ReadIcon(p.id + 50);
        ASSERT_EQ(grayed.width, normal.width);
        ASSERT_EQ(grayed.height, normal.height);
        auto stroke = [&](int x, int y) { return x >= 0 && y >= 0 && normal.pixels[y][x] != p.face; };
        int wrong = 0;
        for (int y = 0; y < normal.height; ++y)
            for (int x = 0; x < normal.width; ++x) {
                const Rgb want = stroke(x, y) ? kMidGray : stroke(x - 1, y - 1) ? kWhite : p.face;
                if (grayed.pixels[y][x] != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not the rule's";
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The anchor glyphs in full: a filled diamond at (5, 5) and one-pixel strokes
// from it along the box's edges through the anchor, ending at column 1 on the
// left, column 9 on the right, row 1 at the top and row 9 at the bottom;
// black on the face, 32501 on neutral gray.
TEST(Resources, AnchorIconsAreTheDiamondWithItsEdgeStrokes)
{
    struct Case { int32_t id; bool left, right, up, down; Rgb face; };
    const Case cases[] = {
        {32501, false, true, false, true, kNeutral}, {32502, true, true, false, false, kFace},
        {32503, true, false, false, true, kFace},    {32504, false, false, true, true, kFace},
        {32505, false, false, false, false, kFace},  {32506, false, true, true, false, kFace},
        {32507, true, false, true, false, kFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.id));
        const Icon icon = ReadIcon(c.id);
        ASSERT_EQ(icon.width, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool dark = std::abs(x - 5) + std::abs(y - 5) <= 2 ||
                                  (y == 5 && ((c.left && x >= 1 && x <= 5) || (c.right && x >= 5))) ||
                                  (x == 5 && ((c.up && y >= 1 && y <= 5) || (c.down && y >= 5)));
                EXPECT_EQ(icon.pixels[y][x], dark ? kBlack : c.face) << "(" << x << ", " << y << ")";
            }
    }
}

// The direction glyphs at the points that make them: the ends of the target
// line, the arrow's tail, tip and barb ends in black; just beyond each, and
// the gap between tip and line, the face. Nothing but black and face.
TEST(Resources, DirectionIconsHaveTheirLineAndArrow)
{
    using Points = std::vector<std::pair<int, int>>;
    struct Case { int32_t id; Points black, face; };
    const Case cases[] = {
        {32510,   // line down column 5, rows 4-26; arrow along row 10, tail 27, tip 7, barbs to column 13
         {{5, 4}, {5, 26}, {27, 10}, {7, 10}, {13, 4}, {13, 16}, {10, 7}, {10, 13}},
         {{5, 3}, {5, 27}, {28, 10}, {6, 10}, {14, 3}, {14, 17}, {0, 0}, {29, 29}}},
        {32511,   // line along row 24, columns 4-24; arrow down column 19, tail 2, tip 22, barbs to row 16
         {{4, 24}, {24, 24}, {19, 2}, {19, 22}, {13, 16}, {25, 16}, {16, 19}, {22, 19}},
         {{3, 24}, {25, 24}, {19, 1}, {19, 23}, {12, 15}, {26, 15}, {0, 0}, {29, 29}}},
        {32512,   // line (4, 12)-(17, 25); arrow (22, 6) to its tip (11, 17); barbs up columns 11-12, right rows 16-17
         {{4, 12}, {17, 25}, {10, 18}, {22, 6}, {11, 17}, {11, 11}, {12, 11}, {17, 16}, {17, 17}, {16, 12}},
         {{3, 11}, {18, 26}, {23, 5}, {11, 10}, {12, 10}, {18, 16}, {18, 17}, {10, 17}, {11, 18}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.id));
        const Icon icon = ReadIcon(c.id);
        ASSERT_EQ(icon.width, 30);
        for (auto [x, y] : c.black) EXPECT_EQ(icon.pixels[y][x], kBlack) << "(" << x << ", " << y << ")";
        for (auto [x, y] : c.face) EXPECT_EQ(icon.pixels[y][x], kFace) << "(" << x << ", " << y << ")";
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (icon.pixels[y][x] != kBlack && icon.pixels[y][x] != kFace)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is neither black nor the face";
    }
}

// ---- the About box -------------------------------------------------------------

TEST(Resources, AboutBoxLayoutIsByteExactAndDGReadsIt)
{
    struct Item { uint16_t number, kind, setting; int16_t left, top; uint16_t width, height; std::vector<uint8_t> content; };
    const Item items[] = {
        {1, 16, 0, 0, 0, 500, 270, Le16(32570)},
        {2, 16, 0, 270, 163, 170, 15, Le16(32571)},
        {3, 1, 1, 1000, -2, 50, 24, Bytes(std::string("Cancel\0", 7))},
    };
    std::vector<uint8_t> expected = Cat({Le32(95), Le16(4), Le16(0), Le16(0), Le16(0), Le16(500), Le16(270),
                                         Bytes(std::string("About Zarik Solutions\0", 22)), Le16(3)});
    for (const Item& i : items)
        expected = Cat({expected, Le16(i.number), Le16(i.kind), Le16(i.setting), Le16(uint16_t(i.left)),
                        Le16(uint16_t(i.top)), Le16(i.width), Le16(i.height), Le16(0), i.content});
    ASSERT_EQ(expected.size(), 99u);
    const ResourceEntry& r = Find(TypeGSDG, 32521);
    EXPECT_EQ(r.bytes, expected) << r;

    const dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(r.bytes);
    ASSERT_TRUE(parsed.value) << parsed.error;
    const dg::DialogLayout& layout = *parsed.value;
    EXPECT_EQ(layout.title, "About Zarik Solutions");
    EXPECT_EQ(layout.width, 500);
    EXPECT_EQ(layout.height, 270);
    ASSERT_EQ(layout.items.size(), 3u);
    const dg::ItemLayout &picture = layout.items[0], &link = layout.items[1], &cancel = layout.items[2];
    EXPECT_EQ(picture.kind, DG_ITEM_PICTURE);
    EXPECT_EQ(picture.iconId, 32570);
    EXPECT_EQ(link.kind, DG_ITEM_PICTURE);
    EXPECT_EQ(link.iconId, 32571);
    EXPECT_EQ(cancel.kind, DG_ITEM_BUTTON);
    EXPECT_EQ(cancel.text, "Cancel");
    // The picture fills the box, the link lies wholly on it, and the button
    // lies wholly outside the box, to the right.
    auto within = [](const dg::Rect& inner, const dg::Rect& outer) {
        return inner.left >= outer.left && inner.top >= outer.top &&
               inner.left + inner.width <= outer.left + outer.width &&
               inner.top + inner.height <= outer.top + outer.height;
    };
    const dg::Rect box{0, 0, 500, 270};
    EXPECT_TRUE(within(box, picture.rect) && within(picture.rect, box));
    EXPECT_TRUE(within(link.rect, picture.rect));
    EXPECT_GE(cancel.rect.left, box.width);
}

TEST(Resources, AboutBoxTooltipsHoldTheConfiguredAddress)
{
    const std::string& address = g_webSiteAddress;
    // The address that the module's code opens is the same value.
    EXPECT_EQ(std::string(ZARIK_WEB_SITE_ADDRESS), address);

    const std::string help = "Click anywhere to quit, or on the url to view zarik solution's web site";
    const std::vector<uint8_t> expected =
        Cat({Le32(uint32_t(2 + 2 + help.size() + 1 + 2 + address.size() + 1)), Le16(2), Le16(1),
             Bytes(help + '\0'), Le16(2), Bytes(address + '\0')});
    if (address.size() == 32) {
        EXPECT_EQ(U32(expected, 0), 111u);
    }
    const ResourceEntry& r = Find(TypeGSDH, 32521);
    EXPECT_EQ(r.bytes, expected) << r;

    const dg::Parsed<std::vector<dg::Tooltip>> parsed = dg::ParseTooltips(r.bytes);
    ASSERT_TRUE(parsed.value) << parsed.error;
    ASSERT_EQ(parsed.value->size(), 2u);
    EXPECT_EQ(parsed.value->at(0).item, 1);
    EXPECT_EQ(parsed.value->at(0).text, help);
    EXPECT_EQ(parsed.value->at(1).item, 2);
    EXPECT_EQ(parsed.value->at(1).text, address);
}

// Both pictures: one 8-bit image of the size of its item, every palette
// entry a grey, no see-through pixel, dark type (some pixels of 96 or less)
// on light paper (the most common grey, 176 or more).
TEST(Resources, AboutPicturesAreDarkGreyTypeOnLightGrey)
{
    struct Case { int32_t id; int width, height; };
    for (const Case& c : {Case{32570, 500, 270}, Case{32571, 170, 15}}) {
        SCOPED_TRACE("icon " + std::to_string(c.id));
        const Icon icon = ReadIcon(c.id);
        EXPECT_EQ(icon.bits, 8);
        ASSERT_EQ(icon.width, c.width);
        ASSERT_EQ(icon.height, c.height);
        for (size_t i = 0; i < icon.palette.size(); ++i) {
            const Rgb& p = icon.palette[i];
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "palette entry " << i << " is not a grey";
        }
        std::map<int, int> count;   // grey level -> pixels
        for (const auto& row : icon.pixels)
            for (const std::optional<Rgb>& p : row) {
                ASSERT_TRUE(p) << "a see-through pixel";
                ++count[(*p)[0]];
            }
        const auto paper = std::max_element(count.begin(), count.end(),
                                            [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_GE(paper->first, 176);
        EXPECT_LE(count.begin()->first, 96) << "no dark type";
    }
}

// The link shows the address where the picture prints it: its pixels are the
// picture's under item 2's rectangle, and there the picture has type.
TEST(Resources, AboutLinkIsThePictureUnderItem2)
{
    const Icon picture = ReadIcon(32570), link = ReadIcon(32571);
    ASSERT_EQ(picture.width, 500);
    ASSERT_EQ(picture.height, 270);
    ASSERT_EQ(link.width, 170);
    ASSERT_EQ(link.height, 15);
    int differ = 0, dark = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 170; ++x) {
            const std::optional<Rgb>& p = picture.pixels[163 + y][270 + x];
            if (p != link.pixels[y][x] && ++differ <= 5)
                ADD_FAILURE() << "link pixel (" << x << ", " << y << ") differs from the picture's";
            if (p && (*p)[0] <= 128) ++dark;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GE(dark, 100) << "the address is missing from the picture at (270, 163)";
}

// ---- the module file ------------------------------------------------------------

// The Linux module carries the compiled resources as a note; GSRoot must find
// exactly them from the module's instance, as the host does. (The Windows
// module is checked against the same .res as a PE file, by pecheck.)
TEST(Resources, TheLinuxModuleCarriesExactlyTheBuiltResources)
{
    const GSResModule module = LoadModuleInstance("Zarik Accessories 8.0.apx");
    std::vector<ResourceEntry> carried;
    for (gsroot::Resource& r : gsroot::ModuleResources(module))
        carried.push_back(ResourceEntry{r.type, r.id, r.language, std::move(r.bytes)});
    std::vector<ResourceEntry> built = Resources();
    std::sort(carried.begin(), carried.end());
    std::sort(built.begin(), built.end());
    EXPECT_TRUE(carried == built) << "the module carries " << carried.size() << " resources, the .res holds "
                                  << built.size();
}

}  // namespace
}  // namespace pecheck

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::cerr << "usage: resources_tests [gtest options] RESOURCES.res GLYPH_FOLDER WEB_ADDRESS\n";
        return 2;
    }
    pecheck::g_resPath = argv[1];
    pecheck::g_artDir = argv[2];
    pecheck::g_webSiteAddress = argv[3];
    return RUN_ALL_TESTS();
}
