/*
 * Turns arbitrary bytes into text that messages and XML can hold. Utf8SequenceLength decides what
 * counts as valid UTF-8; ValidUtf8 and IsUtf8 walk a text by its answers, and XmlEscaped works on
 * what ValidUtf8 returns. Quoting builds up from Escaped through Quoted to QuotedExcerpt, which
 * QuotedDifference and NameText call. ClosestName compares lower-cased names, first for equality,
 * then by edit distance. Offsets and lengths count bytes, not characters.
 */
#include "util/Text.h"

#include <algorithm>
#include <vector>
#include <cstdio>

namespace host {

size_t Utf8SequenceLength(std::string_view text, size_t at)
{
    const unsigned char lead = (unsigned char)text[at];
    size_t length;
    unsigned minimum;
    unsigned value;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong two-byte forms, and 80 to BF only continue a sequence,
    // so none of them is a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2; minimum = 0x80; value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3; minimum = 0x800; value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4; minimum = 0x10000; value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = (unsigned char)text[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // The lead byte's range does not rule out every bad form: E0 80 80 decodes to 0, below the
    // minimum 0x800; ED A0 80 to the surrogate D800; F4 90 80 80 to 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

char32_t Utf8CodePoint(std::string_view text, size_t at, size_t length)
{
    // Indexed by the sequence's length, 1 to 4: the bits of the lead byte that belong to the code
    // point. Nothing is checked here, so length must be a nonzero result of Utf8SequenceLength for
    // the same place.
    static const unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = (unsigned char)text[at] & leadBits[length];
    for (size_t i = 1; i < length; ++i)
        value = (value << 6) | ((unsigned char)text[at + i] & 0x3F);
    return value;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then 6, then 6.
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

namespace {

const char replacementCharacter[] = "\xEF\xBF\xBD";

// The start of the UTF-8 sequence that holds the byte at: at itself unless
// it continues a sequence whose lead byte is at most 3 bytes before it.
size_t SequenceStart(const std::string& text, size_t at)
{
    size_t lead = at;
    // In the bytes 61 E2 82 AC, at 3 steps back to the E2 at 1. An offset equal to the size is
    // returned unchanged, so the end of the text can be passed in.
    for (int back = 0; back < 3 && lead > 0 && lead < text.size() && ((unsigned char)text[lead] & 0xC0) == 0x80;
         ++back)
        --lead;
    return lead < text.size() && ((unsigned char)text[lead] & 0xC0) == 0xC0 ? lead : at;
}

}  // namespace

std::string Escaped(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Unsigned, so that bytes from 0x80 up pass the range test below and print as two hexadecimal
    // digits.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"':  out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            } else {
                out += (char)c;
            }
        }
    }
    return out;
}

std::string Quoted(const std::string& bytes)
{
    return "\"" + Escaped(bytes) + "\"";
}

std::string QuotedExcerpt(const std::string& bytes, ExcerptSize size, size_t from)
{
    if (bytes.size() <= size.whole)
        return Quoted(bytes);
    const size_t start = SequenceStart(bytes, std::min(from, bytes.size()));
    size_t end = SequenceStart(bytes, std::min(bytes.size(), start + size.shown));
    // When shown is smaller than the sequence at start, moving the end back would leave an empty
    // piece; the plain byte cut is taken instead.
    if (end <= start)
        end = std::min(bytes.size(), start + size.shown);
    std::string out = "\"";
    if (start > 0)
        out += "...";
    out += Escaped(bytes.substr(start, end - start));
    if (end < bytes.size())
        out += "...";
    out += "\" (" + std::to_string(bytes.size()) + " bytes";
    if (start > 0)
        out += ", from byte " + std::to_string(start + 1);
    return out + ")";
}

size_t FirstDifference(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    size_t at = 0;
    while (at < common && a[at] == b[at])
        ++at;
    return at;
}

