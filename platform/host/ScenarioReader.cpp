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
#include "ScenarioJson.h"
#include "checks/Checks.h"
#include "steps/Steps.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace host {

namespace {

using json = Json;

// ---- JSON with duplicate keys refused -------------------------------------

// Follows the parser through the document so that a duplicate key can be
// named by its pointer (nlohmann/json keeps the last of them silently).
class DuplicateKeyCheck {
public:
    bool operator()(int, json::parse_event_t event, json& parsed)
    {
        switch (event) {
        case json::parse_event_t::object_start:
            frames.push_back({false, 0, "", {}});
            break;
        case json::parse_event_t::array_start:
            frames.push_back({true, 0, "", {}});
            break;
        case json::parse_event_t::key: {
            Frame& frame = frames.back();
            frame.key = parsed.get<std::string>();
            if (!frame.keys.insert(frame.key).second)
                throw ScenarioError(Pointer(), "duplicate key \"" + frame.key + "\"");
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            frames.pop_back();
            NextInArray();
            break;
        case json::parse_event_t::value:
            NextInArray();
            break;
        }
        return true;
    }

private:
    struct Frame {
        bool                  array;
        size_t                index;
        std::string           key;
        std::set<std::string> keys;
    };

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

    std::vector<Frame> frames;
};

json ParseJson(const std::string& text)
{
    try {
        return json::parse(text, DuplicateKeyCheck());
    } catch (const json::parse_error& error) {
        // error.byte is the position (from 1) of the byte the parser stopped at.
        size_t stop = error.byte > 0 ? std::min<size_t>(error.byte - 1, text.size()) : 0;
        size_t line = 1, column = 1;
        for (size_t i = 0; i < stop; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = error.what();
        size_t after = what.find("column ");
        after = after == std::string::npos ? std::string::npos : what.find(": ", after);
        what = after == std::string::npos ? what : what.substr(after + 2);
        throw ScenarioError(std::to_string(line) + ":" + std::to_string(column), "invalid JSON: " + what);
    }
}

// ---- the scenario's parts -------------------------------------------------

class Reader {
public:
    explicit Reader(Scenario& scenario) : scenario(scenario), context{scenario, false} {}

    void Read(const json& root)
    {
        CheckObject(root, "", {"description", "host", "plan", "selection", "steps", "expectAtEnd"});
        if (root.contains("description"))
            scenario.description = String(root["description"], "/description");
        ReadPlan(Required(root, "", "plan"), "/plan");
        if (root.contains("host"))
            ReadHost(root["host"], "/host");
        if (root.contains("selection"))
            scenario.selection = ElementIds(context, root["selection"], "/selection", true);
        const json& steps = Array(Required(root, "", "steps"), "/steps");
        for (size_t i = 0; i < steps.size(); ++i)
            scenario.steps.push_back(ReadStep(steps[i], At("/steps", i), (int)i + 1));
        if (root.contains("expectAtEnd"))
            scenario.expectAtEnd =
                ReadExpectations(root["expectAtEnd"], ReadContext{scenario, true}, "/expectAtEnd");
    }

private:
    void ReadPlan(const json& plan, const std::string& where)
    {
        Array(plan, where);
        std::map<std::string, std::string> seen;  // id -> where
        for (size_t i = 0; i < plan.size(); ++i) {
            Element element = ReadElement(plan[i], At(where, i), i);
            auto [previous, added] = seen.emplace(element.id, At(where, i));
            if (!added)
                Fail(At(At(where, i), "id"), "duplicate element id \"" + element.id + "\" (also at " +
                                                 previous->second + ")");
            element.index = (Int32)i + 1;
            scenario.plan.push_back(element);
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
            Fail(At(where, "type"), "unknown element type \"" + typeName + "\" (known: " + list + ")");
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
            for (size_t i = 0; i < faults.size(); ++i)
                scenario.faults.push_back(ReadFault(faults[i], At(At(where, "faults"), i)));
        }
    }

    FaultSpec ReadFault(const json& object, const std::string& where)
    {
        CheckObject(object, where, {"entry", "null", "answer", "elements", "call"});
        FaultSpec fault;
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
    ReadContext context;
};

}  // namespace

Scenario ParseScenario(const std::string& text, const std::string& name)
{
    Scenario scenario;
    scenario.name = name;
    Reader(scenario).Read(ParseJson(text));
    return scenario;
}

Scenario LoadScenarioFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(fs::u8path(path), error))
        throw std::runtime_error(path + ": is a folder, not a scenario file");
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    try {
        return ParseScenario(text.str(), fs::u8path(path).stem().u8string());
    } catch (const ScenarioError& bad) {
        throw std::runtime_error(path + ": " + bad.where + ": " + bad.what());
    }
}

}  // namespace host
