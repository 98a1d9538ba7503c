#include "scenario/ScenarioDocument.h"

#include "scenario/JsonSyntaxHint.h"
#include "scenario/StrictJson.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace host {

namespace {

using json = Json;

// No scenario needs more than a handful of levels; a file nested deeper is
// refused before the parser builds it, so that its depth cannot run the
// host out of memory.
constexpr size_t MaxNesting = 64;

// Builds the document from the parser's events, as nlohmann/json's own DOM
// parser does, and follows it so that a duplicate key can be named by its
// pointer (nlohmann/json keeps the last of them silently), and so that
// nesting beyond MaxNesting stops the parse where it starts. (The library's
// parse with a callback would do the same checks, but it walks every value's
// siblings again as each object ends, which makes a long array of objects
// cost the square of its length.)
class ScenarioDocument : public json::json_sax_t {
public:
    explicit ScenarioDocument(DocumentParts* parts) : parts(parts) {}

    json root;

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool value) override { return Scalar(value); }
    bool number_integer(number_integer_t value) override { return Scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return Scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return Scalar(value); }
    bool string(string_t& value) override { return Scalar(std::move(value)); }
    bool binary(binary_t& value) override { return Scalar(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& key) override
    {
        Frame& frame = Innermost();
        frame.key = key;
        if (!frame.AddKey(key))
            throw ScenarioError(Pointer(), "duplicate key " + QuotedExcerpt(key));
        if (taping)
            tape.Key(key);
        else if (!InTakenObject())  // a taken object's member is placed once not taken
            member = &(*stack.back())[key];
        return true;
    }

    // The library's own error, thrown again as the type its parse throws.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        if (const auto* parse = dynamic_cast<const json::parse_error*>(&error))
            throw *parse;
        if (const auto* range = dynamic_cast<const json::out_of_range*>(&error))
            throw *range;
        throw std::runtime_error(error.what());
    }

private:
    // The arrays whose elements are handed to the parts.
    enum class Streamed { No, Plan, Steps };
    // An object or array being read. Frames are kept for reuse as the
    // document goes deeper and back, so that reading an element of a long
    // list allocates nothing for its keys.
    struct Frame {
        bool                            array = false;
        size_t                          index = 0;
        std::string                     key;
        Streamed                        streamed = Streamed::No;

        void Reset(bool isArray, Streamed kind)
        {
            array = isArray;
            index = 0;
            key.clear();
            streamed = kind;
            few.clear();
            many.clear();
        }
        // False when the object has the key already. A few keys are looked
        // for one by one; beyond them, in a set.
        bool AddKey(const std::string& name)
        {
            if (!many.empty())
                return many.insert(name).second;
            if (std::find(few.begin(), few.end(), name) != few.end())
                return false;
            if (few.size() < FewKeys) {
                few.push_back(name);
                return true;
            }
            many.insert(few.begin(), few.end());
            few.clear();
            return many.insert(name).second;
        }

    private:
        static constexpr size_t         FewKeys = 16;
        std::vector<std::string>        few;
        std::unordered_set<std::string> many;
    };

    Frame& Innermost() { return frames[depth - 1]; }
    // The next value is an element of the plan's array.
    bool AtPlanElement() const { return depth == 2 && frames[1].streamed == Streamed::Plan; }
    // The next value is a member's of an object whose members are offered.
    bool InTakenObject() const { return membersDepth != 0 && depth == membersDepth; }
    // An object opened now would be a member's value in an object of a step
    // (/steps/i/kind/key) or in an object at the top level (/part/key).
    bool AtMembersPlace() const
    {
        if (parts == nullptr || membersDepth != 0 || taping || frames.empty() || frames[0].array)
            return false;
        if (depth == 2)
            return !frames[1].array;
        return depth == 4 && frames[1].streamed == Streamed::Steps && !frames[2].array && !frames[3].array;
    }

