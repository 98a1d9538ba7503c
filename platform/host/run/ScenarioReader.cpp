// Reading and validating scenario files: the file's top level, the plan and
// the host's faults here (the JSON document itself: ScenarioDocument.h); each
// step by its kind's reader (steps/), each expectation by its check's reader
// (checks/). Every check names the place
// it failed as a JSON pointer; nothing of a scenario is used before all of it
// has been read.
#include "run/ScenarioReader.h"

#include "HostTable.h"
#include "entries/EntryTable.h"
#include "run/ElementReader.h"
#include "run/checks/Checks.h"
#include "run/steps/Steps.h"
#include "scenario/ScenarioDocument.h"
#include "scenario/StrictJson.h"
#include "scenario/dxf/DxfScenario.h"
#include "session/ErrorCodes.h"
#include "session/Faults.h"
#include "util/OutOfMemory.h"
#include "util/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace {

using json = Json;

// ---- the scenario's parts -------------------------------------------------

// Reads a scenario as its document is parsed: the plan's elements as they
// come (the document never holds them), and the steps as they come once the
// plan is read (a file that gives them before its plan keeps them in the
// document until it ends). What is wrong with a part is said when the whole
// file has been parsed, in the order the parts are read when whole: the
// top level, the plan, the host, the selection, the steps, expectAtEnd.
class Reader : public DocumentParts {
public:
    Reader(Scenario& scenario, std::string folder)
        : scenario(scenario), folder(std::move(folder)), context{scenario, false, &planIds, &taken} {}

    // Reads root, what the parts above left of the document, and lets go of
    // each large part of it once read, so that the document and the
    // scenario made of it are not both held whole.
    void Read(json& root)
    {
        // "$schema" names the file's JSON Schema for an editor
        // (docs/scenario.schema.json); the host does not read it.
        CheckObject(root, "", {"description", "host", "plan", "selection", "steps", "expectAtEnd", "$schema"});
        if (root.contains("$schema"))
            String(root["$schema"], "/$schema");
        if (root.contains("description"))
            scenario.description = String(root["description"], "/description");
        if (planStreamed) {
            if (planError)
                throw *planError;
        } else {
            ReadPlan(Required(root, "", "plan"), "/plan");
        }
        root["plan"] = nullptr;
        if (root.contains("host"))
            ReadHost(root["host"], "/host");
        if (root.contains("selection")) {
            scenario.selection = ChosenElements(context, root["selection"], "/selection");
            root["selection"] = nullptr;
        }
        Array(Required(root, "", "steps"), "/steps");
        if (stepError)
            throw *stepError;
        json& steps = root["steps"];
        for (size_t i = 0; i < steps.size(); ++i) {
            scenario.steps.push_back(ReadStep(steps[i], At("/steps", i), (int)i + 1));
            steps[i] = nullptr;
        }
        if (root.contains("expectAtEnd"))
            scenario.expectAtEnd =
                ReadExpectations(root["expectAtEnd"], ReadContext{scenario, true, &planIds, &taken}, "/expectAtEnd");
    }

    // ---- the parts, as the document is parsed ----

    void PlanArray() override { planStreamed = true; }

    void PlanElement(const JsonTape& tape, size_t i) override
    {
        if (planError)
            return;  // the first thing wrong is the one said
        try {
            // A plain element straight from its events; any other made a
            // value, for the strict reader to say what is wrong with it.
            if (!ReadPlainElement(tape, i, plain))
                plain = ReadElement(tape.Value(), At("/plan", i), i);
            AddElement(std::move(plain), "/plan", i);
        } catch (const ScenarioError& wrong) {
            planError = wrong;
        }
    }

    void PlanEnd() override
    {
        planRead = !planError;
        // Grown an element at a time: what it grew beyond its elements is
        // given back, as the plan is held for the whole run.
        scenario.plan.shrink_to_fit();
    }

    bool TakeStep(json& object, size_t i) override
    {
        if (!planRead)
            return false;  // read once the plan is
        if (!stepError) {
            try {
                scenario.steps.push_back(ReadStep(object, At("/steps", i), (int)i + 1));
            } catch (const ScenarioError& wrong) {
                stepError = wrong;
            }
        }
        return true;
    }

    // The object of an expectation's check that takes its members
    // (/steps/i/expect/texts, /expectAtEnd/boxes), once the plan is read:
    // its members are read as they come, and what the check's reader would
    // refuse is left in the document for it.
    bool TakesMembers(const std::string& where) override
    {
        taking = nullptr;
        if (!planRead || stepError)
            return false;
        const size_t slash = where.rfind('/');
        const std::string expect = where.substr(0, slash), key = where.substr(slash + 1);
        const std::string steps = "/steps/", tail = "/expect";
        const bool inStep = expect.size() > steps.size() + tail.size() && expect.compare(0, steps.size(), steps) == 0 &&
                            expect.compare(expect.size() - tail.size(), tail.size(), tail) == 0 &&
                            expect.find_first_not_of("0123456789", steps.size()) == expect.size() - tail.size();
        if (!inStep && expect != "/expectAtEnd")
            return false;
        for (const CheckKind& kind : CheckKinds())
            if (kind.key == key && kind.take) {
                taking = &kind;
                takenPart = &taken[where];
                return true;
            }
        return false;
    }

    bool TakeMember(const std::string& key, const JsonTape& value) override
    {
        return taking->take(*takenPart, key, value, context);
    }

private:
    void ReadPlan(const json& plan, const std::string& where)
    {
        if (plan.is_object())  // {"dxf": "floor.dxf"}: a drawing's plan
            return ReadDrawingPlan(scenario, planIds, plan, where, folder);
        Array(plan, where);
        scenario.plan.reserve(plan.size());
        planIds.reserve(plan.size());
        for (size_t i = 0; i < plan.size(); ++i)
            AddElement(ReadElement(plan[i], At(where, i), i), where, i);
    }

