/*
 * Walks a JSON text once with a cursor and picks members of its top-level object out as views into
 * that text, without building a tree. Both forms of SourceMembers go through Members, which drives
 * the Scanner key by key, keeps the views of the wanted values and joins their bytes into a new
 * object. The form that may change its document also collects the views of the unread values, and
 * Blanked builds the shortened text from them once the scan has succeeded. The views point into
 * the document, so it must stay unchanged until the last of them has been used.
 */
#include "serve/SourceMembers.h"

#include "scenario/Scenario.h"
#include "serve/JsonAppend.h"
#include "util/Text.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace host {

namespace {

// Deeper than any scenario nests (the scenario reader refuses beyond 64).
constexpr size_t MaxDepth = 512;

// A cursor over text it does not own. A method that takes something starts at the cursor and
// leaves it just past what it took, so calls follow each other in the order of the grammar.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text(text) {}

    // Names the cursor's place when the error is noticed, which can be past its cause: for an
    // unknown escape it is the byte after the escape's letter.
    [[noreturn]] void Bad(const std::string& what) const
    {
        throw ScenarioError("byte " + std::to_string(at), what);
    }

    bool AtEnd() const { return at >= text.size(); }
    // At the end this gives '\0', which equals no delimiter, so a comparison with one fails there
    // without a bounds check of its own.
    char Peek() const { return AtEnd() ? '\0' : text[at]; }

    void SkipSpace()
    {
        while (!AtEnd() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }

    void Expect(char c, const char* what)
    {
        SkipSpace();
        if (Peek() != c)
            Bad(std::string("expected ") + what);
        ++at;
    }

    // A string at the cursor, its escapes decoded (a key is compared as the
    // reader compares it).
    std::string String()
    {
        Expect('"', "a string");
        std::string value;
        for (;;) {
            if (AtEnd())
                Bad("a string without its end");
            const char c = text[at++];
            if (c == '"')
                return value;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (AtEnd())
                Bad("an escape without its character");
            const char e = text[at++];
            switch (e) {
            case '"': value += '"'; break;
            case '\\': value += '\\'; break;
            case '/': value += '/'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'u': AppendUtf8(value, Escaped()); break;
            default: Bad("an unknown escape");
            }
        }
    }

    // The text of the value at the cursor, which is left after it; entries,
    // when given, counts the entries of an array or object.
    std::string_view Value(size_t* entries = nullptr)
    {
        // Brackets are only counted, so nesting needs no recursion and a deep document cannot
        // exhaust the stack. A number, literal or string at depth 0 ends the loop after one turn.
        SkipSpace();
        const size_t start = at;
        size_t depth = 0;
        size_t commas = 0;
        bool   inside = false;  // anything but space between the outer brackets
        do {
            SkipSpace();
            // Tested before the token is taken, so the outer closing bracket does not count as
            // content. "[ ]" gives 0 entries; "[1, [2, 3], 4]" has two commas at depth 1, the
            // inner one being at depth 2, and gives 3.
            if (depth > 1 || (depth == 1 && Peek() != '}' && Peek() != ']'))
                inside = true;
            if (depth == 1 && Peek() == ',')
                ++commas;
            if (AtEnd())
                Bad("a value without its end");
            const char c = text[at];
            if (c == '"') {
                SkipString();
            } else if (c == '{' || c == '[') {
                if (++depth > MaxDepth)
                    Bad("nested too deep");
                ++at;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    Bad("a value expected");
                --depth;
                ++at;
            } else if (c == ',' || c == ':') {
                if (depth == 0)
                    Bad("a value expected");
                ++at;
            } else {
                // A number or a literal: up to the next delimiter.
                const size_t from = at;
                while (!AtEnd() && std::string_view(",:]} \t\r\n\"{[").find(text[at]) == std::string_view::npos)
                    ++at;
                if (at == from)
                    Bad("a value expected");
            }
        } while (depth > 0);
        // Commas separate entries, so there is one more entry than commas, unless the brackets
        // hold nothing.
        if (entries != nullptr)
            *entries = inside ? commas + 1 : 0;
        return text.substr(start, at - start);
    }

private:
    void SkipString()
    {
        ++at;  // the opening quote
        for (;;) {
            if (AtEnd())
                Bad("a string without its end");
            const char c = text[at++];
            if (c == '"')
                return;
            if (c == '\\') {
                if (AtEnd())
                    Bad("an escape without its character");
                ++at;
            }
        }
    }

    uint32_t Hex4()
    {
        // The cursor never passes the end of the text, so this subtraction cannot wrap. The digits
        // "00e9" then build up as 0, 0, 14 and 14 * 16 + 9 = 233.
        if (text.size() - at < 4)
            Bad("a \\u escape without its four digits");
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[at++];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                Bad("a \\u escape with a character that is no hex digit");
            value = value * 16 + (uint32_t)digit;
        }
        return value;
    }