    // A member of the taken object, taped, given to the parts; kept in the
    // document when they do not take it.
    void OfferMember()
    {
        const std::string& key = Innermost().key;
        if (parts->TakeMember(key, tape))
            return;
        member = &(*stack.back())[key];
        *member = tape.Value();
    }

    // Where the next value goes: the root, the end of the array being read,
    // or the member whose key came last.
    json* Place(json&& value)
    {
        if (stack.empty()) {
            root = std::move(value);
            return &root;
        }
        if (stack.back()->is_array()) {
            stack.back()->get_ref<json::array_t&>().push_back(std::move(value));
            return &stack.back()->get_ref<json::array_t&>().back();
        }
        *member = std::move(value);
        return member;
    }

    template <typename Value>
    bool Scalar(Value&& value)
    {
        if (AtPlanElement()) {
            tape.Clear();
            Record(value);
            parts->PlanElement(tape, frames[1].index);
        } else if (taping) {
            Record(value);
        } else if (InTakenObject()) {
            tape.Clear();
            Record(value);
            OfferMember();
        } else {
            Place(json(std::forward<Value>(value)));
            HandOver();
        }
        NextInArray();
        return true;
    }

    void Record(std::nullptr_t) { tape.Null(); }
    void Record(bool value) { tape.Boolean(value); }
    void Record(number_integer_t value) { tape.Integer(value); }
    void Record(number_unsigned_t value) { tape.Unsigned(value); }
    void Record(number_float_t value) { tape.Float(value); }
    void Record(const string_t& value) { tape.String(value); }
    void Record(const json&) { tape.Null(); }  // binary: never in a text

    bool Open(bool array)
    {
        CheckNesting();
        Streamed streamed = Streamed::No;
        if (parts != nullptr && array && depth == 1 && !frames[0].array) {
            if (frames[0].key == "plan")
                streamed = Streamed::Plan;
            else if (frames[0].key == "steps")
                streamed = Streamed::Steps;
        }
        if (AtPlanElement() || InTakenObject()) {
            // A plan element, or a taken object's member, is kept as its
            // events, read when it ends.
            taping = true;
            tape.Clear();
        }
        const bool takesMembers = !array && AtMembersPlace() && parts->TakesMembers(Pointer());
        if (taping)
            tape.Begin(array);
        else
            stack.push_back(Place(array ? json::array() : json::object()));
        if (depth == frames.size())
            frames.emplace_back();
        frames[depth++].Reset(array, streamed);
        if (takesMembers)
            membersDepth = depth;
        if (streamed == Streamed::Plan)
            parts->PlanArray();
        return true;
    }

    bool Close()
    {
        const Frame& closing = Innermost();
        const Streamed ended = closing.streamed;
        const bool array = closing.array;
        --depth;
        if (taping) {
            tape.End(array);
            if (AtPlanElement()) {
                taping = false;
                parts->PlanElement(tape, frames[1].index);
            } else if (InTakenObject()) {
                taping = false;
                OfferMember();
            }
            NextInArray();
            return true;
        }
        stack.pop_back();
        if (depth + 1 == membersDepth)
            membersDepth = 0;
        if (ended == Streamed::Plan)
            parts->PlanEnd();
        HandOver();
        NextInArray();
        return true;
    }

    // A step just completed goes to the parts, and out of the document when
    // they take it.
    void HandOver()
    {
        if (depth != 2 || frames[1].streamed != Streamed::Steps)
            return;
        json::array_t& array = stack.back()->get_ref<json::array_t&>();
        if (parts->TakeStep(array.back(), frames[1].index))
            array.pop_back();
    }

    void CheckNesting() const
    {
        if (depth >= MaxNesting)
            throw ScenarioError(Pointer(), "nested more than " + std::to_string(MaxNesting) +
                                               " levels deep (objects and arrays)");
    }

    void NextInArray()
    {
        if (depth > 0 && Innermost().array)
            ++Innermost().index;
    }

