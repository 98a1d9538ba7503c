// Writing a changed text back into its value (DxfText.h): the pieces the
// change left as they were keep their bytes, the characters it changed are
// written anew, and a kept piece that what now follows it would join (an
// MTEXT code without its ';', a lone '\\' or '^') is written closed.
#include "scenario/dxf/DxfText.h"

#include "util/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace host::dxf {

namespace {

using Kind = TextPiece::Kind;

// Whether text following a piece that is not what followed it in the
// drawing would join it: a code's argument taking the text's first
// character, a lone '\\' or '^' making a code or caret notation of it.
bool Joins(const TextPiece& piece, std::string_view following)
{
    // A lone '\\' at the end stands for nothing: it must be "\\\\" there too.
    if (following.empty())
        return piece.kind == Kind::LoneBackslash || piece.kind == Kind::EndBackslash;
    const char next = following.front();
    // A '\\' or a '^' may begin "\\U+0035" or caret notation for any character.
    const bool escaped = next == '\\' || next == '^';
    switch (piece.kind) {
    case Kind::OpenDigits: return escaped || next == ';' || std::isdigit((unsigned char)next);
    case Kind::OpenNumber:
        return escaped || std::string_view("0123456789.:eEx+-;").find(next) != std::string_view::npos;
    case Kind::OpenAlign: return escaped || next == ';';
    case Kind::LoneBackslash: case Kind::EndBackslash: case Kind::LoneCaret: case Kind::OpenToEnd:
    case Kind::StrayBackslash:
        return true;
    default: return false;
    }
}

// The piece written so that the text after it cannot join it.
std::string Closed(const TextPiece& piece, std::string_view raw)
{
    switch (piece.kind) {
    case Kind::LoneBackslash: case Kind::EndBackslash: return "\\\\";
    case Kind::LoneCaret: return "^ ";
    case Kind::StrayBackslash: return "";
    default: return std::string(raw) + ";";
    }
}

// One host character written anew.
std::string Encoded(unsigned char byte, const TextValue& value)
{
    if (value.mtext) {
        if (byte == '\n')
            return "\\P";
        if (byte == '\\' || byte == '{' || byte == '}')
            return std::string("\\") + (char)byte;
    }
    if (byte == '^')
        return "^ ";
    if (byte < 0x20 && byte != 0)
        return std::string("^") + (char)(byte + 64);
    std::string out;
    if (value.coding.utf8) {
        const int codePoint = value.coding.page.CodePoint(byte);
        AppendUtf8(out, codePoint > 0 ? (char32_t)codePoint : U'?');
    } else {
        out += (char)byte;
    }
    return out;
}

// A plain value as pieces: a character each byte.
TextValue WithPieces(const TextValue& plain)
{
    TextValue value = plain;
    value.raw = plain.host;
    value.pieces.resize(plain.host.size());
    for (size_t i = 0; i < plain.host.size(); ++i) {
        value.pieces[i].begin = (uint32_t)i;
        value.pieces[i].length = 1;
        value.pieces[i].host = (unsigned char)plain.host[i];
    }
    return value;
}

// What is written for a piece of the value: an old piece kept (its index)
// or a character written anew (-1), and the host's byte of its character
// (-1: formatting, or a character held as '?').
struct Segment {
    std::string text;
    long        old = -1;
    int         host = -1;
};

// The segments written one after the other, and where each starts.
struct Joined {
    std::string         out;
    std::vector<size_t> starts;  // and out's end

    explicit Joined(const std::vector<std::string>& written)
    {
        for (const std::string& text : written) {
            starts.push_back(out.size());
            out += text;
        }
        starts.push_back(out.size());
    }
    // The segment that wrote the byte.
    size_t SegmentAt(size_t byte) const
    {
        return (size_t)(std::upper_bound(starts.begin(), starts.end() - 1, byte) - starts.begin()) - 1;
    }
};

// The segments written one after the other. An escape in them ("\\U+XXXX",
// "\\M+NXXXX") must be one the drawing wrote, whole in one kept piece: a
// character written anew may complete one with the characters beside it
// ("\\u+00c9" made capitals, a caret's character made a hexadecimal digit
// after a kept "\\M+18E"), and the first such character is then written as
// its own "\\U+XXXX" (a kept one only when no new one takes part).
std::string WithoutNewEscapes(std::vector<std::string>& written, const std::vector<Segment>& segments,
                              const TextValue& old)
{
    auto codePoint = [&](size_t i) {
        return segments[i].host < 0 ? -1 : old.coding.page.CodePoint((unsigned char)segments[i].host);
    };
    // Each round rewrites every escape found; what it writes is one escape
    // in one segment, so a second round finds none but in contrived values.
    for (int round = 0; round < 4; ++round) {
        Joined joined(written);
        bool rewritten = false;
        for (const auto& [begin, end] : EscapesOf(joined.out, old.coding)) {
            const size_t first = joined.SegmentAt(begin), last = joined.SegmentAt(end - 1);
            if (first == last)
                continue;  // as the drawing wrote it, or as written here
            long chosen = -1;
            for (size_t i = first; i <= last && chosen < 0; ++i)
                if (segments[i].old < 0 && codePoint(i) > 0)
                    chosen = (long)i;
            for (size_t i = last + 1; i-- > first && chosen < 0;)
                if (codePoint(i) > 0)
                    chosen = (long)i;
            if (chosen < 0)
                continue;
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\U+%04X", (unsigned)codePoint((size_t)chosen));
            written[(size_t)chosen] = escape;
            rewritten = true;
        }
        if (!rewritten)
            return std::move(joined.out);
    }
    return Joined(written).out;
}

// The segments written one after the other, with no "%%" code the drawing
// did not write: a code found across segments is one a change made ("50%"
// made "50%%d", "ab%%0" made "ab%%000"), and each percent sign taking part
// in it is written so that it starts none: in a TEXT as "%%%", its own code;
// in an MTEXT, which has none, followed by an empty group ("%{}"). Each
// round writes some percent signs so, never one twice.
std::string WithoutNewPercentCodes(std::vector<std::string>& written, const std::vector<Segment>& segments,
                                   const TextValue& old)
{
    std::vector<bool> closed(written.size(), false);
    for (;;) {
        Joined joined(written);
        bool rewritten = false;
        for (const auto& [begin, end] : PercentCodesOf(joined.out, old.mtext, old.coding)) {
            const size_t first = joined.SegmentAt(begin), last = joined.SegmentAt(end - 1);
            if (first == last)
                continue;  // as the drawing wrote it
            for (size_t i = first; i <= last; ++i) {
                if (segments[i].host != '%' || closed[i])
                    continue;
                written[i] = old.mtext ? written[i] + "{}" : std::string("%%%");
                closed[i] = rewritten = true;
                if (old.mtext)
                    break;  // one percent sign apart is enough
            }
        }
        if (!rewritten)
            return std::move(joined.out);
    }
}

}  // namespace

