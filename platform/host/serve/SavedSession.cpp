#include "serve/SavedSession.h"

#include "util/ReadableJson.h"
#include "util/Text.h"

namespace host {

namespace {

using Ordered = SourceJson;

// The trace as the trace check reads it: lines, each ending in "\n", when
// it is all whole lines; else its exact bytes as one text.
Ordered TraceJson(const std::string& trace)
{
    if (!trace.empty() && trace.back() != '\n')
        return trace;
    Ordered lines = Ordered::array();
    size_t start = 0;
    while (start < trace.size()) {
        const size_t end = trace.find('\n', start);
        lines.push_back(trace.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What holds now, as checks; what cannot be written as one is named in *left.
Ordered ExpectationsNow(StepRunner& run, std::vector<std::string>* left)
{
    HostSession& session = *run.session;
    Ordered expect = Ordered::object();
    size_t unwritable = 0;
    // A scenario file is UTF-8. A drawing's texts are checked as UTF-8
    // (converted from the drawing's code page), so each is saved so; the
    // trace and a scenario plan's texts are checked byte for byte, so one
    // that is not UTF-8 (the module's trace of a drawing's texts) cannot be
    // written as a check: it is left out, and the description says so,
    // rather than saved as something else that fails the replay.
    const CodePage page = run.scenario.codePage;
    const std::string trace = run.trace.From(0);
    if (IsUtf8(trace))
        expect["trace"] = TraceJson(trace);
    else
        left->push_back("the trace");

    Ordered problems = Ordered::array();
    for (const Problem& problem : run.problems().All())
        problems.push_back(problem.text);
    if (!problems.empty())
        expect["problems"] = std::move(problems);

    Ordered texts = Ordered::object();
    Ordered boxes = Ordered::object();
    for (const Element& element : session.plan().Elements()) {
        if (TypeHasText(element.typeID)) {
            if (!element.text)
                texts[element.id] = nullptr;
            else if (!page.Utf8())
                texts[element.id] = ShownText(*element.text, page);
            else if (IsUtf8(*element.text))
                texts[element.id] = *element.text;
            else
                ++unwritable;
        }
        boxes[element.id] = {element.box.xMin, element.box.yMin, element.box.xMax, element.box.yMax};
    }
    if (unwritable > 0)
        left->push_back(std::to_string(unwritable) + (unwritable == 1 ? " text" : " texts"));
    if (!texts.empty())
        expect["texts"] = std::move(texts);
    if (!boxes.empty())
        expect["boxes"] = std::move(boxes);

    auto changesJson = [&session](const NamedChanges& changes) {
        Ordered list = Ordered::array();
        for (const NamedChange& change : changes) {
            Ordered changed = Ordered::array();
            for (const ElementChange& element : change.changes)
                changed.push_back(element.Id(session.plan()));
            list.push_back({{"title", change.title}, {"changes", std::move(changed)}});
        }
        return list;
    };
    expect["undo"] = changesJson(session.undo().Closed());
    // What an undo left to redo; a session with none saves no redo check.
    if (!session.undo().Undone().empty())
        expect["redo"] = changesJson(session.undo().Undone());

    Ordered opened = Ordered::array();
    for (const ShellOpen& open : session.Opens())
        opened.push_back({{"verb", open.verb ? Ordered(*open.verb) : Ordered(nullptr)}, {"file", open.file}});
    expect["opened"] = std::move(opened);

    Ordered alerts = Ordered::array();
    for (const dg::Alert& alert : run.record.alerts)
        alerts.push_back({{"message", alert.message}, {"buttons", alert.buttons}});
    expect["alerts"] = std::move(alerts);

    Ordered dialogs = Ordered::array();
    for (Int16 id : dg::OpenDialogs())
        if (std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id))
            dialogs.push_back(dialog->title);
    expect["dialogs"] = std::move(dialogs);
    return expect;
}

}  // namespace

std::string ReadableJson(const SourceJson& value)
{
    return ReadableJsonAt(value, 0) + "\n";
}

std::string SavedScenario(StepRunner& run, const SourceJson& sourceJson, const std::vector<std::string>& steps)
{
    // The keys in the order the format lists them.
    Ordered saved = Ordered::object();
    const std::string from = run.scenario.name == "sample" ? "the sample plan" : "scenario " + run.scenario.name;
    std::vector<std::string> left;
    Ordered expect = ExpectationsNow(run, &left);
    std::string description = "A session recorded by zarik-host serve on " + from + ".";
    if (!left.empty()) {
        description += " Not checked, as they are not UTF-8: ";
        for (size_t i = 0; i < left.size(); ++i)
            description += (i == 0 ? "" : " and ") + left[i];
        description += ".";
    }
    saved["description"] = description;
    for (const char* key : {"host", "plan", "selection"})
        if (sourceJson.contains(key))
            saved[key] = sourceJson[key];
    Ordered list = Ordered::array();
    for (const std::string& step : steps)
        list.push_back(Ordered::parse(step));
    list.push_back({{"expect", std::move(expect)}});
    saved["steps"] = std::move(list);
    return ReadableJson(saved);
}

}  // namespace host