    std::string Pointer() const
    {
        std::string pointer;
        for (size_t i = 0; i < depth; ++i)
            pointer = frames[i].array ? At(pointer, frames[i].index) : At(pointer, frames[i].key);
        return pointer;
    }

    std::vector<json*> stack;   // the objects and arrays being built, innermost last
    std::vector<Frame> frames;  // the objects and arrays being read: the first depth of them
    size_t             depth = 0;
    json*              member = nullptr;
    DocumentParts*     parts;
    bool               taping = false;  // reading a plan element or a taken member into the tape
    size_t             membersDepth = 0;  // the depth of the object whose members are offered; 0: none
    JsonTape           tape;
};

// "line:column" of the byte at offset (from 0).
std::string LineColumn(const std::string& text, size_t offset)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The offset of the first number outside strings that is too large for a
// 64-bit float (the parser says which text, not where); npos when none is.
size_t FirstOverflowingNumber(const std::string& text)
{
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr)
                ++end;
            if (!std::isfinite(std::strtod(text.substr(i, end - i).c_str(), nullptr)))
                return i;
            i = end - 1;
        }
    }
    return std::string::npos;
}

// The parser's message with the token it stopped in ("...; last read:
// '<token>'; expected ...") cut to its start when long: an unterminated
// string runs to the end of the file.
std::string ShortLastRead(const std::string& what)
{
    const std::string lead = "last read: '";
    const size_t start = what.find(lead);
    if (start == std::string::npos)
        return what;
    const size_t from = start + lead.size();
    size_t end = what.find("'; expected ", from);
    if (end == std::string::npos)
        end = what.size() > from && what.back() == '\'' ? what.size() - 1 : what.size();
    const size_t length = end - from;
    if (length <= NameSize.whole)
        return what;
    return what.substr(0, from) + Escaped(what.substr(from, NameSize.shown)) + "...' (" + std::to_string(length) +
           " bytes)" + what.substr(std::min(what.size(), end + 1));
}

}  // namespace

Json ParseScenarioJson(const std::string& text, DocumentParts* parts)
{
    try {
        ScenarioDocument document(parts);
        json::sax_parse(text, &document);
        return std::move(document.root);
    } catch (const json::parse_error& error) {
        // error.byte is the position (from 1) of the byte the parser stopped at.
        size_t stop = error.byte > 0 ? std::min<size_t>(error.byte - 1, text.size()) : 0;
        std::string what = error.what();
        size_t after = what.find("column ");
        after = after == std::string::npos ? std::string::npos : what.find(": ", after);
        what = after == std::string::npos ? what : what.substr(after + 2);
        const std::string hint = JsonSyntaxHint(text, stop, what);
        throw ScenarioError(LineColumn(text, stop),
                            "invalid JSON: " + ShortLastRead(what) + (hint.empty() ? "" : " (" + hint + ")"));
    } catch (const json::out_of_range&) {
        // A number too large for a 64-bit float: the parser names the text of
        // the number, not its place.
        const size_t at = FirstOverflowingNumber(text);
        throw ScenarioError(LineColumn(text, at == std::string::npos ? 0 : at),
                            "invalid JSON: a number too large for a 64-bit float");
    }
}

Json ParseScenarioStream(std::istream& in, DocumentParts* parts, const std::function<std::string()>& text)
{
    // Parts that keep nothing: the text read again only for its refusal.
    class Dropped : public DocumentParts {
        void PlanElement(const JsonTape&, size_t) override {}
        bool TakeStep(Json&, size_t) override { return true; }
    };
    try {
        ScenarioDocument document(parts);
        json::sax_parse(in, &document);
        return std::move(document.root);
    } catch (const json::parse_error&) {
    } catch (const json::out_of_range&) {
    }
    Dropped dropped;
    ParseScenarioJson(text(), &dropped);
    throw ScenarioError("1:1", "invalid JSON: the file changed while it was read");
}

}  // namespace host
