#include "scenario/dxf/DxfText.h"

#include "util/Text.h"
#include "scenario/dxf/DxfDrawing.h"

#include <algorithm>
#include <cctype>

namespace host::dxf {

namespace {

using Kind = TextPiece::Kind;

// A code point no syntax matches: AutoCAD's multibyte "\M+NXXXX", whose
// double-byte page the host has no table of.
constexpr long MultibyteCharacter = 0x110000;

// One character of a value, as the first reading finds it.
struct Char {
    uint32_t begin = 0, end = 0;
    long     codePoint = 0;  // what syntax reads; a byte a page leaves undefined: 0xDC00 + it, as ezdxf's decoding
    int      host = -1;      // the host's byte; -1: the host's page lacks it
    bool     loneCaret = false;  // a '^' nothing follows
};

bool IsHex(std::string_view text)
{
    for (char c : text)
        if (!std::isxdigit((unsigned char)c))
            return false;
    return !text.empty();
}

long HexValue(std::string_view digits)
{
    long value = 0;
    for (char c : digits)
        value = value * 16 + (std::isdigit((unsigned char)c) ? c - '0' : std::toupper((unsigned char)c) - 'A' + 10);
    return value;
}

class Reader {
public:
    Reader(std::string_view raw, const TextCoding& coding) : raw(raw), coding(coding) {}

    // The host's byte for a character; -1 when its page lacks it. NUL is no
    // character the host can hold in a text (the module reads up to it).
    int HostByte(long codePoint) const { return codePoint == 0 ? -1 : coding.page.Byte(codePoint); }

    // A character written plainly at raw[at]: one byte of the page, or a
    // UTF-8 sequence; a byte that is no UTF-8 in a UTF-8 drawing is taken
    // as the host's page's.
    Char Plain(size_t at) const
    {
        const unsigned char byte = (unsigned char)raw[at];
        Char c;
        c.begin = (uint32_t)at;
        c.end = (uint32_t)at + 1;
        if (coding.utf8) {
            if (const size_t length = Utf8SequenceLength(raw, at)) {
                c.end = (uint32_t)(at + length);
                c.codePoint = Utf8CodePoint(raw, at, length);
                c.host = HostByte(c.codePoint);
                return c;
            }
        }
        const int codePoint = coding.page.CodePoint(byte);
        c.codePoint = codePoint >= 0 ? codePoint : 0xDC00 + byte;
        c.host = byte == 0 ? -1 : byte;
        return c;
    }

    // Every character of the value, in order, before any code is read (as
    // ezdxf's recover reads "\\U+XXXX" at load): so "\\\\U+0041" in an
    // MTEXT is a backslash and an 'A', which its codes then read.
    std::vector<Char> Characters() const
    {
        std::vector<Char> chars;
        chars.reserve(raw.size());
        size_t at = 0;
        while (at < raw.size()) {
            Char c;
            c.begin = (uint32_t)at;
            if (raw.compare(at, 3, "\\U+") == 0 && at + 7 <= raw.size() && IsHex(raw.substr(at + 3, 4))) {
                c.end = (uint32_t)at + 7;
                c.codePoint = HexValue(raw.substr(at + 3, 4));
                c.host = c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF ? -1 : HostByte(c.codePoint);
            } else if (raw.compare(at, 3, "\\M+") == 0 && at + 8 <= raw.size() &&
                       std::isdigit((unsigned char)raw[at + 3]) && IsHex(raw.substr(at + 4, 4))) {
                c.end = (uint32_t)at + 8;
                c.codePoint = MultibyteCharacter;
                c.host = -1;
            } else if (raw[at] == '^' && at + 1 < raw.size() && raw[at + 1] != '\n') {
                // Caret notation: '^' and the next character c are the one
                // character chr((ord(c) - 64) % 126), as ezdxf's caret_decode.
                const Char next = Plain(at + 1);
                c.end = next.end;
                c.codePoint = ((next.codePoint - 64) % 126 + 126) % 126;
                c.host = HostByte(c.codePoint);
            } else {
                c = Plain(at);
                c.loneCaret = raw[at] == '^';
            }
            at = c.end;
            chars.push_back(c);
        }
        return chars;
    }

private:
    std::string_view  raw;
    const TextCoding& coding;
};

// The pieces made of the characters, by one kind of value's syntax.
class Pieces {
public:
    Pieces(const std::vector<Char>& chars, const Reader& reader) : chars(chars), reader(reader) {}

