/*
 * Streams the run's record as one JSON object, key by key, through a JsonWriter. Long parts (the
 * plans, the undo history, the call log) are written field by field, while short records are built
 * as small JSON values and handed over one at a time by WriteList. The key order is kept by hand
 * through the order of the out.Key calls, so a new key has to be put at its alphabetical place, in
 * the nested objects too. Some keys, such as cutShort and hostCalls, appear just when the run has
 * something for them.
 */
#include "report/ResultFile.h"

#include "session/ErrorCodes.h"
#include "session/PlanJson.h"
#include "util/JsonWriter.h"
#include "calls/CallText.h"

#include <algorithm>
#include <optional>
#include <sstream>

namespace host {

namespace {

using json = Json;

// Null stands for an entry that was not called. DescribeAddOn's result is kept as a number, and
// the results of the others are turned into error names.
json LifecycleValue(const LifecycleResult& entry)
{
    if (!entry.result)
        return nullptr;
    if (entry.name == "DescribeAddOn")
        return *entry.result;
    return ErrorName(*entry.result);
}

// An array in the order x, y, z, without keys.
json PointJson(const API_Coord3D& point)
{
    return {NumberJson(point.x), NumberJson(point.y), NumberJson(point.z)};
}

// The elements, one a line; unchanged, when given, the number of elements
// left out as the plan after holds them.
void WritePlan(JsonWriter& out, const std::vector<Element>& elements, const std::vector<std::string>& selection,
               CodePage page, std::optional<size_t> unchanged = std::nullopt)
{
    out.BeginObject();
    out.Key("elements");
    out.BeginArray();
    for (const Element& element : elements)
        WriteElement(out, element, page, JsonWriter::Layout::Line, ElementFields::NotDefault);
    out.EndArray();
    out.Key("selection");
    out.BeginArray();
    for (const std::string& id : selection)
        out.String(id);
    out.EndArray();
    // Written for the plan before, which lists changed elements only; the plan after passes
    // nothing and so has no such key.
    if (unchanged) {
        out.Key("unchanged");
        out.Int((long long)*unchanged);
    }
    out.EndObject();
}

// Serves both the undo and the redo list. A change does not carry its id as text here: Id() looks
// it up in the plan passed in, so that has to be the plan the changes belong to.
void WriteUndo(JsonWriter& out, const NamedChanges& undo, const std::vector<Element>& plan, CodePage page)
{
    out.BeginArray();
    for (const NamedChange& change : undo) {
        out.BeginObject();
        out.Key("changes");
        out.BeginArray();
        for (const ElementChange& element : change.changes) {
            out.BeginObject(JsonWriter::Layout::Line);
            // Two boxes mean a change of place, written as boxes; when either is absent the change
            // is written as its texts. The reader tells the two apart by the keys, boxAfter and
            // boxBefore or after and before.
            if (element.boxBefore() && element.boxAfter()) {
                out.Key("boxAfter");
                WriteBox(out, *element.boxAfter());
                out.Key("boxBefore");
                WriteBox(out, *element.boxBefore());
                out.Key("id");
                out.String(element.Id(plan));
            } else {
                out.Key("after");
                WriteText(out, element.after(), page);
                out.Key("before");
                WriteText(out, element.before(), page);
                out.Key("id");
                out.String(element.Id(plan));
            }
            out.EndObject();
        }
        out.EndArray();
        out.Key("title");
        out.String(change.title);
        out.EndObject();
    }
    out.EndArray();
}

void WriteCallLog(JsonWriter& out, const RunOutcome& record)
{
    // The element a call was about, by its plan index; the plan's ids never change.
    const std::vector<Element>& plan = !record.planAfter.empty() ? record.planAfter : record.planBefore;
    out.BeginArray();
    for (const CallRecord& call : record.calls) {
        out.BeginObject(JsonWriter::Layout::Line);
        // elementIndex counts from 1, so 3 reads plan[2]. An index of 0, a negative one or one
        // past the plan's end names no element, and the key is left out; the sign is tested before
        // the cast, which would turn a negative index into a huge one.
        if (call.elementIndex >= 1 && (size_t)call.elementIndex <= plan.size()) {
            out.Key("element");
            out.String(plan[(size_t)call.elementIndex - 1].id);
        }
        out.Key("entry");
        out.Int(call.entry);
        if (call.faulted) {
            out.Key("faulted");
            out.Bool(true);
        }
        out.Key("result");
        out.String(ErrorName(call.result));
        out.Key("step");
        out.Int(call.step);
        out.EndObject();
    }
    out.EndArray();
}

// Each item of a list, made whole by item() and written as it is made.
template <typename Item, typename Make>
void WriteList(JsonWriter& out, const std::vector<Item>& items, Make item)
{
    out.BeginArray();
    // One item's JSON value exists at a time, so memory does not grow with the length of the list.
    for (const Item& each : items)
        out.Value(item(each));
    out.EndArray();
}

}  // namespace

void WriteResultFile(std::ostream& stream, const RunOutcome& record)
{
    JsonWriter out(stream);
    out.BeginObject();
    out.Key("addOn");
    out.Value({{"name", record.addOnName}, {"description", record.addOnDescription}});
    out.Key("alerts");
    WriteList(out, record.alerts, [](const dg::Alert& alert) {
        return json{{"message", alert.message}, {"buttons", alert.buttons}, {"answer", alert.answer}};
    });
    out.Key("callLog");
    WriteCallLog(out, record);
    out.Key("calls");
    // Begun as an object so that a run without calls gives {} and not null. The entry numbers
    // become text because JSON keys must be strings.
    json counts = json::object();
    for (const auto& [entry, count] : record.callCounts)
        counts[std::to_string(entry)] = count;
    out.Value(counts);
    if (record.cutShort) {
        out.Key("cutShort");
        out.Value({{"step", record.cutShort->step}, {"where", record.cutShort->where},
                   {"message", record.cutShort->message}});
    }
    out.Key("description");
    out.String(record.description);
    out.Key("expectations");
    WriteList(out, record.expectations, [](const ExpectationResult& expectation) {
        json entry = {{"where", expectation.where}, {"held", expectation.held}};
        // Checks at the end carry step 0 and get no step key; their place is still told by where.
        if (expectation.step > 0)
            entry["step"] = expectation.step;
        // A reason is written for a failed expectation only, so the presence of detail goes with
        // held being false.
        if (!expectation.held)
            entry["detail"] = expectation.detail;
        return entry;
    });
    if (record.callLog) {
        out.Key("hostCalls");
        record.callLog->WriteJson(out);
    }
    out.Key("inputs");
    WriteList(out, record.inputs, [](const InputRequest& input) {
        // Only a line request has a start point; for a point request lineStart is written as null,
        // so the key is there for both kinds.
        const bool isLine = input.kind == InputRequest::Kind::Line;
        return json{{"kind", isLine ? "line" : "point"},
                    {"prompt", input.prompt},
                    {"lineStart", isLine ? PointJson(input.lineStart) : json(nullptr)},
                    {"step", input.step}};
    });
    out.Key("leaks");
    WriteList(out, record.leaks, [](const gsroot::HandleInfo& leak) {
        return json{{"serial", leak.serial}, {"size", leak.size}, {"tag", leak.tag}};
    });
    out.Key("lifecycle");
    // Keyed by entry name: were a name to come twice in the record, the later result would replace
    // the earlier one.
    json lifecycle = json::object();
    for (const LifecycleResult& entry : record.lifecycle)
        lifecycle[entry.name] = LifecycleValue(entry);
    out.Value(lifecycle);
    out.Key("lines");
    WriteList(out, record.lines, [](const DrawnLine& line) {
        return json{{"from", PointJson(line.from)}, {"to", PointJson(line.to)}, {"step", line.step}};
    });
    out.Key("menus");
    // The handler is a pointer, which means nothing outside the process, so only whether one was
    // installed is written.
    WriteList(out, record.menus, [](const RegisteredMenu& menu) {
        return json{{"menuId", menu.menuId},       {"promptId", menu.promptId}, {"placement", menu.placement},
                    {"flags", menu.flags},         {"title", menu.title},       {"items", menu.items},
                    {"handlerInstalled", menu.handler != nullptr}};
    });
    out.Key("module");
    out.String(record.modulePath);
    // The key is written even without an id, as null, unlike cutShort, which is left out.
    out.Key("moduleId");
    out.Value(record.mdid ? json{{"developerId", record.mdid->first}, {"addOnId", record.mdid->second}}
                          : json(nullptr));
    out.Key("opened");
    // A missing verb is written as null, which keeps it distinct from an empty one.
    WriteList(out, record.opens, [](const ShellOpen& open) {
        return json{{"step", open.step},
                    {"verb", open.verb ? json(*open.verb) : json(nullptr)},
                    {"file", open.file},
                    {"launched", open.launched},
                    {"outcome", open.outcome}};
    });
    out.Key("passed");
    // A run cut short does not pass even if every expectation checked until then held. Problems
    // and leaks do not enter into it by themselves; they are listed under their own keys.
    out.Bool(record.FailedCount() == 0 && !record.cutShort);
    out.Key("planAfter");
    WritePlan(out, record.planAfter, record.selectionAfter, record.codePage);
    out.Key("planBefore");
    // With 500 elements after and 3 changed ones before, unchanged is 497. The min keeps the
    // unsigned subtraction from wrapping round should planBefore be the longer.
    WritePlan(out, record.planBefore, record.selectionBefore, record.codePage,
              record.planAfter.size() - std::min(record.planAfter.size(), record.planBefore.size()));
    out.Key("problems");
    WriteList(out, record.problems,
              [](const Problem& problem) { return json{{"step", problem.step}, {"text", problem.text}}; });
    // What could be redone and the undo and redo steps, for a run that took
    // any: a run without leaves its file as it always was.
    const bool undoSteps = !record.undoSteps.empty();
    if (undoSteps) {
        out.Key("redo");
        WriteUndo(out, record.redo, record.planAfter, record.codePage);
    }
    out.Key("scenario");
    out.String(record.scenarioName);
    out.Key("undo");
    WriteUndo(out, record.undo, record.planAfter, record.codePage);
    if (undoSteps) {
        out.Key("undoSteps");
        WriteList(out, record.undoSteps, [](const UndoRedoTaken& taken) {
            // The direction is told by the key that holds the titles, redone or undone, so an
            // entry has one of the two and never both.
            return json{{"step", taken.step}, {taken.redo ? "redone" : "undone", taken.titles}};
        });
    }
    out.EndObject();
    // Whatever the writer still holds has to reach the stream before the newline, which goes to
    // the stream directly.
    out.Flush();
    stream << '\n';
}

// Holds the whole text in memory, unlike WriteResultFile, so it suits small runs better than large
// ones.
std::string ResultJson(const RunOutcome& record)
{
    std::ostringstream out;
    WriteResultFile(out, record);
    return out.str();
}

}  // namespace host
