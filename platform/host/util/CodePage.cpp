/*
 * Translates between the bytes of single-byte code pages and Unicode code points, and turns
 * drawing text into UTF-8 for display. A page's name is first brought to the spelling of
 * codepages::tables and looked up there; the CodePage found keeps a pointer to its table, and a
 * null pointer stands for UTF-8. Bytes below 0x80 are ASCII in every page, so the tables hold only
 * the upper 128.
 */
#include "util/CodePage.h"

#include "util/Text.h"

#include <cctype>
#include <cstring>

namespace host {

namespace {

// Without the spaces around it, in capitals.
std::string Upper(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::string out;
    for (char c : text)
        out += (char)std::toupper((unsigned char)c);
    return out;
}

// Sets rest only on a match, so a caller trying several starts in turn finds it untouched by those
// that failed.
bool StartsWith(const std::string& text, const char* start, std::string& rest)
{
    const size_t length = std::strlen(start);
    if (text.compare(0, length, start) != 0)
        return false;
    rest = text.substr(length);
    return true;
}

// The name as the tables write it: AutoCAD's own spelling, and the ways
// other writers spell the same pages ("ISO_8859_2", "US-ASCII").
std::string CanonicalName(std::string_view given)
{
    const std::string name = Upper(given);
    std::string rest;
    // " iso_8859_2" is trimmed and capitalised, matches "ISO_8859_" and leaves "2", giving
    // "ISO8859-2". Whether such a page exists is for the lookup to tell.
    for (const char* iso : {"ISO8859-", "ISO8859_", "ISO_8859_", "ISO_8859-", "ISO-8859-", "8859_"})
        if (StartsWith(name, iso, rest))
            return "ISO8859-" + rest;
    if (name == "US_ASCII" || name == "US-ASCII")
        return "ASCII";
    return name;
}

}  // namespace

std::optional<CodePage> CodePage::Named(std::string_view name)
{
    const std::string canonical = CanonicalName(name);
    for (size_t i = 0; i < codepages::tableCount; ++i)
        if (canonical == codepages::tables[i].name)
            return CodePage(&codepages::tables[i]);
    return std::nullopt;
}

CodePage CodePage::Western()
{
    // Looked up once, on the first call. The result is dereferenced untested, so the tables must
    // keep an entry named ANSI_1252.
    static const CodePage western = *Named("ANSI_1252");
    return western;
}

std::string CodePage::Name() const
{
    return table == nullptr ? "UTF-8" : table->name;
}

int CodePage::CodePoint(unsigned char byte) const
{
    if (byte < 0x80)
        return byte;
    // A 0 in the table marks a byte the page does not define. In UTF-8 a byte from 0x80 up is no
    // character by itself, so it gets -1 as well.
    if (table == nullptr || table->high[byte - 0x80] == 0)
        return -1;
    return table->high[byte - 0x80];
}

int CodePage::Byte(long codePoint) const
{
    if (codePoint >= 0 && codePoint < 0x80)
        return (int)codePoint;
    if (table == nullptr || codePoint <= 0 || codePoint > 0xFFFF)
        return -1;
    // Searches the table backwards from code point to byte; if two bytes had the same code point,
    // the lower would be answered.
    for (int i = 0; i < 128; ++i)
        if (table->high[i] == codePoint)
            return 0x80 + i;
    return -1;
}

bool IsDoubleByteCodePage(std::string_view name)
{
    const std::string canonical = CanonicalName(name);
    for (const char* page : {"ANSI_932", "ANSI_936", "ANSI_949", "ANSI_950", "ANSI_1361", "DOS932", "BIG5", "GB2312",
                             "KSC5601", "JOHAB"})
        if (canonical == page)
            return true;
    return false;
}

// True when the bytes are already valid to show unchanged: the page is UTF-8, or the text is pure
// ASCII, which reads the same in each page.
bool ShownAsItIs(std::string_view text, CodePage page)
{
    if (page.Utf8())
        return true;
    for (char c : text)
        if ((unsigned char)c >= 0x80)
            return false;
    return true;
}

std::string ShownText(std::string_view text, CodePage page)
{
    if (ShownAsItIs(text, page))
        return std::string(text);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) {
        const unsigned char byte = (unsigned char)c;
        const int codePoint = page.CodePoint(byte);
        // A byte the page does not define stays visible as its hex value: 0x9D, where undefined,
        // has the halves 9 and 13 and is written as \x9D.
        if (codePoint >= 0) {
            AppendUtf8(out, (char32_t)codePoint);
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

}  // namespace host