    std::vector<TextPiece> pieces;
    std::vector<std::pair<size_t, size_t>> percentCodes;  // where the "%%" codes stand, in bytes

    long At(size_t i) const { return i < chars.size() ? chars[i].codePoint : -1; }
    bool Digit(size_t i) const { return At(i) >= '0' && At(i) <= '9'; }

    // Characters first..end-1 as one piece.
    void Add(size_t first, size_t end, Kind kind, int host = -1)
    {
        TextPiece piece;
        piece.begin = chars[first].begin;
        piece.length = (end > first ? chars[end - 1].end : chars[first].begin) - piece.begin;
        piece.kind = kind;
        if (kind == Kind::Character || kind == Kind::LoneBackslash || kind == Kind::EndBackslash ||
            kind == Kind::LoneCaret) {
            piece.host = (int16_t)host;
            piece.lacking = host < 0;
        }
        pieces.push_back(piece);
    }
    // A "%%" code of characters first..end-1.
    void AddPercent(size_t first, size_t end, Kind kind, int host = -1)
    {
        Add(first, end, kind, host);
        percentCodes.emplace_back(pieces.back().begin, pieces.back().begin + pieces.back().length);
    }
    // A character standing for itself.
    void Character(size_t i) { Add(i, i + 1, chars[i].loneCaret ? Kind::LoneCaret : Kind::Character, chars[i].host); }
    // A piece of no characters, after the last, that closes what is open.
    void Closer(Kind kind)
    {
        TextPiece piece;
        piece.begin = chars.empty() ? 0 : chars.back().end;
        piece.kind = kind;
        pieces.push_back(piece);
    }

    // TEXT: "%%d", "%%p", "%%c" are degree, plus-minus and diameter signs,
    // "%%%" a percent sign, "%%nnn" the character of byte nnn; "%%u", "%%o"
    // and "%%k" (underline, overline, strike-through) are formatting.
    void SingleLine()
    {
        size_t i = 0;
        while (i < chars.size()) {
            if (At(i) == '%' && At(i + 1) == '%' && i + 2 < chars.size()) {
                if (Digit(i + 2) && Digit(i + 3) && Digit(i + 4)) {
                    const long number = (At(i + 2) - '0') * 100 + (At(i + 3) - '0') * 10 + (At(i + 4) - '0');
                    AddPercent(i, i + 5, Kind::Character,
                               number == 0 ? -1 : number <= 255 ? (int)number : reader.HostByte(number));
                    i += 5;
                    continue;
                }
                const long code = At(i + 2) < 0x80 ? std::tolower((int)At(i + 2)) : At(i + 2);
                const long special = code == 'd' ? 0xB0 : code == 'p' ? 0xB1 : code == 'c' ? 0xD8 : code == '%' ? '%' : 0;
                if (special != 0) {
                    AddPercent(i, i + 3, Kind::Character, reader.HostByte(special));
                    i += 3;
                    continue;
                }
                if (code == 'u' || code == 'o' || code == 'k') {
                    AddPercent(i, i + 3, Kind::Formatting);
                    i += 3;
                    continue;
                }
            }
            Character(i++);
        }
    }

    // The length of the number at characters from: as ezdxf's
    // [+-]?\d+(:?\.\d*)?(:?[eE][+-]?\d+)?, with its 'x' (relative) when
    // relative; 0 when there is none.
    size_t Number(size_t from, bool relative) const
    {
        size_t k = from;
        if (At(k) == '+' || At(k) == '-')
            ++k;
        if (!Digit(k))
            return 0;
        while (Digit(k))
            ++k;
        size_t g = k + (At(k) == ':' ? 1 : 0);
        if (At(g) == '.') {
            ++g;
            while (Digit(g))
                ++g;
            k = g;
        }
        g = k + (At(k) == ':' ? 1 : 0);
        if (At(g) == 'e' || At(g) == 'E') {
            ++g;
            if (At(g) == '+' || At(g) == '-')
                ++g;
            if (Digit(g)) {
                while (Digit(g))
                    ++g;
                k = g;
            }
        }
        if (relative && At(k) == 'x')
            ++k;
        return k - from;
    }

    // A code with an argument of this many characters, and its optional
    // ';'; without it, the code is open. Returns where the text goes on.
    size_t ArgumentCode(size_t i, size_t argument, Kind open)
    {
        const size_t end = i + 2 + argument;
        if (At(end) == ';') {
            Add(i, end + 1, Kind::Formatting);
            return end + 1;
        }
        Add(i, end, open);
        return end;
    }