    // The plan's element i, read, added to the plan.
    void AddElement(Element element, const std::string& where, size_t i)
    {
        auto [previous, added] = planIds.emplace(element.id, i);
        if (!added)
            Fail(At(At(where, i), "id"), "duplicate element id " + QuotedExcerpt(element.id) + " (also at " +
                                             At(where, previous->second) + ")");
        element.index = (Int32)i + 1;
        scenario.plan.push_back(std::move(element));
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
            if (FindHostEntry(fault.entry)->names != entries::Names::OneElement)
                Fail(At(where, "elements"), "calls of entry " + std::to_string(fault.entry) +
                                                " are not about one element; only " + EntriesNamingOneElement() +
                                                " are");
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
    PlanIds     planIds;  // filled by the plan, before anything that names elements is read
    TakenParts  taken;    // of the checks' objects, as they came
    const CheckKind* taking = nullptr;  // the check whose object's members are being taken
    std::any*        takenPart = nullptr;  // and what it took of them
    ReadContext context;
    bool        planStreamed = false;  // /plan was an array, its elements read as they came
    bool        planRead = false;      // and it has ended, every element read
    std::optional<ScenarioError> planError;  // the first thing wrong in the plan
    std::optional<ScenarioError> stepError;  // in the steps read as they came
    Element     plain;  // the element being read
};

// ---- a drawing given as the scenario -------------------------------------

// A text as a JSON string. (Written here rather than with nlohmann::json,
// whose every use weighs on the Windows host's debug information, which Wine
// keeps in memory whole.)
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if ((unsigned char)c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", (unsigned)(unsigned char)c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The scenario of a drawing's plan alone, as a scenario file beside the
// drawing would be: it names the drawing by its file name, relative to the
// drawing's folder, so that a session saved from it replays beside the
// drawing; with text, its JSON is kept there. Throws std::runtime_error with
// the whole message.
Scenario DrawingScenario(const std::string& path, std::string* text)
{
    namespace fs = std::filesystem;
    // The drawing named as a scenario file beside it names it, by its file
    // name alone: a session saved from this scenario (serve's Save) keeps its
    // plan, and so replays from beside the drawing, on any machine and after
    // the folder has moved.
    const fs::path drawing = fs::u8path(path);
    const std::string fileName = drawing.filename().u8string();
    const std::string json = "{\n \"description\": " + JsonString("The plan of " + fileName) +
                             ",\n \"plan\": {\"dxf\": " + JsonString(fileName) + "},\n \"steps\": []\n}";
    if (text != nullptr)
        *text = json;
    try {
        return ParseScenario(json, drawing.stem().u8string(), drawing.parent_path().u8string());
    } catch (const ScenarioError& bad) {
        // The message names the drawing as the user gave it, not as the
        // scenario of its plan does.
        std::string message = bad.what();
        if (message.rfind(fileName + ": ", 0) == 0)
            message.erase(0, fileName.size() + 2);
        throw std::runtime_error(path + ": " + message);
    }
}

}  // namespace

Scenario ParseScenario(const std::string& text, const std::string& name, const std::string& folder)
{
    Scenario scenario;
    scenario.name = name;
    Reader reader(scenario, folder);
    json root = ParseScenarioJson(text, &reader);
    reader.Read(root);
    return scenario;
}

namespace {

// A scenario file opened for reading in binary, refused in one line when it
// is a folder or cannot be read; size is its length, negative for a file one
// cannot seek in (a pipe).
std::ifstream OpenScenarioFile(const std::string& path, std::streamoff& size)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(fs::u8path(path), error))
        throw std::runtime_error(path + ": is a folder, not a scenario file");
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    file.seekg(0, std::ios::end);
    size = file.tellg();
    file.seekg(0, std::ios::beg);
    return file;
}

}  // namespace

std::string ReadScenarioText(const std::string& path)
{
    std::streamoff size = 0;
    std::ifstream file = OpenScenarioFile(path, size);
    // Read whole into one string of the file's size, without a second copy.
    std::string text;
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
    return text;
}

Scenario LoadScenarioFile(const std::string& path, std::string* textOut)
{
    namespace fs = std::filesystem;
    if (IsDrawingFile(path))
        return DrawingScenario(path, textOut);
    std::streamoff size = 0;
    std::ifstream file = OpenScenarioFile(path, size);
    try {
        Scenario scenario;
        scenario.name = fs::u8path(path).stem().u8string();
        Reader reader(scenario, fs::u8path(path).parent_path().u8string());
        json root;
        if (textOut != nullptr || size < 0) {
            // Kept to write back (--accept), or read once only (a pipe).
            file.close();
            std::string text = ReadScenarioText(path);
            root = ParseScenarioJson(text, &reader);
            if (textOut != nullptr)
                *textOut = std::move(text);
        } else {
            // Parsed as it is read: a whole floor's file is never held; a
            // refusal reads it whole to say where and why.
            if (size > 0)
                CheckFitsInText((uintmax_t)size, path, "reading the scenario");
            root = ParseScenarioStream(file, &reader, [&path] { return ReadScenarioText(path); });
        }
        reader.Read(root);
        return scenario;
    } catch (const ScenarioError& bad) {
        throw std::runtime_error(path + ": " + bad.where + ": " + bad.what());
    }
}

}  // namespace host
