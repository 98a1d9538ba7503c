// Dialog layouts and tooltip lists read from bytes, the Align palette's among
// them, and every way they can be malformed.
#include "DGTestSupport.h"

#include <initializer_list>

namespace {

// Little-endian resource bytes, written field by field.
struct Bytes {
    // The whole resource built so far, leading byte count included. As the struct's only member it
    // lets a test wrap a ready-made vector, as in Bytes{noNul}, and go on from there.
    std::vector<uint8_t> b;
    // Keeps the low 16 bits of v, low byte first, so negative coordinates come out in two's
    // complement: -30 is written as E2 FF.
    Bytes& U16(int v)
    {
        b.push_back((uint8_t)(v & 0xFF));
        b.push_back((uint8_t)((v >> 8) & 0xFF));
        return *this;
    }
    // Low half first, which together with U16 gives four little-endian bytes.
    Bytes& U32(uint32_t v)
    {
        U16((int)(v & 0xFFFF));
        return U16((int)(v >> 16));
    }
    // An empty string still writes its NUL, so an empty title or tooltip takes one byte.
    Bytes& Str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    // Writes 16-bit fields only; text that belongs to a record has to be added with Str
    // afterwards.
    Bytes& Item(std::initializer_list<int> fields)
    {
        for (int f : fields) U16(f);
        return *this;
    }
    // Sets the leading byte count to the size of what follows it.
    std::vector<uint8_t> Counted() const
    {
        std::vector<uint8_t> out = b;
        // The count leaves out its own four bytes. They must already be in b, normally from a
        // U32(0) written first, because the loop below overwrites them in the copy; b itself keeps
        // its placeholder.
        uint32_t n = (uint32_t)out.size() - 4;
        for (int i = 0; i < 4; ++i) out[i] = (uint8_t)(n >> (8 * i));
        return out;
    }
};

// The Align palette: 144x36, 13 icon buttons in two radio groups.
Bytes AlignPalette()
{
    Bytes p;
    // The count is written by hand, so the bytes can be parsed without Counted: 12 for the header
    // fields, 6 for "Align" and its NUL, 2 for the item count and 13 records of 18 make 254.
    p.U32(254).Item({16, 4, 0, 0, 144, 36}).Str("Align").U16(13);
    const int items[13][8] = {
        {1, 105, 0, 12, 12, 1, 32501}, {2, 117, 0, 12, 12, 1, 32502}, {3, 129, 0, 12, 12, 1, 32503},
        {4, 105, 12, 12, 12, 1, 32504}, {5, 117, 12, 12, 12, 1, 32505}, {6, 129, 12, 12, 12, 1, 32506},
        {7, 105, 24, 12, 12, 1, 32507}, {8, 117, 24, 12, 12, 1, 32508}, {9, 129, 24, 12, 12, 1, 32509},
        {10, 3, 103, 30, 30, 2, 32510}, {11, 36, 103, 30, 30, 2, 32511}, {12, -30, 103, 30, 30, 2, 32500},
        {13, 69, 103, 30, 30, 2, 32512}};
    // A row holds number, left, top, width, height, group and icon id; kind 3 and setting 4 are
    // the same for each item and go in after the number.
    for (const auto& it : items) p.Item({it[0], 3, 4, it[1], it[2], it[3], it[4], it[5], it[6]});
    return p;
}

}  // namespace