    // A code up to its ';' (none: the rest of the value); first is the
    // first character after the code's letter.
    size_t ToSemicolon(size_t first, bool escaped) const
    {
        size_t k = first;
        while (k < chars.size() && At(k) != ';')
            k += escaped && At(k) == '\\' && At(k + 1) == ';' ? 2 : 1;
        return std::min(k, chars.size());
    }

    // MTEXT, as ezdxf's MTextParser reads it.
    void MText()
    {
        size_t i = 0;
        while (i < chars.size()) {
            const long c = At(i);
            if (c == '{' || c == '}') {
                Add(i, i + 1, Kind::Formatting);
                ++i;
            } else if (c == '%' && At(i + 1) == '%' && (At(i + 2) == 'c' || At(i + 2) == 'C' || At(i + 2) == 'd' ||
                                                       At(i + 2) == 'D' || At(i + 2) == 'p' || At(i + 2) == 'P')) {
                const long code = std::tolower((int)At(i + 2));
                AddPercent(i, i + 3, Kind::Character, reader.HostByte(code == 'd' ? 0xB0 : code == 'p' ? 0xB1 : 0xD8));
                i += 3;
            } else if (c != '\\') {
                Character(i++);
            } else if (i + 1 == chars.size()) {
                Add(i, i + 1, Kind::StrayBackslash);  // ezdxf drops it
                ++i;
            } else {
                i = Code(i);
            }
        }
    }

    // The code at characters[i], a backslash; returns where the text goes on.
    size_t Code(size_t i)
    {
        const long code = At(i + 1);
        switch (code) {
        case '\\': case '{': case '}':
            Add(i, i + 2, Kind::Character, chars[i + 1].host);
            return i + 2;
        case 'P': case 'N':  // a new paragraph, a new column
            Add(i, i + 2, Kind::Character, '\n');
            return i + 2;
        case '~':
            Add(i, i + 2, Kind::Character, reader.HostByte(0xA0));
            return i + 2;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'X':
            Add(i, i + 2, Kind::Formatting);
            return i + 2;
        case 'A':
            // Always one character, whatever it is, then an optional ';'; at
            // the very end, with none, no code (ezdxf prints it).
            if (i + 2 < chars.size())
                return ArgumentCode(i, 1, Kind::OpenAlign);
            Add(i, i + 1, Kind::EndBackslash, chars[i].host);
            Character(i + 1);
            return i + 2;
        case 'C': case 'c': {
            size_t digits = 0;
            while (Digit(i + 2 + digits))
                ++digits;
            return ArgumentCode(i, digits, Kind::OpenDigits);
        }
        case 'H': case 'W': case 'T': case 'Q':
            return ArgumentCode(i, Number(i + 2, code != 'Q'), Kind::OpenNumber);
        case 'p': case 'f': case 'F': {
            const size_t end = ToSemicolon(i + 2, false);
            if (end < chars.size()) {
                Add(i, end + 1, Kind::Formatting);
                return end + 1;
            }
            Add(i, end, Kind::OpenToEnd);
            return end;
        }
        case 'S':
            return Stack(i);
        default:
            break;
        }
        // No code: the backslash and the letter are characters, as ezdxf
        // prints an unknown code.
        Add(i, i + 1, Kind::LoneBackslash, chars[i].host);
        Character(i + 1);
        return i + 2;
    }

