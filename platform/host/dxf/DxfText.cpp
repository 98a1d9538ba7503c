#include "dxf/DxfText.h"

#include <cctype>
#include <cstdlib>

namespace host::dxf {

namespace {

// Code page 1252's characters for bytes 0x80 to 0x9F (the five it leaves
// undefined kept as the same code points, as Windows maps them).
const int high1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, int cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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

// The character at raw[at] in the drawing's encoding, and its length. A byte
// that is no UTF-8 in a UTF-8 drawing is taken as code page 1252's.
int NextCharacter(std::string_view raw, size_t at, bool utf8, size_t& length)
{
    // The length stays 1 on each path that falls back to code page 1252, so one bad byte costs one
    // character and reading resumes at the next byte.
    const unsigned char first = (unsigned char)raw[at];
    length = 1;
    if (!utf8 || first < 0x80)
        return Cp1252CodePoint(first);
    const size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (need == 0 || at + need > raw.size())
        return Cp1252CodePoint(first);
    // The mask leaves the lead byte's payload: 5 bits for a length of 2, 4 for 3 and 3 for 4. C3
    // A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    int cp = first & (0x3F >> (need - 1));
    for (size_t i = 1; i < need; ++i) {
        const unsigned char next = (unsigned char)raw[at + i];
        if ((next & 0xC0) != 0x80)
            return Cp1252CodePoint(first);
        cp = (cp << 6) | (next & 0x3F);
    }
    length = need;
    return cp;
}

bool IsHex(std::string_view text)
{
    for (char c : text)
        if (!std::isxdigit((unsigned char)c))
            return false;
    return !text.empty();
}

// "\U+XXXX", which both kinds of text use for a character the encoding lacks.
bool UnicodeEscape(std::string_view raw, size_t at, int& cp)
{
    // Exactly four hex digits are taken, so "\U+00B05" is the character 0xB0 followed by a plain
    // "5". A value too short for them is no escape, and its backslash is left to the caller.
    if (raw.compare(at, 3, "\\U+") != 0 || at + 7 > raw.size() || !IsHex(raw.substr(at + 3, 4)))
        return false;
    cp = (int)std::strtol(std::string(raw.substr(at + 3, 4)).c_str(), nullptr, 16);
    return true;
}

// MTEXT's codes that run to the next ';'.
bool CodeWithArgument(char c)
{
    return std::string_view("fFHWQTACcp").find(c) != std::string_view::npos;
}

void Push(TextValue& value, std::string_view raw, int cp)
{
    value.pieces.push_back({std::string(raw), cp});
}

// For example, "{\H2.5;Hi}\PA" yields formatting for "{", "\H2.5;" and "}", and the characters H,
// i, a line break and A, so the host sees "Hi\nA".
void DecodeMText(TextValue& value, std::string_view raw, bool utf8)
{
    size_t at = 0;
    while (at < raw.size()) {
        const char c = raw[at];
        int cp = 0;
        if (c == '{' || c == '}') {
            Push(value, raw.substr(at, 1), -1);
            ++at;
        } else if (c == '\\' && UnicodeEscape(raw, at, cp)) {
            Push(value, raw.substr(at, 7), cp);
            // A lone backslash at the end of the value fails this test and is read as a plain
            // character below.
            at += 7;
        } else if (c == '\\' && at + 1 < raw.size()) {
            const char code = raw[at + 1];
            if (code == 'P' || code == 'N') {
                Push(value, raw.substr(at, 2), '\n');
                at += 2;
            } else if (code == '~') {
                Push(value, raw.substr(at, 2), 0xA0);
                at += 2;
            } else if (code == '\\' || code == '{' || code == '}') {
                Push(value, raw.substr(at, 2), code);
                at += 2;
            } else if (std::string_view("LlOoKkX").find(code) != std::string_view::npos) {
                Push(value, raw.substr(at, 2), -1);
                at += 2;
            } else if (CodeWithArgument(code) || code == 'S') {
                // "\S" stacks the text up to ';': its characters stay
                // characters, its codes formatting.
                const size_t end = raw.find(';', at);
                // Without a ';' the code runs to the end of the value.
                const size_t stop = end == std::string_view::npos ? raw.size() : end + 1;
                if (code == 'S') {
                    Push(value, raw.substr(at, 2), -1);
                    // Each character of the stack is a piece of its own, to keep the match with
                    // the host's bytes; "\S1#2;" reads "1/2". The condition leaves out the closing
                    // ';' when there is one and takes the last byte when there is none.
                    for (size_t i = at + 2; i + 1 < stop || (end == std::string_view::npos && i < stop); ++i)
                        Push(value, raw.substr(i, 1), raw[i] == '^' || raw[i] == '#' ? '/' : (unsigned char)raw[i]);
                    if (end != std::string_view::npos)
                        Push(value, raw.substr(end, 1), -1);
                } else {
                    Push(value, raw.substr(at, stop - at), -1);
                }
                at = stop;
            } else {
                // For an unknown code only the backslash is used up, and what follows is read
                // afresh.
                Push(value, raw.substr(at, 1), '\\');
                ++at;
            }
        } else {
            size_t length = 1;
            cp = NextCharacter(raw, at, utf8, length);
            Push(value, raw.substr(at, length), cp);
            at += length;
        }
    }
}

void DecodeSingleLine(TextValue& value, std::string_view raw, bool utf8)
{
    size_t at = 0;
    while (at < raw.size()) {
        int cp = 0;
        if (raw[at] == '\\' && UnicodeEscape(raw, at, cp)) {
            Push(value, raw.substr(at, 7), cp);
            // The two percent signs need a third byte; at the very end of the value they are plain
            // characters.
            at += 7;
        } else if (raw.compare(at, 2, "%%") == 0 && at + 2 < raw.size()) {
            const char code = (char)std::tolower((unsigned char)raw[at + 2]);
            size_t digits = 0;
            while (digits < 3 && at + 2 + digits < raw.size() && std::isdigit((unsigned char)raw[at + 2 + digits]))
                ++digits;
            // Three digits name a character by number and are tried before the letters: "%%065" is
            // A. With fewer digits the code falls through to the default case.
            if (digits == 3) {
                Push(value, raw.substr(at, 5), std::atoi(std::string(raw.substr(at + 2, 3)).c_str()));
                at += 5;
                continue;
            }
            switch (code) {
            case 'd': cp = 0xB0; break;
            case 'p': cp = 0xB1; break;
            case 'c': cp = 0xD8; break;
            case '%': cp = '%'; break;
            case 'u': case 'o': case 'k': cp = -1; break;
            // The value -2 marks an unknown code and doesn't leave this function. One '%' is then
            // taken as a character and reading goes on at the next.
            default: cp = -2; break;
            }
            if (cp == -2) {
                Push(value, raw.substr(at, 1), '%');
                ++at;
            } else {
                Push(value, raw.substr(at, 3), cp);
                at += 3;
            }
        } else {
            size_t length = 1;
            cp = NextCharacter(raw, at, utf8, length);
            Push(value, raw.substr(at, length), cp);
            at += length;
        }
    }
}

// Whether c after a backslash and what followed it (after) is an MTEXT code
// or escape in the making: "\x" for a letter or "~\\{}", "\U+" and up to
// four hex digits.
bool ContinuesMTextCode(std::string_view after, unsigned char c)
{
    if (after.empty())
        return std::isalpha(c) || c == '~' || c == '\\' || c == '{' || c == '}';
    if (after == "U")
        return c == '+';
    return after.size() < 5 && after.compare(0, 2, "U+") == 0 && std::isxdigit(c);
}

// Whether c after two percent signs and the digits that followed them
// (after) is a TEXT code in the making: "%%d", "%%p", "%%c", "%%u", "%%o",
// "%%k", "%%%", or up to three digits.
bool ContinuesTextCode(std::string_view after, unsigned char c)
{
    if (after.empty())
        return std::isdigit(c) || std::string_view("dDpPcCuUoOkK%").find((char)c) != std::string_view::npos;
    return after.size() < 3 && std::isdigit(c);
}

// One host character as the value writes it.
std::string Encoded(unsigned char byte, bool mtext, bool utf8)
{
    // A backslash or brace typed in the host must be escaped, or it would be read back as
    // formatting.
    if (mtext) {
        if (byte == '\n')
            return "\\P";
        if (byte == '\\' || byte == '{' || byte == '}')
            return std::string("\\") + (char)byte;
    } else if (byte == '\n') {
        return " ";  // a TEXT holds one line
    }
    std::string out;
    // Host bytes are code page 1252, so a UTF-8 drawing needs the detour by code point: 0x80
    // becomes 0x20AC and is written as E2 82 AC.
    if (utf8)
        AppendUtf8(out, Cp1252CodePoint(byte));
    else
        out += (char)byte;
    return out;
}

}  // namespace

unsigned char Cp1252Byte(int cp)
{
    // Zero stands for "no such byte", but it is also the right answer for code point 0, so callers
    // must tell the two apart.
    if (cp < 0)
        return 0;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return (unsigned char)cp;
    for (int i = 0; i < 32; ++i)
        if (high1252[i] == cp)
            return (unsigned char)(0x80 + i);
    return 0;
}

int Cp1252CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? high1252[byte - 0x80] : byte;
}