TEST(DialogLayout, ReadsTheAlignPalette)
{
    std::vector<uint8_t> bytes = AlignPalette().b;
    // The 254 counted bytes plus the four of the count itself.
    ASSERT_EQ(bytes.size(), 258u);
    dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(bytes);
    ASSERT_TRUE(parsed.value) << parsed.error;
    const dg::DialogLayout& layout = *parsed.value;
    EXPECT_EQ(layout.title, "Align");
    EXPECT_EQ(layout.settingA, 16);
    EXPECT_EQ(layout.settingB, 4);
    EXPECT_EQ(layout.width, 144);
    EXPECT_EQ(layout.height, 36);
    // Stops the test here on a wrong size, since items up to index 12 are read below.
    ASSERT_EQ(layout.items.size(), 13u);

    const dg::ItemLayout& first = layout.items[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.kind, DG_ITEM_ICONBUTTON);
    EXPECT_EQ(first.setting, 4);
    EXPECT_EQ(first.rect.left, 105);
    EXPECT_EQ(first.rect.top, 0);
    EXPECT_EQ(first.rect.width, 12);
    EXPECT_EQ(first.rect.height, 12);
    EXPECT_EQ(first.group, 1);
    EXPECT_EQ(first.iconId, 32501);

    EXPECT_EQ(layout.items[11].rect.left, -30);   // left and top are signed
    const dg::ItemLayout& last = layout.items[12];
    EXPECT_EQ(last.number, 13);
    EXPECT_EQ(last.rect.left, 69);
    EXPECT_EQ(last.rect.top, 103);
    EXPECT_EQ(last.rect.width, 30);
    EXPECT_EQ(last.group, 2);
    EXPECT_EQ(last.iconId, 32512);
}

// Records differ in length by kind: the text button takes 16 bytes of fields plus "OK" and its
// NUL, 19 in all, and the picture takes 18 with its icon id. The second record is read correctly
// only if the first one's text was consumed exactly through its NUL.
TEST(DialogLayout, ReadsTextButtonsAndPictures)
{
    Bytes b;
    b.U32(0).Item({0, 0, 0, 0, 80, 80}).Str("").U16(2);
    b.Item({1, 1, 0, 20, 62, 40, 14, 0}).Str("OK");
    b.Item({2, 16, 0, 0, 0, 80, 60, 0, 202});
    dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(b.Counted());
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(parsed.value->title, "");
    ASSERT_EQ(parsed.value->items.size(), 2u);
    EXPECT_EQ(parsed.value->items[0].text, "OK");
    EXPECT_EQ(parsed.value->items[0].iconId, 0);
    EXPECT_EQ(parsed.value->items[1].kind, DG_ITEM_PICTURE);
    EXPECT_EQ(parsed.value->items[1].iconId, 202);
}

TEST(DialogLayout, RefusesMalformedLayouts)
{
    // A valid start of 20 bytes: count 4, fields 12, "T" with its NUL 2, item count 2. The first
    // item record therefore begins at byte 20 and, after one 18-byte icon record, the second at
    // byte 38, the offsets expected in the errors below.
    auto header = [](int count) {
        Bytes b;
        b.U32(0).Item({0, 0, 0, 0, 50, 50}).Str("T").U16(count);
        return b;
    };
    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
        const char*          error;
    };
    std::vector<uint8_t> wrongCount = AlignPalette().b;
    // Only the low byte of the count changes, from 254 to 253; the data stays whole.
    wrongCount[0] = 253;
    std::vector<uint8_t> noTitleEnd = Bytes().U32(0).Item({0, 0, 0, 0, 5, 5}).b;
    // Pushed as a raw byte because Str would add the NUL this case has to lack.
    noTitleEnd.push_back('T');
    // Apart from the first two cases, each goes through Counted, so its byte count is right and
    // the parser gets as far as the fault being tested.
    const Case cases[] = {
        {"empty", {}, "at byte 0: only 0 bytes"},
        {"count one short of the size", wrongCount, "byte count 253 does not match the 254 bytes"},
        {"header cut short", Bytes().U32(0).Item({0, 0, 0}).Counted(), "header ends early"},
        {"title without NUL", Bytes{noTitleEnd}.Counted(), "at byte 16: the title has no terminating NUL"},
        {"no item count", Bytes().U32(0).Item({0, 0, 0, 0, 5, 5}).Str("T").Counted(), "item count is missing"},
        {"fewer items than counted", header(2).Item({1, 3, 4, 0, 0, 12, 12, 1, 200}).Counted(),
         "at byte 38: item record 2 of 2 is truncated"},
        {"item cut inside its fields", header(1).Item({1, 3, 4, 0}).Counted(), "item record 1 of 1 is truncated"},
        {"icon id missing", header(1).Item({1, 3, 4, 0, 0, 12, 12, 1}).Counted(), "its icon id is missing"},
        {"button text without NUL", [&] {
             // Built in a lambda because the last letter needs push_back, which returns nothing to
             // chain on.
             Bytes b = header(1).Item({1, 1, 0, 0, 0, 12, 12, 0});
             b.b.push_back('G');
             return b.Counted();
         }(), "its text has no terminating NUL"},
        {"unknown kind", header(1).Item({1, 7, 0, 0, 0, 12, 12, 0, 5}).Counted(),
         "at byte 20: item record 1 of 1 (item 1) has unknown kind 7"},
        {"bytes after the items", header(0).U16(0).Counted(), "at byte 20: 2 bytes left over after the 0 items"},
        {"item number 0", header(1).Item({0, 3, 4, 0, 0, 12, 12, 1, 200}).Counted(), "has item number 0"},
        {"repeated item number",
         header(2).Item({1, 3, 4, 0, 0, 12, 12, 1, 200}).Item({1, 3, 4, 0, 0, 12, 12, 1, 200}).Counted(),
         "repeats item number 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(c.bytes);
        EXPECT_FALSE(parsed.value);
        // Compares only a part of the message, so wording around it may change, but the byte
        // offsets and record numbers quoted in the table may not.
        EXPECT_HAS(parsed.error, c.error);
    }
}

