// The hints for JSON syntax errors (see JsonSyntaxHint.h): a table of the
// mistakes people make in hand-written JSON, each recognised by the byte the
// parser stopped at and the last one before it that is not white space.
#include "scenario/JsonSyntaxHint.h"

#include <cstring>

namespace host {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The last byte before at that is not white space, or 0.
char Before(const std::string& text, size_t at)
{
    while (at > 0) {
        --at;
        if (!IsSpace(text[at]))
            return text[at];
    }
    return 0;
}

// A value's last byte: a string's quote, a number's digit, a literal's
// letter, a closing bracket.
bool EndsValue(char c)
{
    return c == '"' || c == '}' || c == ']' || (c >= '0' && c <= '9') || c == 'e' || c == 'l';
}

// A value's first byte.
bool StartsValue(char c)
{
    return c == '"' || c == '{' || c == '[' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' ||
           c == 'n';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool InLiteral(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The parser stops at a token's last byte: the start of the token that ends
// at stop (a text's opening quote, a number's or a word's first byte).
size_t TokenStart(const std::string& text, size_t stop)
{
    if (stop >= text.size())
        return stop;
    if (text[stop] == '"') {
        for (size_t at = stop; at > 0; --at) {
            if (text[at - 1] == '"') {
                size_t slashes = 0;
                while (at - 1 > slashes && text[at - 2 - slashes] == '\\')
                    ++slashes;
                if (slashes % 2 == 0)
                    return at - 1;
            }
            if (text[at - 1] == '\n')
                break;
        }
        return stop;
    }
    size_t at = stop;
    while (at > 0 && InLiteral(text[stop]) && InLiteral(text[at - 1]))
        --at;
    return at;
}

struct Context {
    const std::string& text;
    const std::string& what;  // the parser's message
    size_t             stop;  // the byte the parser stopped at (text.size() at the end)
    char               at;    // that byte, 0 at the end of the text
    char               before;
};

struct Rule {
    bool (*fits)(const Context& c);
    std::string (*hint)(const Context& c);
};

const Rule rules[] = {
    // Nothing at all.
    {[](const Context& c) { return c.before == 0 && c.at == 0; },
     [](const Context&) { return std::string("the file is empty?"); }},
    // [1, 2,] and {"a": 1,}
    {[](const Context& c) { return (c.at == ']' || c.at == '}') && c.before == ','; },
     [](const Context& c) { return std::string("a comma before `") + c.at + "`?"; }},
    // 'text'
    {[](const Context& c) { return c.at == '\''; },
     [](const Context&) { return std::string("texts and keys are in double quotes, \"like this\"?"); }},
    // // and /* */
    {[](const Context& c) { return c.at == '/'; },
     [](const Context&) {
         return std::string("JSON has no comments: a scenario says what it shows in \"description\"?");
     }},
    // NaN, Infinity
    {[](const Context& c) { return c.at == 'N' || c.at == 'I' || (c.at == '-' && c.stop + 1 < c.text.size() &&
                                                                  c.text[c.stop + 1] == 'I'); },
     [](const Context&) { return std::string("JSON has no NaN or Infinity: numbers are finite?"); }},
    // more after the document's end
    {[](const Context& c) { return c.what.find("; expected end of input") != std::string::npos; },
     [](const Context&) { return std::string("more after the end of the document?"); }},
    // {"a": 1 "b": 2} and [1 2]
    {[](const Context& c) { return StartsValue(c.at) && EndsValue(c.before); },
     [](const Context&) { return std::string("a comma missing before this?"); }},
    // {key: 1}
    {[](const Context& c) { return IsLetter(c.at) && (c.before == '{' || c.before == ','); },
     [](const Context&) { return std::string("keys are in double quotes, {\"key\": ...}?"); }},
    // a line end inside a text
    {[](const Context& c) { return c.at == '\n' || c.at == '\r'; },
     [](const Context&) { return std::string("a line end inside a text: write it as \\n?"); }},
    // a text never closed
    {[](const Context& c) { return c.what.find("missing closing quote") != std::string::npos; },
     [](const Context&) { return std::string("a text without its closing `\"`?"); }},
    // the file ends inside the document
    {[](const Context& c) { return c.at == 0; },
     [](const Context&) { return std::string("the file ends before the document does: a `]` or `}` missing?"); }},
};

}  // namespace

std::string JsonSyntaxHint(const std::string& text, size_t stop, const std::string& what)
{
    if (stop > text.size())
        stop = text.size();
    stop = TokenStart(text, stop);
    const Context context{text, what, stop, stop < text.size() ? text[stop] : '\0', Before(text, stop)};
    for (const Rule& rule : rules)
        if (rule.fits(context))
            return rule.hint(context);
    return "";
}

}  // namespace host
