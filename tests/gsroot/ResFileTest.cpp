/*
 * Builds compiled resource files byte by byte and checks how gsroot reads them, then does the same
 * for the string lists stored inside. The small writers add up: words make fields, fields make an
 * entry, and Join puts entries behind the empty one that has to come first. Most cases start from
 * a good file and spoil one value, so the expected message can name an exact offset. Failures are
 * read through the Try functions, and outside Windows the throwing functions must agree with them.
 */
#include "TestSupport.h"

#include <stdexcept>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as the format stores its numbers: 0x1030 becomes 30 10. PutDWord follows the
// same rule by writing its low word first.
void PutWord(Bytes& out, uint16_t value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

void PutDWord(Bytes& out, uint32_t value)
{
    PutWord(out, (uint16_t)value);
    PutWord(out, (uint16_t)(value >> 16));
}

// A type or name field: an ordinal, or a UTF-16 name with its NUL.
struct Field {
    // Tells which of the other two members counts: number when true, name when false.
    bool        ordinal;
    uint16_t    number;
    std::string name;
};
Field Ord(uint16_t number) { return Field{true, number, {}}; }
Field Named(const std::string& name) { return Field{false, 0, name}; }

void PutField(Bytes& out, const Field& field)
{
    // The word 0xFFFF marks an ordinal, which keeps it apart from a name. An ordinal takes 4
    // bytes; the name STRS takes 10, its NUL included.
    if (field.ordinal) {
        PutWord(out, 0xFFFF);
        PutWord(out, field.number);
        return;
    }
    // Goes through uint8_t so that a char above 0x7F is not sign-extended into a wrong UTF-16
    // unit.
    for (char c : field.name)
        PutWord(out, (uint8_t)c);
    PutWord(out, 0);
}

// One .res entry as windres writes it, padded to a DWORD boundary.
Bytes Entry(const Field& type, const Field& name, const Bytes& data, uint16_t language = 0x0409)
{
    Bytes header;
    PutField(header, type);
    PutField(header, name);
    // The added 8 are the two size fields that come before this part. For STRS with a number: 10 +
    // 4 + 8 = 22, so two bytes of padding follow, and the 16 bytes of fixed fields bring the
    // header to 40.
    while ((header.size() + 8) % 4 != 0)
        header.push_back(0);
    PutDWord(header, 0);        // DataVersion
    PutWord(header, 0x1030);    // MemoryFlags
    PutWord(header, language);
    PutDWord(header, 0);        // Version
    PutDWord(header, 0);        // Characteristics
    Bytes entry;
    // DataSize leaves out the padding behind the data, while HeaderSize counts everything before
    // the data, these two fields included.
    PutDWord(entry, (uint32_t)data.size());
    PutDWord(entry, (uint32_t)header.size() + 8);
    entry.insert(entry.end(), header.begin(), header.end());
    entry.insert(entry.end(), data.begin(), data.end());
    while (entry.size() % 4 != 0)
        entry.push_back(0);
    return entry;
}

Bytes Marker()
{
    // Two ordinals, the size fields and the fixed fields make 4 + 4 + 8 + 16 = 32 bytes, so the
    // entry after a marker starts at offset 32.
    return Entry(Ord(0), Ord(0), {}, 0);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The error ParseResFile gives, or "" when it accepts the file. The
// exception-free form is what works across binaries on both targets; where
// exceptions can cross (Linux) the throwing form must say the same.
std::string ParseError(const Bytes& file)
{
    std::vector<gsroot::Resource> resources;
    std::string error;
    bool parsed = gsroot::TryParseResFile(file, resources, error);
    // The result and the message must agree: a refusal has a text, and success leaves it empty.
    EXPECT_EQ(parsed, error.empty());
#if !defined(_WIN32)
    try {
        gsroot::ParseResFile(file);
        EXPECT_TRUE(parsed);
    } catch (const std::runtime_error& thrown) {
        EXPECT_EQ(thrown.what(), error);
    }
#endif
    return error;
}

// The first four bytes are a little-endian byte count: "First" and "Two" with their NULs take 6 +
// 4 = 10.
const Bytes Strings = {10, 0, 0, 0, 'F', 'i', 'r', 's', 't', 0, 'T', 'w', 'o', 0};

}  // namespace

TEST(ParseResFile, ReadsTypesNamesLanguagesAndBytesInSortedOrder)
{
    const Bytes data7 = {1, 2, 3};   // not a multiple of four: padded
    // The entries are stored out of order on purpose. The result must be sorted by type, with the
    // ordinal 16 first, and then by id, so list 100 comes before 200.
    Bytes file = Join({Marker(), Entry(Named("STRS"), Ord(200), Strings), Entry(Ord(16), Ord(1), data7, 0x0407),
                       Entry(Named("STRS"), Ord(100), {}), Entry(Named("MDID"), Ord(5), data7)});
    // The last entry's padding may be missing.
    file.resize(file.size() - 1);

    std::vector<gsroot::Resource> resources = gsroot::ParseResFile(file);
    ASSERT_EQ(resources.size(), 4u);
    EXPECT_EQ(resources[0].type, gsroot::ResType_Version);
    EXPECT_EQ(resources[0].language, 0x0407);
    EXPECT_EQ(resources[0].bytes, data7);
    EXPECT_EQ(resources[1].type, FourCC("MDID"));
    EXPECT_EQ(resources[1].id, 5);
    EXPECT_EQ(resources[2].type, FourCC("STRS"));
    EXPECT_EQ(resources[2].id, 100);
    EXPECT_TRUE(resources[2].bytes.empty());
    EXPECT_EQ(resources[3].id, 200);
    EXPECT_EQ(resources[3].bytes, Strings);

    EXPECT_TRUE(gsroot::ParseResFile(Marker()).empty());
}

TEST(ParseResFile, RefusesMalformedFilesNamingTheOffset)
{
    // Offsets in the messages follow from this layout: DataSize at 32, HeaderSize at 36, the type
    // at 40 and, after the 10 bytes of STRS, the name at 50.
    const Bytes good = Entry(Named("STRS"), Ord(1), Strings);   // starts at offset 32
    Bytes hugeData = Join({Marker(), good});
    // Changes the low byte only, which is enough as the true size is 14. The data begins at 72 and
    // the file ends at 88, so 64 bytes cannot fit.
    hugeData[32] = 0x40;   // DataSize 64: past the end
    Bytes shortHeader = Join({Marker(), good});
    shortHeader[36] = 16;  // HeaderSize 16
    Bytes unterminatedType = Join({Marker(), Entry(Named("ABCDEFGHIJKLMNOPQRST"), Ord(1), {})});
    // The header now ends at 32 + 32 = 64, after 12 of the 20 letters that start at 40, so no NUL
    // is found inside it.
    unterminatedType[36] = 32;  // the header ends inside the type name, at 64
    const Bytes marker = Marker();
    Bytes truncated = Join({Marker(), good});
    // Keeps both size fields but ends at 52, before the 40-byte header is complete.
    truncated.resize(32 + 20);

    struct Case {
        const char* what;
        Bytes       file;
        std::string error;   // a part of the message
    };
    // The type with 0x7F shows that this code is already refused in a type name. The duplicate
    // case checks no offset, since its fault is in two entries together.
    const std::vector<Case> cases = {
        {"empty file", {}, "offset 0:"},
        {"sizes cut off", Bytes(marker.begin(), marker.begin() + 6), "offset 0:"},
        {"no empty first entry", Join({good, Marker()}), "offset 0: not a .res file"},
        {"header cut off", truncated, "offset 36: HeaderSize"},
        {"data past the end", hugeData, "offset 32: DataSize 64"},
        {"header too small", shortHeader, "offset 36: HeaderSize 16"},
        {"type name past its header", unterminatedType, "offset 64: the resource type runs past"},
        {"three-letter type", Join({Marker(), Entry(Named("STR"), Ord(1), Strings)}), "offset 40: a named resource type"},
        {"non-ASCII type", Join({Marker(), Entry(Named("ST\x7FS"), Ord(1), Strings)}), "offset 40: a named"},
        {"named resource", Join({Marker(), Entry(Named("STRS"), Named("LIST"), Strings)}), "offset 50: resources are numbered"},
        {"type 0 after the first", Join({Marker(), Marker()}), "offset 40: resource type 0"},
        {"twice the same", Join({Marker(), good, good}), "appears twice"},
    };
    for (const Case& c : cases) {
        std::string error = ParseError(c.file);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": \"" << error << "\"";
    }
}

TEST(SplitStringList, SplitsInStoredOrderAndRefusesBadCounts)
{
    EXPECT_EQ(gsroot::SplitStringList(Strings), (std::vector<std::string>{"First", "Two"}));
    // Two NULs in a row at the end give a second, empty string, which must be kept. A count of
    // zero is a valid list with no strings.
    EXPECT_EQ(gsroot::SplitStringList({3, 0, 0, 0, 'a', 0, 0}), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(gsroot::SplitStringList({0, 0, 0, 0}).empty());

    struct Case {
        const char* what;
        Bytes       list;
        std::string error;
    };
    // The count 2, 0, 0, 1 is 0x01000002, or 16777218. A reader that looked only at the low bytes
    // would take it for 2, which matches the two bytes that follow, and accept the list.
    const std::vector<Case> cases = {
        {"no count", {1, 0, 0}, "has no byte count"},
        {"count too large", {9, 0, 0, 0, 'a', 0}, "says it holds 9 bytes but 2 follow"},
        {"count too small", {1, 0, 0, 0, 'a', 0}, "says it holds 1 bytes but 2 follow"},
        {"count in the high bytes", {2, 0, 0, 1, 'a', 0}, "says it holds 16777218 bytes"},
        {"unterminated", {2, 0, 0, 0, 'a', 'b'}, "not NUL-terminated"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to prove that a refusal empties the output, so a caller cannot mistake
        // old strings for an answer.
        std::vector<std::string> strings{"stale"};
        std::string error;
        EXPECT_FALSE(gsroot::TrySplitStringList(c.list, strings, error)) << c.what;
        EXPECT_TRUE(strings.empty()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
#if !defined(_WIN32)
        EXPECT_THROW(gsroot::SplitStringList(c.list), std::runtime_error) << c.what;
#endif
    }
}
