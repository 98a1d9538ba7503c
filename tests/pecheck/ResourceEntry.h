// One resource as both readers below deliver it: what a Windows module's
// resource section holds and what a compiled resource file (.res) holds, in a
// form in which the two can be compared entry for entry.
#ifndef ZARIK_TESTS_RESOURCE_ENTRY_H
#define ZARIK_TESTS_RESOURCE_ENTRY_H

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace pecheck {

// Malformed input: says what is wrong and at which byte offset.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ResourceEntry {
    // A named type ("STRS") as its four-character code, 'S' in the top byte,
    // as the host's GSResType; a numbered type (icon 3, ...) as its number.
    int32_t              type = 0;
    int32_t              id = 0;
    uint16_t             language = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const ResourceEntry& other) const
    {
        return std::tie(type, id, language, bytes) ==
               std::tie(other.type, other.id, other.language, other.bytes);
    }
    bool operator<(const ResourceEntry& other) const
    {
        return std::tie(type, id, language) < std::tie(other.type, other.id, other.language);
    }
};

// "STRS" or "3" for a type, for messages.
std::string TypeName(int32_t type);

// A resource type named by a string: four printable ASCII characters become
// their four-character code; any other name is rejected, as the host only
// knows four-character types. where says where the name was read, for the
// error.
int32_t FourCC(const std::u16string& name, const std::string& where);

inline std::ostream& operator<<(std::ostream& out, const ResourceEntry& entry)
{
    return out << TypeName(entry.type) << " " << entry.id << " (language " << entry.language
               << ", " << entry.bytes.size() << " bytes)";
}

}  // namespace pecheck

#endif
