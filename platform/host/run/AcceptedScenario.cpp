// Writing a scenario back with what its run observed (see AcceptedScenario.h).
// The file is read once more to find where each expect's value stands (a
// small scanner: the file is JSON the reader took already), and only those
// bytes are written anew, from the end of the file back.
#include "run/AcceptedScenario.h"

#include "util/ReadableJson.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace host {

namespace {

// ---- where each value stands ----------------------------------------------------

struct Span {
    size_t begin = 0, end = 0;  // the value's first byte and the one after its last
};

// Every value's span by its JSON pointer, for the pointers keep asks for.
class Spans {
public:
    Spans(const std::string& text, bool (*keep)(const std::string& pointer)) : text(text), keep(keep)
    {
        const size_t end = Value(Skip(0), "");
        if (Skip(end) != text.size())
            throw std::runtime_error("more after the end of the document");
    }
    const std::map<std::string, Span>& All() const { return spans; }

private:
    size_t Skip(size_t at) const
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        return at;
    }

    size_t StringEnd(size_t at) const
    {
        for (++at; at < text.size(); ++at) {
            if (text[at] == '\\')
                ++at;
            else if (text[at] == '"')
                return at + 1;
        }
        throw std::runtime_error("a text without its end");
    }

    static std::string Escaped(const std::string& key)
    {
        std::string escaped;
        for (char c : key)
            escaped += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        return escaped;
    }

    size_t Value(size_t at, const std::string& pointer)
    {
        if (at >= text.size())
            throw std::runtime_error("a value missing");
        const size_t begin = at;
        const char c = text[at];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            at = Skip(at + 1);
            for (size_t index = 0; at < text.size() && text[at] != close; ++index) {
                std::string member = pointer + "/" + std::to_string(index);
                if (c == '{') {
                    const size_t keyEnd = StringEnd(at);
                    member = pointer + "/" + Escaped(Json::parse(text.substr(at, keyEnd - at)).get<std::string>());
                    at = Skip(keyEnd);
                    if (at >= text.size() || text[at] != ':')
                        throw std::runtime_error("a key without its value");
                    at = Skip(at + 1);
                }
                at = Skip(Value(at, member));
                if (at < text.size() && text[at] == ',')
                    at = Skip(at + 1);
            }
            if (at >= text.size())
                throw std::runtime_error("an object or array without its end");
            ++at;
        } else if (c == '"') {
            at = StringEnd(at);
        } else {
            while (at < text.size() && std::string(",]} \t\r\n").find(text[at]) == std::string::npos)
                ++at;
        }
        if (keep(pointer))
            spans[pointer] = {begin, at};
        return at;
    }

    const std::string&          text;
    bool (*keep)(const std::string& pointer);
    std::map<std::string, Span> spans;
};

// The root, the steps, each step, each expect's value and each of its keys'.
bool Wanted(const std::string& pointer)
{
    if (pointer.empty() || pointer == "/steps" || pointer == "/expectAtEnd")
        return true;
    if (pointer.rfind("/expectAtEnd/", 0) == 0)
        return pointer.find('/', 13) == std::string::npos;
    if (pointer.rfind("/steps/", 0) != 0)
        return false;
    const size_t slash = pointer.find('/', 7);
    if (slash == std::string::npos)
        return true;
    if (pointer.compare(slash, 7, "/expect") != 0)
        return false;
    const size_t after = slash + 7;
    return after == pointer.size() || (pointer[after] == '/' && pointer.find('/', after + 1) == std::string::npos);
}

// The spaces the line holding byte at starts with.
size_t IndentAt(const std::string& text, size_t at)
{
    const size_t line = text.rfind('\n', at == 0 ? 0 : at - 1);
    size_t start = line == std::string::npos || at == 0 ? 0 : line + 1;
    size_t indent = 0;
    while (start + indent < text.size() && text[start + indent] == ' ')
        ++indent;
    return indent;
}

// The last byte before at that is not white space, or npos.
size_t LastBefore(const std::string& text, size_t at)
{
    while (at > 0) {
        --at;
        if (text[at] != ' ' && text[at] != '\t' && text[at] != '\n' && text[at] != '\r')
            return at;
    }
    return std::string::npos;
}

// The expect as written, its keys in the file's order, each given the value
// observed; keys observed that it lacks after them.
OrderedJson Merged(const OrderedJson& written, const ObservedExpect& observed)
{
    OrderedJson merged = OrderedJson::object();
    for (auto item = written.begin(); item != written.end(); ++item)
        merged[item.key()] = item.value();
    for (const auto& [key, value] : observed.values)
        merged[key] = value;
    return merged;
}

