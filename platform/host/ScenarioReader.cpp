// Reading and validating scenario files. Every check names the place it
// failed as a JSON pointer; nothing of a scenario is used before all of it
// has been read.
#include "Scenario.h"

#include "ErrorCodes.h"
#include "Faults.h"
#include "HostSession.h"
#include "HostTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace host {

namespace {

using nlohmann::json;

// ---- JSON with duplicate keys refused -------------------------------------

std::string PointerToken(const std::string& key)
{
    std::string token;
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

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
            pointer += "/" + (frame.array ? std::to_string(frame.index) : PointerToken(frame.key));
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

// ---- checks of single values ----------------------------------------------

std::string TypeName(const json& value)
{
    switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a fractional number";
    default: return "a number";
    }
}

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw ScenarioError(where.empty() ? "/" : where, what);
}

std::string At(const std::string& where, const std::string& key)
{
    return where + "/" + PointerToken(key);
}

std::string At(const std::string& where, size_t index)
{
    return where + "/" + std::to_string(index);
}

void RequireType(const json& value, const std::string& where, bool ok, const std::string& wanted)
{
    if (!ok)
        Fail(where, "must be " + wanted + ", not " + TypeName(value));
}

// Checks that object is an object with no keys but the allowed ones.
void CheckObject(const json& object, const std::string& where, const std::vector<std::string>& allowed)
{
    RequireType(object, where, object.is_object(), "an object");
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const std::string& key : allowed)
            known = known || key == it.key();
        if (!known) {
            std::string list;
            for (const std::string& key : allowed)
                list += (list.empty() ? "" : ", ") + key;
            Fail(At(where, it.key()), "unknown key \"" + it.key() + "\" (known here: " + list + ")");
        }
    }
}

const json& Required(const json& object, const std::string& where, const std::string& key)
{
    if (!object.contains(key))
        Fail(where, "\"" + key + "\" is missing");
    return object.at(key);
}

std::string String(const json& value, const std::string& where)
{
    RequireType(value, where, value.is_string(), "a string");
    return value.get<std::string>();
}

bool Bool(const json& value, const std::string& where)
{
    RequireType(value, where, value.is_boolean(), "true or false");
    return value.get<bool>();
}

int64_t Integer(const json& value, const std::string& where, int64_t minimum, int64_t maximum)
{
    RequireType(value, where, value.is_number_integer(), "a whole number");
    if (value.is_number_unsigned() && value.get<uint64_t>() > (uint64_t)INT64_MAX)
        Fail(where, "is out of range");
    const int64_t number = value.get<int64_t>();
    if (number < minimum || number > maximum)
        Fail(where, std::to_string(number) + " is out of range " + std::to_string(minimum) + ".." +
                        std::to_string(maximum));
    return number;
}