    // "\Snumerator^denominator;": the stacked characters stay characters
    // (a '\' escapes the one after it), the divider among them.
    size_t Stack(size_t i)
    {
        Add(i, i + 2, Kind::Formatting);
        const size_t end = ToSemicolon(i + 2, true);
        size_t k = i + 2;
        while (k < end) {
            if (At(k) == '\\' && k + 1 < end) {
                Add(k, k + 2, Kind::Character, chars[k + 1].host);
                k += 2;
            } else if (At(k) == '\\') {
                Add(k, k + 1, Kind::StrayBackslash);  // the stack's last: it escapes nothing
                ++k;
            } else {
                Character(k++);
            }
        }
        if (end < chars.size()) {
            Add(end, end + 1, Kind::Formatting);
            return end + 1;
        }
        Closer(Kind::OpenToEnd);
        return end;
    }

private:
    const std::vector<Char>& chars;
    const Reader&            reader;
};

// A value read by its kind's syntax: its pieces, and where its "%%" codes
// stand.
struct ReadValue {
    std::vector<TextPiece>                 pieces;
    std::vector<std::pair<size_t, size_t>> percentCodes;
};

ReadValue Read(std::string_view raw, bool mtext, const TextCoding& coding)
{
    const Reader reader(raw, coding);
    const std::vector<Char> chars = reader.Characters();
    Pieces pieces(chars, reader);
    if (mtext)
        pieces.MText();
    else
        pieces.SingleLine();
    return {std::move(pieces.pieces), std::move(pieces.percentCodes)};
}

}  // namespace

TextCoding DrawingCoding(bool utf8, const std::string& codePage, std::string* note)
{
    TextCoding coding;
    coding.utf8 = utf8;
    if (codePage.empty())
        return coding;
    if (std::optional<CodePage> page = CodePage::Named(codePage)) {
        coding.page = *page;
        return coding;
    }
    const std::string why = IsDoubleByteCodePage(codePage) ? " is a double-byte code page, which the host does not read"
                                                            : " is no code page the host knows";
    if (!utf8)
        throw DxfError("header: $DWGCODEPAGE " + QuotedExcerpt(codePage) + why +
                       " (it reads the single-byte ANSI_874, ANSI_1250 to ANSI_1258, DOS, ISO8859 and MACINTOSH pages, "
                       "and UTF-8 from R2007 on)");
    if (note != nullptr)
        *note = "texts held in code page " + coding.page.Name() + ": $DWGCODEPAGE " + QuotedExcerpt(codePage) + why;
    return coding;
}

TextValue DecodeText(std::string_view raw, bool mtext, const TextCoding& coding)
{
    TextValue value;
    value.mtext = mtext;
    value.coding = coding;
    // Most of a large drawing's texts hold nothing any syntax reads: each
    // byte is its character, the host's own.
    const bool plainBytes = std::none_of(raw.begin(), raw.end(), [&](char c) {
        return c == '^' || c == '\\' || c == '%' || c == '{' || c == '}' || c == '\0' ||
               ((unsigned char)c >= 0x80 && coding.utf8);
    });
    if (plainBytes) {
        value.host = std::string(raw);
        return value;
    }
    ReadValue pieces = Read(raw, mtext, coding);
    bool plain = true;
    value.host.reserve(raw.size());
    for (const TextPiece& piece : pieces.pieces) {
        if (piece.host < 0 && !piece.lacking) {
            plain = false;
            continue;
        }
        if (piece.lacking) {
            value.host += '?';
            ++value.unmapped;
        } else {
            value.host += (char)piece.host;
        }
        plain = plain && piece.kind == Kind::Character && piece.length == 1 && (unsigned char)raw[piece.begin] == piece.host;
    }
    // A plain value is its host text: neither its pieces nor its raw text
    // need be kept, which is what most of a large drawing's texts are.
    if (!plain || value.host.size() != raw.size()) {
        value.raw = std::string(raw);
        value.pieces = std::move(pieces.pieces);
    }
    return value;
}

size_t ChunkEnd(std::string_view value, size_t at, size_t most, const TextCoding& coding)
{
    const size_t limit = std::min(value.size(), at + most);
    auto length = [&](size_t i) {
        const size_t sequence = coding.utf8 ? Utf8SequenceLength(value, i) : 1;
        return sequence == 0 ? 1 : sequence;
    };
    auto after = [&](size_t i) { return value[i] == '^' && i + 1 < value.size() ? i + 1 + length(i + 1) : i + length(i); };
    if (at >= value.size())
        return value.size();
    size_t end = after(at);  // a chunk holds one character at least
    while (end < value.size() && after(end) <= limit)
        end = after(end);
    return end;
}

std::vector<std::pair<size_t, size_t>> EscapesOf(std::string_view raw, const TextCoding& coding)
{
    std::vector<std::pair<size_t, size_t>> escapes;
    for (const Char& c : Reader(raw, coding).Characters())
        if (raw[c.begin] == '\\' && c.end - c.begin > 1)
            escapes.emplace_back(c.begin, c.end);
    return escapes;
}

std::vector<std::pair<size_t, size_t>> PercentCodesOf(std::string_view raw, bool mtext, const TextCoding& coding)
{
    // A '%' is written plainly, as "\\U+0025" or in caret notation ("^e").
    if (raw.find_first_of("%\\^") == std::string_view::npos)
        return {};
    return Read(raw, mtext, coding).percentCodes;
}

}  // namespace host::dxf