struct Edit {
    size_t      begin, end;  // the bytes replaced
    std::string text;
};

}  // namespace

std::string AcceptedScenario(const std::string& text, const std::vector<ObservedExpect>& observed, size_t* written)
{
    const OrderedJson document = OrderedJson::parse(text);
    if (!document.is_object() || !document.contains("steps") || !document["steps"].is_array())
        throw std::runtime_error("not a scenario with steps");
    const std::map<std::string, Span> spans = Spans(text, Wanted).All();
    std::vector<Edit> edits;
    size_t expects = 0;  // written anew
    bool anyExpect = document.contains("expectAtEnd");
    for (const OrderedJson& step : document["steps"])
        anyExpect = anyExpect || (step.is_object() && step.contains("expect"));

    for (const ObservedExpect& expect : observed) {
        const auto span = spans.find(expect.where);
        const bool atEnd = expect.where == "/expectAtEnd";
        if (expect.values.empty())
            continue;
        if (span == spans.end()) {
            // The end's checks with no expectAtEnd in the file: one is added
            // when the run needs it to hold (problems, leaks).
            if (!atEnd)
                continue;
            const Span root = spans.at("");
            const size_t last = LastBefore(text, root.end - 1);
            const size_t indent = IndentAt(text, spans.at("/steps").begin);
            edits.push_back({last + 1, last + 1,
                             ",\n" + std::string(indent, ' ') + "\"expectAtEnd\": " +
                                 ReadableJsonAt(Merged(OrderedJson::object(), expect), indent)});
            continue;
        }
        const OrderedJson& written = atEnd ? document["expectAtEnd"]
                                           : document.at(OrderedJson::json_pointer(expect.where));
        if (!written.is_object())
            throw std::runtime_error(expect.where + " is not an object");
        if (written.empty()) {
            edits.push_back({span->second.begin, span->second.end,
                             ReadableJsonAt(Merged(written, expect), IndentAt(text, span->second.begin))});
            ++expects;
            continue;
        }
        // Each key's value replaced where it differs; keys it lacks after its last.
        std::string added;
        const size_t indent = IndentAt(text, span->second.begin) + 2;
        bool changed = false;
        for (const auto& [key, value] : expect.values) {
            const auto keySpan = spans.find(expect.where + "/" + key);
            if (written.contains(key) && keySpan != spans.end()) {
                if (written[key] == value)
                    continue;
                edits.push_back({keySpan->second.begin, keySpan->second.end,
                                 ReadableJsonAt(value, IndentAt(text, keySpan->second.begin))});
            } else {
                added += ",\n" + std::string(indent, ' ') + OrderedJson(key).dump() + ": " + ReadableJsonAt(value, indent);
            }
            changed = true;
        }
        if (!added.empty()) {
            const size_t last = LastBefore(text, span->second.end - 1);
            edits.push_back({last + 1, last + 1, added});
        }
        expects += changed ? 1 : 0;
    }

    // A file with no expect at all gets one after its last step.
    if (!anyExpect) {
        const ObservedExpect* added = nullptr;
        for (const ObservedExpect& expect : observed)
            if (expect.where == "/steps/" + std::to_string(document["steps"].size()) + "/expect")
                added = &expect;
        if (added != nullptr) {
            const Span steps = spans.at("/steps");
            const size_t last = LastBefore(text, steps.end - 1);
            const bool empty = text[last] == '[';
            const size_t indent = empty ? IndentAt(text, steps.begin) + 2
                                        : IndentAt(text, spans.at("/steps/" + std::to_string(document["steps"].size() - 1)).begin);
            ++expects;
            edits.push_back({last + 1, last + 1,
                             std::string(empty ? "" : ",") + "\n" + std::string(indent, ' ') + "{\"expect\": " +
                                 ReadableJsonAt(Merged(OrderedJson::object(), *added), indent) + "}" +
                                 (empty ? "\n" + std::string(indent - 2, ' ') : "")});
        }
    }

    if (written != nullptr)
        *written = expects;
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    // What is written anew ends its lines as the file does.
    const bool crlf = text.find("\r\n") != std::string::npos;
    std::string accepted = text;
    for (const Edit& edit : edits) {
        std::string inserted = edit.text;
        if (crlf)
            for (size_t at = inserted.find('\n'); at != std::string::npos; at = inserted.find('\n', at + 2))
                inserted.replace(at, 1, "\r\n");
        accepted.replace(edit.begin, edit.end - edit.begin, inserted);
    }
    return accepted;
}

}  // namespace host