double Number(const json& value, const std::string& where)
{
    RequireType(value, where, value.is_number(), "a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        Fail(where, "must be a finite number");
    return number;
}

const json& Array(const json& value, const std::string& where)
{
    RequireType(value, where, value.is_array(), "an array");
    return value;
}

// An error code by name ("APIERR_BADINDEX") or number; as signed 32 bits.
GSErr ErrorCode(const json& value, const std::string& where)
{
    if (value.is_string()) {
        std::optional<GSErr> code = ErrorCodeNamed(value.get<std::string>());
        if (!code)
            Fail(where, "unknown error name \"" + value.get<std::string>() + "\"");
        return *code;
    }
    if (value.is_number_integer())
        return (GSErr)(UInt32)(uint64_t)Integer(value, where, INT32_MIN, UINT32_MAX);
    Fail(where, "must be an error name like \"APIERR_BADINDEX\" or a number, not " + TypeName(value));
}

// ---- the scenario's parts -------------------------------------------------

class Reader {
public:
    explicit Reader(Scenario& scenario) : scenario(scenario) {}

    void Read(const json& root)
    {
        CheckObject(root, "", {"description", "host", "plan", "selection", "steps", "expectAtEnd"});
        if (root.contains("description"))
            scenario.description = String(root["description"], "/description");
        ReadPlan(Required(root, "", "plan"), "/plan");
        if (root.contains("host"))
            ReadHost(root["host"], "/host");
        if (root.contains("selection"))
            scenario.selection = ElementIds(root["selection"], "/selection", true);
        const json& steps = Array(Required(root, "", "steps"), "/steps");
        for (size_t i = 0; i < steps.size(); ++i)
            scenario.steps.push_back(ReadStep(steps[i], At("/steps", i)));
        if (root.contains("expectAtEnd"))
            scenario.expectAtEnd = ReadExpectations(root["expectAtEnd"], "/expectAtEnd", true);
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

    Box ReadBox(const json& box, const std::string& where)
    {
        Array(box, where);
        if (box.size() != 4)
            Fail(where, "must be [xMin, yMin, xMax, yMax], not " + std::to_string(box.size()) + " numbers");
        Box read{Number(box[0], At(where, 0)), Number(box[1], At(where, 1)), Number(box[2], At(where, 2)),
                 Number(box[3], At(where, 3))};
        if (read.xMin > read.xMax)
            Fail(where, "xMin is greater than xMax");
        if (read.yMin > read.yMax)
            Fail(where, "yMin is greater than yMax");
        return read;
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
                                                " are not about one element; only 143, 144 and 152 are");
            fault.elements = ElementIds(object["elements"], At(where, "elements"), true);
            if (fault.elements.empty())
                Fail(At(where, "elements"), "must name at least one element");
        }
        if (object.contains("call"))
            fault.call = (int)Integer(object["call"], At(where, "call"), 1, INT32_MAX);
        return fault;
    }

    std::string KnownId(const json& value, const std::string& where)
    {
        const std::string id = String(value, where);
        for (const Element& element : scenario.plan)
            if (element.id == id)
                return id;
        Fail(where, "no element \"" + id + "\" in the plan");
    }

    std::vector<std::string> ElementIds(const json& list, const std::string& where, bool unique)
    {
        Array(list, where);
        std::vector<std::string> ids;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string id = KnownId(list[i], At(where, i));
            if (unique && std::find(ids.begin(), ids.end(), id) != ids.end())
                Fail(At(where, i), "\"" + id + "\" is listed twice");
            ids.push_back(id);
        }
        return ids;
    }

    Step ReadStep(const json& object, const std::string& where)
    {
        CheckObject(object, where, {"menu", "select", "expect"});
        if (object.size() != 1)
            Fail(where, "a step has exactly one of \"menu\", \"select\", \"expect\"");
        Step step;
        step.where = where;
        if (object.contains("menu")) {
            step.kind = Step::Kind::Menu;
            step.pick = ReadPick(object["menu"], At(where, "menu"));
        } else if (object.contains("select")) {
            step.kind = Step::Kind::Select;
            step.select = ElementIds(object["select"], At(where, "select"), true);
        } else {
            step.kind = Step::Kind::Expect;
            step.expect = ReadExpectations(object["expect"], At(where, "expect"), false);
        }
        return step;
    }

    MenuPick ReadPick(const json& value, const std::string& where)
    {
        MenuPick pick;
        if (value.is_string()) {
            pick.kind = MenuPick::Kind::ItemText;
            pick.text = value.get<std::string>();
            if (pick.text.empty())
                Fail(where, "the item text must not be empty");
            if (pick.text == "-")
                Fail(where, "a separator cannot be picked by its text");
        } else if (value.is_number()) {
            pick.kind = MenuPick::Kind::ItemNumber;
            pick.item = (Int32)Integer(value, where, INT32_MIN, INT32_MAX);
        } else if (value.is_object()) {
            CheckObject(value, where, {"menuId", "item"});
            pick.kind = MenuPick::Kind::Raw;
            pick.menuId = (Int16)Integer(Required(value, where, "menuId"), At(where, "menuId"), INT16_MIN, INT16_MAX);
            pick.item = (Int32)Integer(Required(value, where, "item"), At(where, "item"), INT32_MIN, INT32_MAX);
        } else {
            Fail(where, "must be an item text, an item number or {\"menuId\": ..., \"item\": ...}, not " +
                            TypeName(value));
        }
        return pick;
    }

    Expectations ReadExpectations(const json& object, const std::string& where, bool atEnd)
    {
        std::vector<std::string> keys = {"trace", "calls", "problems", "texts", "undo", "opened", "menu", "addOn",
                                         "lifecycle"};
        keys.push_back(atEnd ? "leaks" : "liveHandles");
        CheckObject(object, where, keys);
        Expectations expect;
        expect.where = where;
        if (object.contains("trace"))
            expect.trace = ReadTrace(object["trace"], At(where, "trace"));
        if (object.contains("calls"))
            expect.calls = ReadCalls(object["calls"], At(where, "calls"));
        if (object.contains("problems"))
            expect.problems = ReadProblems(object["problems"], At(where, "problems"));
        if (object.contains("texts"))
            expect.texts = ReadTexts(object["texts"], At(where, "texts"));
        if (object.contains("undo"))
            expect.undo = ReadUndo(object["undo"], At(where, "undo"));
        if (object.contains("opened"))
            expect.opened = ReadOpened(object["opened"], At(where, "opened"));
        if (object.contains("menu"))
            expect.menu = ReadMenu(object["menu"], At(where, "menu"));
        if (object.contains("addOn"))
            expect.addOn = ReadAddOn(object["addOn"], At(where, "addOn"));
        if (object.contains("lifecycle"))
            expect.lifecycle = ReadLifecycle(object["lifecycle"], At(where, "lifecycle"), atEnd);
        if (object.contains("liveHandles"))
            expect.liveHandles = (int)Integer(object["liveHandles"], At(where, "liveHandles"), 0, INT32_MAX);
        if (object.contains("leaks"))
            expect.leaks = (int)Integer(object["leaks"], At(where, "leaks"), 0, INT32_MAX);
        return expect;
    }

    std::vector<OpenExpectation> ReadOpened(const json& value, const std::string& where)
    {
        RequireType(value, where, value.is_array(), "an array of {\"verb\": ..., \"file\": ...}");
        std::vector<OpenExpectation> opened;
        for (size_t i = 0; i < value.size(); ++i) {
            const std::string at = At(where, i);
            const json& item = value[i];
            CheckObject(item, at, {"verb", "file", "launched"});
            OpenExpectation open;
            open.file = String(Required(item, at, "file"), At(at, "file"));
            if (item.contains("verb")) {
                const json& verb = item["verb"];
                if (verb.is_null())
                    open.verb = std::optional<std::string>();
                else
                    open.verb = std::optional<std::string>(String(verb, At(at, "verb")));
            }
            if (item.contains("launched"))
                open.launched = Bool(item["launched"], At(at, "launched"));
            opened.push_back(open);
        }
        return opened;
    }

    std::string ReadTrace(const json& value, const std::string& where)
    {
        if (value.is_string())
            return value.get<std::string>();
        RequireType(value, where, value.is_array(), "a string (exact bytes) or an array of lines");
        std::string trace;
        for (size_t i = 0; i < value.size(); ++i)
            trace += String(value[i], At(where, i)) + "\n";
        return trace;
    }

    std::map<int, int> ReadCalls(const json& object, const std::string& where)
    {
        RequireType(object, where, object.is_object(), "an object of entry numbers and call counts");
        std::map<int, int> calls;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            const bool digits = !key.empty() && key.size() <= 3 &&
                                key.find_first_not_of("0123456789") == std::string::npos &&
                                (key.size() == 1 || key[0] != '0');
            if (!digits || std::stoi(key) >= API_HostTableSize)
                Fail(At(where, key), "\"" + key + "\" is not an entry number 0..390");
            calls[std::stoi(key)] = (int)Integer(it.value(), At(where, key), 0, INT32_MAX);
        }
        return calls;
    }

    std::vector<ProblemPattern> ReadProblems(const json& list, const std::string& where)
    {
        Array(list, where);
        std::vector<ProblemPattern> problems;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = At(where, i);
            if (list[i].is_string()) {
                problems.push_back({list[i].get<std::string>(), false});
            } else if (list[i].is_object()) {
                CheckObject(list[i], at, {"contains"});
                problems.push_back({String(Required(list[i], at, "contains"), At(at, "contains")), true});
            } else {
                Fail(at, "must be a problem's text or {\"contains\": part of it}, not " + TypeName(list[i]));
            }
        }
        return problems;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> ReadTexts(const json& object,
                                                                              const std::string& where)
    {
        RequireType(object, where, object.is_object(), "an object of element ids and texts");
        std::vector<std::pair<std::string, std::optional<std::string>>> texts;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string at = At(where, it.key());
            const std::string id = KnownId(it.key(), at);
            for (const Element& element : scenario.plan)
                if (element.id == id && !TypeHasText(element.typeID))
                    Fail(at, "\"" + id + "\" is a " + ElementTypeName(element.typeID) + "; only texts and labels have a text");
            if (it.value().is_null())
                texts.emplace_back(id, std::nullopt);
            else
                texts.emplace_back(id, String(it.value(), at));
        }
        return texts;
    }

    std::vector<UndoExpectation> ReadUndo(const json& list, const std::string& where)
    {
        Array(list, where);
        std::vector<UndoExpectation> undo;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = At(where, i);
            if (list[i].is_string()) {
                undo.push_back({list[i].get<std::string>(), std::nullopt});
            } else if (list[i].is_object()) {
                CheckObject(list[i], at, {"title", "changes"});
                UndoExpectation change{String(Required(list[i], at, "title"), At(at, "title")), std::nullopt};
                if (list[i].contains("changes"))
                    change.changes = ElementIds(list[i]["changes"], At(at, "changes"), false);
                undo.push_back(change);
            } else {
                Fail(at, "must be a named change's title or {\"title\": ..., \"changes\": [...]}, not " +
                             TypeName(list[i]));
            }
        }
        return undo;
    }

    MenuExpectation ReadMenu(const json& value, const std::string& where)
    {
        MenuExpectation menu;
        if (value.is_null()) {
            menu.registered = false;
            return menu;
        }
        CheckObject(value, where, {"registered", "title", "items"});
        if (value.contains("registered")) {
            menu.registered = Bool(value["registered"], At(where, "registered"));
            if (!menu.registered && value.size() > 1)
                Fail(where, "a menu that is not registered has no title or items");
        }
        if (value.contains("title"))
            menu.title = String(value["title"], At(where, "title"));
        if (value.contains("items")) {
            const json& items = Array(value["items"], At(where, "items"));
            menu.items.emplace();
            for (size_t i = 0; i < items.size(); ++i)
                menu.items->push_back(String(items[i], At(At(where, "items"), i)));
        }
        return menu;
    }

    AddOnExpectation ReadAddOn(const json& object, const std::string& where)
    {
        CheckObject(object, where, {"name", "description", "describeResult"});
        AddOnExpectation addOn;
        if (object.contains("name"))
            addOn.name = String(object["name"], At(where, "name"));
        if (object.contains("description"))
            addOn.description = String(object["description"], At(where, "description"));
        if (object.contains("describeResult"))
            addOn.describeResult =
                (Int32)Integer(object["describeResult"], At(where, "describeResult"), INT32_MIN, INT32_MAX);
        return addOn;
    }

    LifecycleExpectation ReadLifecycle(const json& object, const std::string& where, bool atEnd)
    {
        CheckObject(object, where, {"DescribeAddOn", "RegisterInterface", "Initialize", "ReleaseAddOn"});
        LifecycleExpectation lifecycle;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string at = At(where, it.key());
            if (it.key() == "ReleaseAddOn" && !atEnd && !it.value().is_null())
                Fail(at, "ReleaseAddOn runs at the end: before it, it can only be null (not called)");
            if (it.value().is_null())
                lifecycle.emplace_back(it.key(), std::nullopt);
            else if (it.key() == "DescribeAddOn")
                lifecycle.emplace_back(it.key(), (Int32)Integer(it.value(), at, INT32_MIN, INT32_MAX));
            else
                lifecycle.emplace_back(it.key(), ErrorCode(it.value(), at));
        }
        return lifecycle;
    }

    Scenario& scenario;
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