// Cutting the palette anywhere (with the byte count kept honest) must give
// an error, never a layout and never a read past the end.
TEST(DialogLayout, EveryTruncationIsRefused)
{
    std::vector<uint8_t> full = AlignPalette().b;
    // Starts at 4 because Counted needs room for the count, and stops one byte short of the full
    // palette, which is valid. At size 4 the count becomes 0 and no header follows.
    for (size_t size = 4; size < full.size(); ++size) {
        Bytes cut{std::vector<uint8_t>(full.begin(), full.begin() + size)};
        dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(cut.Counted());
        EXPECT_FALSE(parsed.value) << "cut at " << size;
        EXPECT_FALSE(parsed.error.empty()) << "cut at " << size;
    }
}

// A tooltip list is the byte count, a 16-bit entry count, then an item number and NUL-terminated
// text per entry. An entry with empty text is kept as an entry, not dropped.
TEST(Tooltips, ReadsEntriesAndRefusesMalformedLists)
{
    Bytes good;
    good.U32(0).U16(2).U16(1).Str("Left").U16(5).Str("");
    dg::Parsed<std::vector<dg::Tooltip>> parsed = dg::ParseTooltips(good.Counted());
    ASSERT_TRUE(parsed.value) << parsed.error;
    ASSERT_EQ(parsed.value->size(), 2u);
    EXPECT_EQ((*parsed.value)[0].item, 1);
    EXPECT_EQ((*parsed.value)[0].text, "Left");
    EXPECT_EQ((*parsed.value)[1].item, 5);
    EXPECT_EQ((*parsed.value)[1].text, "");

    std::vector<uint8_t> noNul = Bytes().U32(0).U16(1).U16(1).b;
    noNul.push_back('x');
    // The first case takes b directly to keep its wrong count of 9 over 2 bytes of data; Counted
    // would have corrected it. The last one announces no entries, so its final two bytes belong to
    // nothing.
    const std::pair<std::vector<uint8_t>, const char*> bad[] = {
        {Bytes().U32(9).U16(0).b, "byte count 9 does not match the 2 bytes"},
        {Bytes().U32(0).Counted(), "entry count is missing"},
        {Bytes().U32(0).U16(2).U16(1).Str("a").Counted(), "tooltip 2 of 2 is truncated"},
        {Bytes{noNul}.Counted(), "tooltip 1 of 1 is truncated: its text has no terminating NUL"},
        {Bytes().U32(0).U16(0).U16(7).Counted(), "2 bytes left over"},
    };
    for (const auto& c : bad) {
        dg::Parsed<std::vector<dg::Tooltip>> result = dg::ParseTooltips(c.first);
        EXPECT_FALSE(result.value);
        EXPECT_HAS(result.error, c.second);
    }
}
