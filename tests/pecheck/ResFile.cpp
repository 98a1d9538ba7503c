/*
 * Reads a .res file into ResourceEntry values and converts resource types between text and number.
 * ParseRes steps through the entries one after another, taking each one's sizes, type and name,
 * language and data, and moves on to the next 4-byte boundary. FourCC packs a string type into the
 * number that ParseRes stores, and TypeName turns such a number back into text for messages.
 * ReadFile supplies the bytes.
 */
#include "ResFile.h"

#include "ByteView.h"

#include <fstream>
#include <iterator>

namespace pecheck {

std::string TypeName(int32_t type)
{
    uint32_t code = uint32_t(type);
    // Numbered types in a .res take 16 bits, and the smallest code FourCC returns is 0x21212121,
    // so the two ranges cannot meet. Comparing unsigned also treats a negative value as a code.
    // 0x53545253 gives "STRS", 3 gives "3".
    if (code > 0xFFFF) {
        std::string name;
        for (int shift = 24; shift >= 0; shift -= 8)
            name += char((code >> shift) & 0xFF);
        return name;
    }
    return std::to_string(type);
}

int32_t FourCC(const std::u16string& name, const std::string& where)
{
    bool printable = name.size() == 4;
    uint32_t code = 0;
    // The first character ends in the top byte: "STRS" grows from 0x53 through 0x5354 and 0x535452
    // to 0x53545253. A longer name shifts characters out, but its length has already marked it for
    // rejection.
    for (char16_t c : name) {
        printable = printable && c > 0x20 && c < 0x7F;
        code = code << 8 | (c & 0xFF);
    }
    if (!printable)
        throw FormatError(where + ": a resource type named by a string must be four printable "
                          "ASCII characters");
    return int32_t(code);
}

namespace {

// A type or name field of a .res entry header: 0xFFFF and a 16-bit number,
// or a NUL-terminated UTF-16 string. Advances offset past it.
struct IdField {
    bool           isNumber = false;
    uint16_t       number = 0;
    std::u16string name;
};

// end is the end of the entry's header, so a string without a NUL cannot run on into the data.
IdField ReadIdField(const ByteView& view, uint64_t& offset, uint64_t end, const char* what)
{
    IdField field;
    if (view.U16(offset, what) == 0xFFFF) {
        field.isNumber = true;
        field.number = view.U16(offset + 2, what);
        offset += 4;
    } else {
        for (;;) {
            if (offset + 2 > end)
                throw FormatError(view.Error(offset, std::string(what) + " runs past its header"));
            char16_t c = view.U16(offset, what);
            offset += 2;
            if (c == 0)
                break;
            field.name += c;
        }
    }
    // Matters for the numbered form, whose four bytes are read before being held against end.
    if (offset > end)
        throw FormatError(view.Error(offset, std::string(what) + " runs past its header"));
    return field;
}

}  // namespace

std::vector<ResourceEntry> ParseRes(const std::vector<uint8_t>& bytes, const std::string& source)
{
    ByteView view(bytes, source);
    std::vector<ResourceEntry> entries;
    uint64_t offset = 0;
    bool first = true;
    while (offset < view.size()) {
        const uint64_t start = offset;
        uint32_t dataSize = view.U32(start, "a resource header");
        uint32_t headerSize = view.U32(start + 4, "a resource header");
        // 32 bytes are the two sizes (8), a numbered type and name (4 each) and the fixed fields
        // (16).
        if (headerSize < 32)
            throw FormatError(view.Error(start, "resource header size " + std::to_string(headerSize) +
                                                " is below the minimum of 32"));
        const uint64_t headerEnd = start + headerSize;
        view.Need(start, headerSize, "a resource header");
        uint64_t at = start + 8;
        IdField type = ReadIdField(view, at, headerEnd, "the resource type");
        IdField name = ReadIdField(view, at, headerEnd, "the resource name");
        // Entries start on multiples of 4, so rounding the file offset aligns within the header
        // too. In an entry at 0, type "STRS" takes bytes 8 to 17 and a numbered name 18 to 21, so
        // the fields start at 24.
        at = (at + 3) & ~uint64_t(3);
        if (at + 16 > headerEnd)
            throw FormatError(view.Error(start, "resource header too short for its fields"));
        uint16_t language = view.U16(at + 6, "the resource language");

        // Data begins where the declared header ends, even if the fields stop earlier.
        const uint64_t dataStart = headerEnd;
        std::vector<uint8_t> data = view.Slice(dataStart, dataSize, "resource data");
        // Data from 32 to 36 puts the next entry at 40. If the last entry lacks its padding,
        // offset passes the size and the loop simply ends.
        offset = (dataStart + dataSize + 3) & ~uint64_t(3);

        // windres starts every .res with an empty entry of type 0, name 0.
        if (first && dataSize == 0 && type.isNumber && type.number == 0) {
            first = false;
            continue;
        }
        // Only the file's first entry may be skipped; a later empty one of type 0 is returned like
        // others.
        first = false;

        const std::string where = view.Error(start, "resource");
        ResourceEntry entry;
        entry.type = type.isNumber ? int32_t(type.number) : FourCC(type.name, where);
        if (!name.isNumber)
            throw FormatError(where + " is named by a string; the module's resources are numbered");
        entry.id = name.number;
        entry.language = language;
        entry.bytes = std::move(data);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // Binary mode, since text mode on Windows would alter line-end bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FormatError(path + ": cannot open the file");
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty vector, from which ParseRes returns no entries.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw FormatError(path + ": cannot read the file");
    return bytes;
}

}  // namespace pecheck