TextValue DecodeText(std::string_view raw, bool mtext, bool utf8)
{
    TextValue value;
    if (mtext)
        DecodeMText(value, raw, utf8);
    else
        DecodeSingleLine(value, raw, utf8);
    for (const TextPiece& piece : value.pieces) {
        if (piece.codePoint < 0)
            continue;
        const unsigned char byte = Cp1252Byte(piece.codePoint);
        // The '?' keeps the host text one byte per character piece, and the real character
        // survives in the piece's raw bytes.
        if (byte == 0 && piece.codePoint != 0) {
            value.host += '?';
            ++value.unmapped;
        } else {
            value.host += (char)byte;
        }
    }
    return value;
}

std::string EncodeText(const TextValue& old, const std::string& changed, bool mtext, bool utf8)
{
    const std::string& before = old.host;
    // The characters kept: in place when the length holds, else the common
    // start and end.
    size_t keepStart = 0, keepEnd = 0;
    const bool inPlace = before.size() == changed.size();
    if (!inPlace) {
        while (keepStart < before.size() && keepStart < changed.size() && before[keepStart] == changed[keepStart])
            ++keepStart;
        while (keepEnd < before.size() - keepStart && keepEnd < changed.size() - keepStart &&
               before[before.size() - 1 - keepEnd] == changed[changed.size() - 1 - keepEnd])
            ++keepEnd;
    }
    // The pieces the middle replaced that held a character 1252 lacks, for
    // the '?'s the module left there.
    std::vector<const TextPiece*> lacking;
    std::string out;
    // A character written anew must not make a code of what stands before
    // it: a backslash or percent signs the value holds as characters of
    // their own ("\t", "\U+00", "%%1" would become "\T", "\U+0041",
    // "%%100"). Such a start is escaped first ("\\", "%%%"), where it stands
    // in out. In a stack ("\S...;") every character stands for itself.
    size_t looseAt = std::string::npos;  // where that start is in out
    size_t percents = 0;                 // TEXT: the percent signs there
    std::string after;                   // the characters after it
    bool inStack = false;
    auto loosen = [&] {
        looseAt = std::string::npos;
        percents = 0;
        after.clear();
    };
    auto raw = [&](const TextPiece& piece) {
        const size_t at = out.size();
        out += piece.raw;
        if (piece.codePoint < 0 && (piece.raw == "\\S" || piece.raw == ";"))
            inStack = piece.raw == "\\S";
        const bool single = piece.codePoint >= 0 && piece.raw.size() == 1;
        const unsigned char c = single ? (unsigned char)piece.raw[0] : 0;
        if (mtext && single && c == '\\' && !inStack) {
            loosen();
            looseAt = at;
        } else if (mtext && looseAt != std::string::npos && single && ContinuesMTextCode(after, c)) {
            after += (char)c;
        } else if (!mtext && single && c == '%' && after.empty()) {
            if (looseAt == std::string::npos)
                looseAt = at;
            ++percents;
        } else if (!mtext && single && c == '%') {
            loosen();
            looseAt = at;
            percents = 1;
        } else if (!mtext && percents >= 2 && single && ContinuesTextCode(after, c)) {
            after += (char)c;
        } else {
            loosen();
        }
    };
    auto plain = [&](unsigned char byte) {
        if (looseAt != std::string::npos && (mtext ? ContinuesMTextCode(after, byte)
                                                   : percents >= 2 && ContinuesTextCode(after, byte))) {
            if (mtext)
                out.insert(looseAt, 1, '\\');
            else
                out.replace(looseAt, percents, percents * 3, '%');
        }
        loosen();
        // A percent sign written anew is "%%%", so that it starts no code.
        out += !mtext && byte == '%' ? std::string("%%%") : Encoded(byte, mtext, utf8);
    };
    size_t character = 0;
    bool middleWritten = false;
    auto writeMiddle = [&] {
        size_t next = 0;
        for (size_t i = keepStart; i < changed.size() - keepEnd; ++i) {
            if (changed[i] == '?' && next < lacking.size())
                raw(*lacking[next++]);
            else
                plain((unsigned char)changed[i]);
        }
        middleWritten = true;
    };
    if (!inPlace) {
        size_t k = 0;
        for (const TextPiece& piece : old.pieces)
            if (piece.codePoint >= 0) {
                if (k >= keepStart && k < before.size() - keepEnd && before[k] == '?' &&
                    Cp1252Byte(piece.codePoint) == 0)
                    lacking.push_back(&piece);
                ++k;
            }
    }
    for (const TextPiece& piece : old.pieces) {
        if (piece.codePoint < 0) {
            if (inPlace || character <= keepStart) {
                raw(piece);
            } else if (character >= before.size() - keepEnd) {
                if (!middleWritten)
                    writeMiddle();
                raw(piece);
            }
            continue;
        }
        const size_t k = character++;
        if (inPlace) {
            if (before[k] == changed[k])
                raw(piece);
            else
                plain((unsigned char)changed[k]);
        } else if (k < keepStart || k >= before.size() - keepEnd) {
            if (k >= before.size() - keepEnd && !middleWritten)
                writeMiddle();
            raw(piece);
        }
    }
    if (!inPlace && !middleWritten)
        writeMiddle();
    return out;
}

}  // namespace host::dxf
