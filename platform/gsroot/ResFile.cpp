// Compiled resource files (.res, as windres -O res writes them) and string
// lists. Every read is checked against the end of the buffer first.
#include "GSRootState.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace {

// Never returns, so callers need no path after it. The offset counts from the start of the whole
// file, because every Reader keeps absolute positions, even when it covers one header only.
[[noreturn]] void Malformed(size_t offset, const std::string& what)
{
    throw std::runtime_error("malformed .res file at byte offset " + std::to_string(offset) + ": " + what);
}

// A little-endian cursor over the bytes from begin up to end of a larger buffer. It keeps a
// reference, so the buffer must outlive it, and the caller must ensure begin <= end <=
// bytes.size(), since reads are checked against end alone.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, size_t begin, size_t end) : bytes_(bytes), pos_(begin), end_(end) {}

    size_t Offset() const { return pos_; }

    uint16_t Word(const char* what)
    {
        Need(2, what);
        uint16_t value = (uint16_t)(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return value;
    }

    uint32_t DWord(const char* what)
    {
        Need(4, what);
        uint32_t value = (uint32_t)bytes_[pos_] | ((uint32_t)bytes_[pos_ + 1] << 8) |
                         ((uint32_t)bytes_[pos_ + 2] << 16) | ((uint32_t)bytes_[pos_ + 3] << 24);
        pos_ += 4;
        return value;
    }

    void AlignTo4(size_t base, const char* what)
    {
        // Padding is measured from base, the entry's start. With the entry at 0, a four-character
        // type (10 bytes with its NUL) and an ordinal name (4) after the two sizes (8) end at 22,
        // so pad is 2; at 24 it would be 0.
        size_t pad = (4 - (pos_ - base) % 4) % 4;
        Need(pad, what);
        pos_ += pad;
    }

private:
    void Need(size_t count, const char* what)
    {
        // pos_ never passes end_, so the subtraction cannot wrap, while pos_ + count might.
        if (end_ - pos_ < count)
            Malformed(pos_, std::string(what) + " runs past the end of the entry's header");
    }

    const std::vector<uint8_t>& bytes_;
    size_t                      pos_;
    size_t                      end_;
};

// A resource type or name: an ordinal (0xFFFF then a WORD), or a
// NUL-terminated UTF-16 name.
struct NameOrOrdinal {
    bool          isOrdinal;
    uint16_t      ordinal;
    std::u16string name;
    // Where the field began, kept so that a later complaint can point at it after the reader has
    // moved on.
    size_t        offset;
};

NameOrOrdinal ReadNameOrOrdinal(Reader& in, const char* what)
{
    NameOrOrdinal result{false, 0, {}, in.Offset()};
    uint16_t first = in.Word(what);
    if (first == 0xFFFF) {
        result.isOrdinal = true;
        result.ordinal = in.Word(what);
        return result;
    }
    // The first word is already consumed, so a leading zero gives an empty name. A name without
    // its NUL ends in Malformed when Word reaches the header's end.
    for (uint16_t c = first; c != 0; c = in.Word(what))
        result.name.push_back((char16_t)c);
    return result;
}

GSResType TypeOf(const NameOrOrdinal& type)
{
    // An ordinal is at most 0xFFFF and four printable characters give at least 0x20202020, so the
    // two kinds of type never collide.
    if (type.isOrdinal)
        return type.ordinal;
    bool fourAscii = type.name.size() == 4 &&
                     std::all_of(type.name.begin(), type.name.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
    if (!fourAscii)
        Malformed(type.offset, "a named resource type must be four ASCII characters");
    // The first character goes in the highest byte: "TEXT" becomes 0x54455854. The Windows module
    // reader packs names the same way, so types compare equal whichever way they were read.
    return (GSResType)(((uint32_t)type.name[0] << 24) | ((uint32_t)type.name[1] << 16) |
                       ((uint32_t)type.name[2] << 8) | (uint32_t)type.name[3]);
}

}  // namespace

namespace gsroot {

namespace detail {

void SortResources(std::vector<Resource>& resources)
{
    // The sort is not stable: entries equal in all three keys end up adjacent but in no particular
    // order.
    std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        return std::make_tuple(a.type, a.id, a.language) < std::make_tuple(b.type, b.id, b.language);
    });
}

}  // namespace detail

