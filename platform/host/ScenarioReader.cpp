// Reading and validating scenario files: the file's top level, the plan and
// the host's faults here; each step by its kind's reader (steps/), each
// expectation by its check's reader (checks/). Every check names the place
// it failed as a JSON pointer; nothing of a scenario is used before all of it
// has been read.
#include "Scenario.h"

#include "ErrorCodes.h"
#include "Faults.h"
#include "HostSession.h"
#include "HostTable.h"
#include "OutOfMemory.h"
#include "ScenarioJson.h"
#include "Text.h"
#include "checks/Checks.h"
#include "dxf/DxfScenario.h"
#include "steps/Steps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_set>
#include <sstream>

namespace host {

namespace {

using json = Json;

// ---- JSON with duplicate keys and deep nesting refused ------------------------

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
    json root;

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool value) override { return Scalar(value); }
    bool number_integer(number_integer_t value) override { return Scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return Scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return Scalar(value); }
    bool string(string_t& value) override { return Scalar(std::move(value)); }
    bool binary(binary_t& value) override { return Scalar(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return Open(json::object(), false); }
    bool start_array(std::size_t) override { return Open(json::array(), true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& key) override
    {
        Frame& frame = frames.back();
        frame.key = key;
        if (!frame.keys.insert(key).second)
            throw ScenarioError(Pointer(), "duplicate key " + QuotedExcerpt(key));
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
    struct Frame {
        bool                            array;
        size_t                          index;
        std::string                     key;
        std::unordered_set<std::string> keys;
    };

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

    bool Scalar(json&& value)
    {
        Place(std::move(value));
        NextInArray();
        return true;
    }

    bool Open(json&& value, bool array)
    {
        CheckNesting();
        stack.push_back(Place(std::move(value)));
        frames.push_back({array, 0, "", {}});
        return true;
    }

    bool Close()
    {
        stack.pop_back();
        frames.pop_back();
        NextInArray();
        return true;
    }

    void CheckNesting() const
    {
        if (frames.size() >= MaxNesting)
            throw ScenarioError(Pointer(), "nested more than " + std::to_string(MaxNesting) +
                                               " levels deep (objects and arrays)");
    }

    void NextInArray()
    {
        if (!frames.empty() && frames.back().array)
            ++frames.back().index;
    }

    std::string Pointer() const
    {
        std::string pointer;
        for (const Frame& frame : frames)
            pointer = frame.array ? At(pointer, frame.index) : At(pointer, frame.key);
        return pointer;
    }

    std::vector<json*> stack;  // the objects and arrays being read, innermost last
    std::vector<Frame> frames;
    json*              member = nullptr;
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

json ParseJson(const std::string& text)
{
    try {
        ScenarioDocument document;
        json::sax_parse(text, &document);
        return std::move(document.root);
    } catch (const json::parse_error& error) {
        // error.byte is the position (from 1) of the byte the parser stopped at.
        size_t stop = error.byte > 0 ? std::min<size_t>(error.byte - 1, text.size()) : 0;
        std::string what = error.what();
        size_t after = what.find("column ");
        after = after == std::string::npos ? std::string::npos : what.find(": ", after);
        what = after == std::string::npos ? what : what.substr(after + 2);
        throw ScenarioError(LineColumn(text, stop), "invalid JSON: " + ShortLastRead(what));
    } catch (const json::out_of_range&) {
        // A number too large for a 64-bit float: the parser names the text of
        // the number, not its place.
        const size_t at = FirstOverflowingNumber(text);
        throw ScenarioError(LineColumn(text, at == std::string::npos ? 0 : at),
                            "invalid JSON: a number too large for a 64-bit float");
    }
}

// ---- the scenario's parts -------------------------------------------------

class Reader {
public:
    Reader(Scenario& scenario, std::string folder)
        : scenario(scenario), folder(std::move(folder)), context{scenario, false, &planIds} {}

    // Reads root, and lets go of each large part of it once read, so that
    // the document and the scenario made of it are not both held whole.
    void Read(json& root)
    {
        CheckObject(root, "", {"description", "host", "plan", "selection", "steps", "expectAtEnd"});
        if (root.contains("description"))
            scenario.description = String(root["description"], "/description");
        ReadPlan(Required(root, "", "plan"), "/plan");
        root["plan"] = nullptr;
        if (root.contains("host"))
            ReadHost(root["host"], "/host");
        if (root.contains("selection")) {
            scenario.selection = ChosenElements(context, root["selection"], "/selection");
            root["selection"] = nullptr;
        }
        Array(Required(root, "", "steps"), "/steps");
        json& steps = root["steps"];
        for (size_t i = 0; i < steps.size(); ++i) {
            scenario.steps.push_back(ReadStep(steps[i], At("/steps", i), (int)i + 1));
            steps[i] = nullptr;
        }
        if (root.contains("expectAtEnd"))
            scenario.expectAtEnd =
                ReadExpectations(root["expectAtEnd"], ReadContext{scenario, true, &planIds}, "/expectAtEnd");
    }

private:
    void ReadPlan(const json& plan, const std::string& where)
    {
        if (plan.is_object())  // {"dxf": "floor.dxf"}: a drawing's plan
            return ReadDrawingPlan(scenario, planIds, plan, where, folder);
        Array(plan, where);
        scenario.plan.reserve(plan.size());
        planIds.reserve(plan.size());
        for (size_t i = 0; i < plan.size(); ++i) {
            Element element = ReadElement(plan[i], At(where, i), i);
            auto [previous, added] = planIds.emplace(element.id, i);
            if (!added)
                Fail(At(At(where, i), "id"), "duplicate element id " + QuotedExcerpt(element.id) + " (also at " +
                                                 At(where, previous->second) + ")");
            element.index = (Int32)i + 1;
            scenario.plan.push_back(std::move(element));
        }
    }

    Element ReadElement(const json& object, const std::string& where, size_t position)
    {
        CheckObject(object, where,
                    {"id", "type", "text", "unterminated", "labelKind", "testField", "box", "editable"});
        Element element;
        element.id = String(Required(object, where, "id"), At(where, "id"));
        if (element.id.empty())
            Fail(At(where, "id"), "must not be empty");
        const std::string typeName = String(Required(object, where, "type"), At(where, "type"));
        std::optional<Int32> typeID = ElementTypeNamed(typeName);
        if (!typeID) {
            std::string list;
            for (const ElementTypeEntry& known : ElementTypeNames())
                list += (list.empty() ? "" : ", ") + std::string(known.name);
            Fail(At(where, "type"), "unknown element type " + QuotedExcerpt(typeName) + " (known: " + list + ")");
        }
        element.typeID = *typeID;
        const bool hasText = TypeHasText(element.typeID);
        const bool isLabel = element.typeID == API_LabelID;

        for (const char* key : {"text", "unterminated"})
            if (object.contains(key) && !hasText)
                Fail(At(where, key), "only texts and labels have a text");
        for (const char* key : {"labelKind", "testField"})
            if (object.contains(key) && !isLabel)
                Fail(At(where, key), "only labels have a " + std::string(key));

        if (object.contains("text") && !object["text"].is_null())
            element.text = String(object["text"], At(where, "text"));
        if (object.contains("unterminated")) {
            element.unterminated = Bool(object["unterminated"], At(where, "unterminated"));
            if (element.unterminated && !element.text)
                Fail(At(where, "unterminated"), "an element without a text cannot have it unterminated");
        }
        element.labelKind = API_LabelKind_Text;
        if (object.contains("labelKind")) {
            const std::string kind = String(object["labelKind"], At(where, "labelKind"));
            if (kind.size() != 4)
                Fail(At(where, "labelKind"), "must be 4 characters like \"TEXT\", not " + std::to_string(kind.size()));
            element.labelKind = (Int32)(((UInt32)(UInt8)kind[0] << 24) | ((UInt32)(UInt8)kind[1] << 16) |
                                        ((UInt32)(UInt8)kind[2] << 8) | (UInt32)(UInt8)kind[3]);
        }
        if (object.contains("testField"))
            element.testField = (Int32)Integer(object["testField"], At(where, "testField"), INT32_MIN, INT32_MAX);
        if (object.contains("box")) {
            element.box = ReadBox(object["box"], At(where, "box"));
        } else {
            // Without a box, elements stand in a row in plan order.
            const double x = 120.0 * (double)position;
            element.box = {x, 0, x + 100, 40};
        }
        if (object.contains("editable"))
            element.editable = Bool(object["editable"], At(where, "editable"));
        return element;
    }

    void ReadHost(const json& object, const std::string& where)
    {
        CheckObject(object, where, {"environmentCode", "faults"});
        if (object.contains("environmentCode"))
            scenario.environmentCode =
                (Int32)Integer(object["environmentCode"], At(where, "environmentCode"), INT32_MIN, INT32_MAX);
        if (object.contains("faults")) {
            const json& faults = Array(object["faults"], At(where, "faults"));
            std::string allocationFault;  // where the allocation fault was given
            for (size_t i = 0; i < faults.size(); ++i) {
                const std::string at = At(At(where, "faults"), i);
                scenario.faults.push_back(ReadFault(faults[i], at));
                if (scenario.faults.back().entry != AllocateHandleFault)
                    continue;
                if (!allocationFault.empty())
                    Fail(At(at, "allocate"), "AllocateHandle already fails by the fault at " + allocationFault);
                allocationFault = at;
            }
        }
    }

    // {"allocate": "fail"} or {"allocate": "fail", "call": n}: GSRoot's
    // AllocateHandle answers null, every time or only at its n-th call.
    HostFault ReadAllocationFault(const json& object, const std::string& where)
    {
        CheckObject(object, where, {"allocate", "call"});
        if (String(object["allocate"], At(where, "allocate")) != "fail")
            Fail(At(where, "allocate"), "must be \"fail\" (AllocateHandle answers null)");
        HostFault fault;
        fault.entry = AllocateHandleFault;
        if (object.contains("call"))
            fault.call = (int)Integer(object["call"], At(where, "call"), 1, INT32_MAX);
        return fault;
    }

    HostFault ReadFault(const json& object, const std::string& where)
    {
        if (object.is_object() && object.contains("allocate"))
            return ReadAllocationFault(object, where);
        CheckObject(object, where, {"entry", "null", "answer", "elements", "call"});
        HostFault fault;
        fault.entry = (int)Integer(Required(object, where, "entry"), At(where, "entry"), 0, API_HostTableSize - 1);
        if (object.contains("null")) {
            if (!Bool(object["null"], At(where, "null")))
                Fail(At(where, "null"), "must be true (leave the fault out to keep the entry)");
            for (const char* key : {"answer", "elements", "call"})
                if (object.contains(key))
                    Fail(At(where, key), "a nulled entry is never called");
            fault.null = true;
            return fault;
        }
        if (!object.contains("answer"))
            Fail(where, "a fault needs \"answer\" (an error code) or \"null\": true");
        if (!IsImplementedEntry(fault.entry))
            Fail(At(where, "entry"), "entry " + std::to_string(fault.entry) +
                                         " is not implemented by the host; it can only be nulled");
        fault.answer = ErrorCode(object["answer"], At(where, "answer"));
        if (fault.answer == NoError)
            Fail(At(where, "answer"), "must be an error code, not NoError");
        if (object.contains("elements")) {
            if (!Faults::EntryKnowsElement(fault.entry))
                Fail(At(where, "elements"), "calls of entry " + std::to_string(fault.entry) +
                                                " are not about one element; only 70, 143, 144, 152 and 156 are");
            fault.elements = ElementIds(context, object["elements"], At(where, "elements"), true);
            if (fault.elements.empty())
                Fail(At(where, "elements"), "must name at least one element");
        }
        if (object.contains("call"))
            fault.call = (int)Integer(object["call"], At(where, "call"), 1, INT32_MAX);
        return fault;
    }

    Step ReadStep(const Json& object, const std::string& where, int number)
    {
        std::vector<std::string> keys;
        for (const StepKind& kind : StepKinds())
            keys.push_back(kind.key);
        CheckObject(object, where, keys);
        if (object.size() != 1) {
            std::string list;
            for (const std::string& key : keys)
                list += (list.empty() ? "\"" : ", \"") + key + "\"";
            Fail(where, "a step has exactly one of " + list);
        }
        const StepKind& kind = *FindStepKind(object.begin().key());
        Step step;
        step.where = where;
        step.number = number;
        step.kind = kind.key;
        step.value = kind.read(object.begin().value(), context, At(where, kind.key));
        return step;
    }

    Scenario&   scenario;
    std::string folder;   // where the files the scenario names are
    PlanIds     planIds;  // filled by ReadPlan, before anything that names elements is read
    ReadContext context;
};

}  // namespace

Scenario ParseScenario(const std::string& text, const std::string& name, const std::string& folder)
{
    Scenario scenario;
    scenario.name = name;
    json root = ParseJson(text);
    Reader(scenario, folder).Read(root);
    return scenario;
}

Scenario LoadScenarioFile(const std::string& path, std::string* textOut)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (IsDrawingFile(path))
        return DrawingScenario(path, textOut);
    if (fs::is_directory(fs::u8path(path), error))
        throw std::runtime_error(path + ": is a folder, not a scenario file");
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    // Read whole into one string of the file's size, without a second copy.
    std::string text;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size > 0) {
        CheckFitsInText((uintmax_t)size, path, "reading the scenario");
        text.resize((size_t)size);
        file.read(&text[0], size);
        text.resize((size_t)file.gcount());
    } else if (size < 0) {  // not a file one can seek in (a pipe): read as it comes
        file.clear();
        std::ostringstream piped;
        piped << file.rdbuf();
        text = piped.str();
    }
    if (textOut != nullptr)
        *textOut = text;
    try {
        Scenario scenario;
        scenario.name = fs::u8path(path).stem().u8string();
        json root = ParseJson(text);
        std::string().swap(text);  // the file's bytes are not needed once parsed
        Reader(scenario, fs::u8path(path).parent_path().u8string()).Read(root);
        return scenario;
    } catch (const ScenarioError& bad) {
        throw std::runtime_error(path + ": " + bad.where + ": " + bad.what());
    }
}

}  // namespace host