    // After "\u": one code point, a surrogate pair taken whole; a lone
    // surrogate is U+FFFD, as the reader's library makes no key of it.
    char32_t Escaped()
    {
        const uint32_t first = Hex4();
        if (first >= 0xD800 && first < 0xDC00 && text.substr(at, 2) == "\\u") {
            at += 2;
            const uint32_t second = Hex4();
            if (second >= 0xDC00 && second < 0xE000)
                return (char32_t)(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
            return 0xFFFD;
        }
        if (first >= 0xD800 && first < 0xE000)
            return 0xFFFD;
        return (char32_t)first;
    }

    std::string_view text;
    size_t           at = 0;
};

}  // namespace

namespace {

// The document without the bytes between the brackets of each of values
// (views into it, in its order) but their line ends, so that whatever
// follows a value stands on the line it had.
std::string Blanked(const std::string& document, const std::vector<std::string_view>& values)
{
    std::string text;
    text.reserve(document.size());
    size_t from = 0;
    for (std::string_view value : values) {
        // Numbers, strings and literals stay in the text as they are; only brackets can be emptied
        // and still leave valid JSON.
        if (value.size() < 2 || (value.front() != '[' && value.front() != '{'))
            continue;
        // Works only because the view points into this very document's buffer.
        const size_t open = (size_t)(value.data() - document.data());
        const size_t close = open + value.size() - 1;
        text.append(document, from, open + 1 - from);
        for (size_t i = open + 1; i < close; ++i)
            if (document[i] == '\n' || document[i] == '\r')
                text += document[i];
        // The closing bracket goes out with the next stretch copied. from only moves forward,
        // which is why the values must come in document order. {"steps":[1,2],"a":3} becomes
        // {"steps":[],"a":3}.
        from = close;
    }
    text.append(document, from, std::string::npos);
    return text;
}

std::string Members(std::string_view document, const std::vector<std::string>& keys,
                    const std::vector<std::string>& unread, std::vector<std::string_view>* blanked,
                    std::vector<size_t>* entries)
{
    // An empty optional marks a key not met yet, which tells an absent member from a present one.
    std::vector<std::optional<std::string_view>> found(keys.size());
    if (entries != nullptr)
        entries->assign(unread.size(), 0);
    Scanner scan(document);
    scan.Expect('{', "the scenario's object");
    scan.SkipSpace();
    if (scan.Peek() == '}') {
        scan.Expect('}', "'}'");
    } else {
        for (;;) {
            // A string is required after each comma, so a comma just before the closing brace is
            // refused.
            const std::string key = scan.String();
            scan.Expect(':', "':' after a key");
            size_t count = 0;
            const std::string_view value = scan.Value(&count);
            // The first value of a repeated key is kept, while each value of a repeated unread key
            // is blanked.
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i] == key && !found[i])
                    found[i] = value;
            for (size_t i = 0; i < unread.size(); ++i) {
                if (unread[i] != key)
                    continue;
                if (blanked != nullptr)
                    blanked->push_back(value);
                if (entries != nullptr && (value.front() == '[' || value.front() == '{'))
                    (*entries)[i] = count;
            }
            scan.SkipSpace();
            if (scan.Peek() == ',') {
                scan.Expect(',', "','");
                continue;
            }
            scan.Expect('}', "',' or '}'");
            break;
        }
    }
    scan.SkipSpace();
    if (!scan.AtEnd())
        scan.Bad("more after the scenario's object");
    std::string members = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!found[i])
            continue;
        // Anything beyond the opening brace means that a member is already written and a comma is
        // due.
        if (members.size() > 1)
            members += ',';
        members += JsonString(keys[i]);
        members += ':';
        members.append(found[i]->data(), found[i]->size());
    }
    return members + "}";
}

}  // namespace

std::string SourceMembers(std::string_view document, const std::vector<std::string>& keys)
{
    return Members(document, keys, {}, nullptr, nullptr);
}

std::string SourceMembers(std::string& document, const std::vector<std::string>& keys,
                          const std::vector<std::string>& unread, std::vector<size_t>* entries)
{
    std::vector<std::string_view> blanked;
    // The result holds copies of the bytes, so it stays valid when document is replaced below and
    // the views in blanked lose their buffer.
    std::string members = Members(document, keys, unread, &blanked, entries);
    // After the whole pass, so that a document refused is left as it was.
    if (!blanked.empty())
        document = Blanked(document, blanked);
    return members;
}

}  // namespace host