std::vector<Resource> ParseResFile(const std::vector<uint8_t>& resFile)
{
    const size_t size = resFile.size();
    std::vector<Resource> resources;
    size_t entry = 0;
    bool first = true;
    // The test of first sends an empty buffer into the loop, where it is rejected instead of
    // passing as a file with no resources.
    while (entry < size || first) {
        if (size - entry < 8)
            Malformed(entry, "the entry's sizes are cut off");
        Reader sizes(resFile, entry, size);
        uint32_t dataSize = sizes.DWord("DataSize");
        uint32_t headerSize = sizes.DWord("HeaderSize");
        // 32 is the size with both type and name as ordinals: 8 for the sizes, 4 + 4 for the
        // ordinals, 16 for the fixed fields. It also guarantees that the loop moves forward.
        if (headerSize < 32)
            Malformed(entry + 4, "HeaderSize " + std::to_string(headerSize) + " is smaller than any header");
        if (headerSize > size - entry)
            Malformed(entry + 4, "HeaderSize " + std::to_string(headerSize) + " runs past the end of the file");
        const size_t headerEnd = entry + headerSize;
        if (dataSize > size - headerEnd)
            Malformed(entry, "DataSize " + std::to_string(dataSize) + " runs past the end of the file");

        // Ends at the header's end, not the file's, so an overlong name cannot run on into the
        // data.
        Reader in(resFile, entry + 8, headerEnd);
        NameOrOrdinal type = ReadNameOrOrdinal(in, "the resource type");
        NameOrOrdinal name = ReadNameOrOrdinal(in, "the resource name");
        in.AlignTo4(entry, "the header's padding");
        // Read only to step over it and check that it is there; the value is dropped.
        in.DWord("DataVersion");
        in.Word("MemoryFlags");
        uint16_t language = in.Word("LanguageId");
        in.DWord("Version");
        in.DWord("Characteristics");

        if (first) {
            // Every .res file opens with an empty entry of type 0, name 0.
            if (!(dataSize == 0 && type.isOrdinal && type.ordinal == 0 && name.isOrdinal && name.ordinal == 0))
                Malformed(entry, "not a .res file: it does not begin with the empty entry");
            first = false;
        } else {
            if (type.isOrdinal && type.ordinal == 0)
                Malformed(type.offset, "resource type 0");
            GSResType resType = TypeOf(type);
            if (!name.isOrdinal)
                Malformed(name.offset, "resources are numbered here, not named");
            const auto data = resFile.begin() + (std::ptrdiff_t)headerEnd;
            // The bytes are copied, so the result does not depend on resFile afterwards.
            resources.push_back(Resource{resType, name.ordinal, language, std::vector<uint8_t>(data, data + dataSize)});
        }
        // Entries start on a DWORD boundary; the last one may lack its padding.
        size_t next = headerEnd + dataSize;
        // A 32-byte header with 5 data bytes ends at 37 and the next entry starts at 40. If the
        // file stops at 37, min keeps entry at size, so size - entry cannot wrap.
        entry = std::min(size, next + (4 - next % 4) % 4);
    }
    detail::SortResources(resources);
    // Sorting has put equal keys side by side, so comparing neighbours finds every duplicate.
    for (size_t i = 1; i < resources.size(); ++i) {
        const Resource& a = resources[i - 1];
        const Resource& b = resources[i];
        if (a.type == b.type && a.id == b.id && a.language == b.language)
            throw std::runtime_error("malformed .res file: resource " + std::to_string(b.id) + " of type " +
                                     std::to_string(b.type) + " appears twice in the same language");
    }
    return resources;
}

std::vector<std::string> SplitStringList(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 4)
        throw std::runtime_error("string list of " + std::to_string(bytes.size()) +
                                 " bytes has no byte count (it needs 4 bytes)");
    uint32_t count = (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
                     ((uint32_t)bytes[3] << 24);
    // The count must match exactly: trailing bytes are refused as well as missing ones.
    if (count != bytes.size() - 4)
        throw std::runtime_error("string list says it holds " + std::to_string(count) + " bytes but " +
                                 std::to_string(bytes.size() - 4) + " follow the count");
    if (count != 0 && bytes.back() != 0)
        throw std::runtime_error("string list's last string (ending at byte offset " +
                                 std::to_string(bytes.size()) + ") is not NUL-terminated");
    std::vector<std::string> strings;
    size_t start = 4;
    // Each NUL closes one string, so "ab", NUL, NUL, "c", NUL gives "ab", "" and "c". The check
    // above guarantees that no text is left over after the last NUL; a count of 0 gives an empty
    // list.
    for (size_t i = 4; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            strings.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
            start = i + 1;
        }
    }
    return strings;
}

bool TryParseResFile(const std::vector<uint8_t>& resFile, std::vector<Resource>& resources, std::string& error)
{
    // The result is assigned only after the whole parse succeeds, so a failure never leaves part
    // of a file's resources behind.
    return detail::CatchInto([&] { return ParseResFile(resFile); }, resources, error);
}

bool TrySplitStringList(const std::vector<uint8_t>& bytes, std::vector<std::string>& strings, std::string& error)
{
    return detail::CatchInto([&] { return SplitStringList(bytes); }, strings, error);
}

}  // namespace gsroot
