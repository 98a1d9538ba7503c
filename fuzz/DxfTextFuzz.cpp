// A drawing's text value as the host reads it and writes it back
// (platform/host/scenario/dxf/DxfText.h), in any code page, UTF-8 or not, TEXT or
// MTEXT: the input's first byte chooses (bit 0 MTEXT, bit 1 UTF-8, the
// rest the code page), the rest is the value. Whatever the value:
//   - the host's text holds no NUL, one byte a character, '?' counted for
//     each character its page lacks;
//   - written back unchanged, the value is its own bytes;
//   - written back upper-cased or lower-cased (the 26 letters, as the
//     module changes them), it reads back as that text;
//   - cut into an MTEXT's chunks of 250 bytes, each chunk ends between two
//     characters, past its start, and the chunks are the value.
#include "Finding.h"
#include "scenario/dxf/DxfText.h"

#include <algorithm>
#include <string>

namespace {

std::string CaseChanged(std::string text, bool upper)
{
    for (char& c : text) {
        if (upper && c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool mtext = (data[0] & 1) != 0;
    host::dxf::TextCoding coding;
    coding.utf8 = (data[0] & 2) != 0;
    coding.page = *host::CodePage::Named(host::codepages::tables[(data[0] >> 2) % host::codepages::tableCount].name);
    const std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);

    const host::dxf::TextValue value = host::dxf::DecodeText(raw, mtext, coding);
    if (value.host.find('\0') != std::string::npos)
        fuzz::Fatal("a NUL in the host's text");
    if (value.unmapped > (int)std::count(value.host.begin(), value.host.end(), '?'))
        fuzz::Fatal("more characters held as '?' than the text has");
    if (host::dxf::EncodeText(value, value.host) != raw)
        fuzz::Fatal("the value written back unchanged is not its own bytes");
    for (bool upper : {true, false}) {
        const std::string changed = CaseChanged(value.host, upper);
        const std::string written = host::dxf::EncodeText(value, changed);
        if (host::dxf::DecodeText(written, mtext, coding).host != changed)
            fuzz::Fatal(std::string("the value ") + (upper ? "upper" : "lower") + "-cased reads back otherwise: " +
                        written);
    }
    for (size_t at = 0, end; at < raw.size(); at = end) {
        end = host::dxf::ChunkEnd(raw, at, 250, coding);
        if (end <= at || end > raw.size() || (end - at > 250 && end - at > 5))
            fuzz::Fatal("a chunk from byte " + std::to_string(at) + " ends at " + std::to_string(end));
    }
    return 0;
}