// Both excerpts are given the same offset, so they stay comparable. Under NameSize a difference
// before byte 30 shows from 0; one at 500 shows from 490, which the message counts as byte 491.
std::pair<std::string, std::string> QuotedDifference(const std::string& a, const std::string& b,
                                                     ExcerptSize size, size_t difference)
{
    // A difference early in the text shows from its start; a later one with
    // a quarter of the piece before it.
    const size_t from = difference < size.shown * 3 / 4 ? 0 : difference - size.shown / 4;
    return {QuotedExcerpt(a, size, from), QuotedExcerpt(b, size, from)};
}

std::pair<std::string, std::string> QuotedDifference(const std::string& a, const std::string& b, ExcerptSize size)
{
    return QuotedDifference(a, b, size, FirstDifference(a, b));
}

std::string NameText(const std::string& name)
{
    bool plain = !name.empty() && name.size() <= NameSize.whole;
    for (size_t i = 0; plain && i < name.size(); ++i) {
        const unsigned char c = (unsigned char)name[i];
        // A space is not plain, so a name with one in it is quoted and its ends stay clear in a
        // message; so is an empty name.
        plain = c > 0x20 && c < 0x7F && c != '"' && c != '\\';
    }
    return plain ? name : QuotedExcerpt(name);
}

std::string ValidUtf8(const std::string& bytes)
{
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            out += replacementCharacter;
            // Only one byte is skipped, so a valid sequence right after a bad byte is still found.
            // A cut-off E2 82 at the end gives two replacement characters.
            ++at;
        } else {
            out.append(bytes, at, length);
            at += length;
        }
    }
    return out;
}

bool IsUtf8(const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string XmlEscaped(const std::string& bytes)
{
    std::string out;
    for (char c : ValidUtf8(bytes)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Without the cast, a signed char from 0x80 up would be negative, and the bytes of
            // valid multi-byte sequences would be replaced as control characters.
            if ((unsigned char)c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += replacementCharacter;
            else
                out += c;
        }
    }
    return out;
}

namespace {

std::string LowerCase(const std::string& text)
{
    std::string lower = text;
    // Only ASCII letters change, whatever the locale; bytes of multi-byte characters stay as they
    // are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return lower;
}

// The optimal string alignment distance of a and b (edits: insert, delete,
// change, swap two neighbours), or more than limit as soon as it must be.
size_t EditDistance(const std::string& a, const std::string& b, size_t limit)
{
    // Each insertion or deletion changes the length by one, so the difference in length is a lower
    // bound and the table can be skipped.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit)
        return limit + 1;
    // d[i][j] is the distance between the first i bytes of a and the first j of b; row and column
    // 0 are pure deletions and insertions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two swapped neighbours cost one edit: "ab" to "ba" is 1, where two changes would
            // make 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string ClosestName(const std::string& given, const std::vector<std::string>& known, bool caseOnly)
{
    if (given.size() > NameSize.whole)
        return "";
    const std::string lower = LowerCase(given);
    // A name differing only in case wins over any nearer in the list by edits; the first such in
    // known's order is returned.
    for (const std::string& name : known)
        if (name != given && name.size() == given.size() && LowerCase(name) == lower)
            return name;
    if (caseOnly || given.size() < 3)
        return "";
    constexpr size_t mostEdits = 2;
    std::string best;
    // Starting one past the limit means only distances of 0 to 2 are taken. On a tie the earlier
    // name stays.
    size_t bestDistance = mostEdits + 1;
    for (const std::string& name : known) {
        if (name == given || name.size() > NameSize.whole)
            continue;
        const size_t distance = EditDistance(lower, LowerCase(name), mostEdits);
        // The distance must also be below the name's own length: "c" is two edits from "abc", but
        // shares too little with it to be suggested.
        if (distance < bestDistance && distance < name.size()) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string Hex32(unsigned long value)
{
    char text[16];
    // The mask keeps the result at eight digits where unsigned long has 64 bits.
    std::snprintf(text, sizeof text, "0x%08lX", value & 0xFFFFFFFFul);
    return text;
}

}  // namespace host
