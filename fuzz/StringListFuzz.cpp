// A string list resource ('STRS'): a byte count, then NUL-terminated strings.
// What is read must be exactly what was there: the strings joined again
// give back the resource's bytes.
#include "Finding.h"
#include "GSRootControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<std::string> strings;
    std::string error;
    if (!gsroot::TrySplitStringList(bytes, strings, error)) {
        if (error.empty())
            fuzz::Fatal("a malformed string list without a message");
        return 0;
    }
    std::vector<uint8_t> joined(4, 0);
    for (const std::string& text : strings) {
        joined.insert(joined.end(), text.begin(), text.end());
        joined.push_back(0);
    }
    const uint32_t count = (uint32_t)(joined.size() - 4);
    for (int i = 0; i < 4; ++i)
        joined[i] = (uint8_t)(count >> (8 * i));
    if (joined != bytes)
        fuzz::Fatal("the strings read do not give back the string list");
    return 0;
}