std::string EncodeText(const TextValue& given, const std::string& changed)
{
    if (given.Plain() && !given.host.empty())
        return EncodeText(WithPieces(given), changed);
    const TextValue& old = given;
    const std::string& before = old.host;
    std::vector<Segment> segments;
    segments.reserve(old.pieces.size() + 4);
    auto rawOf = [&](size_t k) {
        return std::string_view(old.raw).substr(old.pieces[k].begin, old.pieces[k].length);
    };
    auto keep = [&](size_t k) {
        const TextPiece& piece = old.pieces[k];
        segments.push_back({std::string(rawOf(k)), (long)k, piece.lacking ? -1 : piece.host});
    };
    auto anew = [&](char c) { segments.push_back({Encoded((unsigned char)c, old), -1, (unsigned char)c}); };
    auto isCharacter = [&](size_t k) { return old.pieces[k].host >= 0 || old.pieces[k].lacking; };

    if (before.size() == changed.size()) {
        size_t character = 0;
        for (size_t k = 0; k < old.pieces.size(); ++k) {
            if (!isCharacter(k)) {
                keep(k);
                continue;
            }
            const size_t m = character++;
            if (before[m] == changed[m])
                keep(k);
            else
                anew(changed[m]);
        }
    } else {
        // The characters kept are the common start and end; the middle is
        // written anew, a '?' the module left there getting back, in turn,
        // the characters the host's page lacks that the middle replaced.
        size_t keepStart = 0, keepEnd = 0;
        while (keepStart < before.size() && keepStart < changed.size() && before[keepStart] == changed[keepStart])
            ++keepStart;
        while (keepEnd < before.size() - keepStart && keepEnd < changed.size() - keepStart &&
               before[before.size() - 1 - keepEnd] == changed[changed.size() - 1 - keepEnd])
            ++keepEnd;
        const size_t endStart = before.size() - keepEnd;  // the first character of the kept end
        std::vector<size_t> lacking;
        size_t character = 0;
        for (size_t k = 0; k < old.pieces.size(); ++k)
            if (isCharacter(k)) {
                if (character >= keepStart && character < endStart && old.pieces[k].lacking)
                    lacking.push_back(k);
                ++character;
            }
        bool middleWritten = false;
        auto writeMiddle = [&] {
            size_t next = 0;
            for (size_t i = keepStart; i < changed.size() - keepEnd; ++i) {
                if (changed[i] == '?' && next < lacking.size())
                    keep(lacking[next++]);
                else
                    anew(changed[i]);
            }
            middleWritten = true;
        };
        // Formatting stays with the kept characters beside it: before the
        // middle up to the kept start's end, after it from the kept end on;
        // formatting among the characters replaced goes with them.
        character = 0;
        for (size_t k = 0; k < old.pieces.size(); ++k) {
            if (!isCharacter(k)) {
                if (character <= keepStart) {
                    keep(k);
                } else if (character >= endStart) {
                    if (!middleWritten)
                        writeMiddle();
                    keep(k);
                }
                continue;
            }
            const size_t m = character++;
            if (m < keepStart) {
                keep(k);
            } else if (m >= endStart) {
                if (!middleWritten)
                    writeMiddle();
                keep(k);
            }
        }
        if (!middleWritten)
            writeMiddle();
    }

    // From the end: a kept piece not followed by what followed it in the
    // drawing, as it was written there, is closed when what follows would
    // join it.
    std::vector<std::string> written(segments.size());
    std::vector<std::string> from(segments.size() + 1);  // the first byte written from segment i on
    for (size_t i = segments.size(); i-- > 0;) {
        const long k = segments[i].old;
        bool successor = i + 1 < segments.size() && k >= 0 && segments[i + 1].old == k + 1 &&
                         written[i + 1] == rawOf((size_t)k + 1);
        // "\\A" at the end is no code only while nothing follows its letter.
        if (successor && old.pieces[(size_t)k].kind == Kind::EndBackslash)
            successor = from[i + 2].empty();
        if (k >= 0 && !successor && Joins(old.pieces[(size_t)k], from[i + 1]))
            written[i] = Closed(old.pieces[(size_t)k], rawOf((size_t)k));
        else
            written[i] = std::move(segments[i].text);
        from[i] = written[i].empty() ? from[i + 1] : written[i].substr(0, 1);
    }
    std::string out = WithoutNewEscapes(written, segments, old);
    if (out.find_first_of("%\\^") == std::string::npos)
        return out;
    return WithoutNewPercentCodes(written, segments, old);
}

}  // namespace host::dxf
