#include "serve/PageData.h"

namespace host {

void PageData::Part(PagePublication& publication, const std::string& key, const Json& value)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default one would throw and
    // stop the whole publication.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto before = parts.find(key);
    if (before != parts.end() && before->second == text)
        return;
    parts[key] = text;
    publication.whole.emplace_back(key, std::move(text));
}

void PageData::Elements(PagePublication& publication, const Plan& plan, CodePage page, const PlanGeometry* geometry)
{
    const std::vector<Element>& elements = plan.Elements();
    publication.elementCount = elements.size();
    prints.resize(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        const ElementPrints print = PrintsOf(elements[i]);
        ElementPrints& before = prints[i];
        if (print == before)
            continue;
        // A known element sends only its text or its box when only they
        // changed (a whole floor's case change: its texts; a move: its box,
        // which the page moves a drawing's shape with); a new one, or one
        // whose id, type or flags changed, whole, with its shape.
        ElementShown shown{i, ElementText(elements[i], page, geometry), std::string()};
        if (before.rest == print.rest)
            shown.change = ElementChangeText(elements[i], page, before.text != print.text, before.box != print.box);
        before = print;
        publication.elements.push_back(std::move(shown));
    }
    if (!selectionShown || plan.Selection() != selection) {
        selection = plan.Selection();
        selectionShown = true;
        publication.whole.emplace_back("selection", SelectionText(selection));
    }
}

void PageData::Appended(PagePublication& publication, const std::string& key, size_t count,
                        const std::function<std::string(size_t)>& entry)
{
    size_t& shownCount = shown[key];
    std::vector<std::string> added;
    for (size_t i = shownCount; i < count; ++i)
        added.push_back(entry(i));
    shownCount = std::max(shownCount, count);
    publication.appended.emplace_back(key, std::move(added));
}

size_t PageData::TakenShown() const
{
    auto found = shown.find("taken");
    return found == shown.end() ? 0 : found->second;
}

PagePublication PageData::Update(StepRunner& run, const LiveView& view)
{
    HostSession& session = *run.session;
    PagePublication publication;
    publication.command = view.command;
    Part(publication, "scenario", run.scenario.name);
    Part(publication, "addOn", {{"name", run.record.addOnName}, {"description", run.record.addOnDescription}});
    Part(publication, "menus", MenusJson(session));
    Elements(publication, session.plan(), run.scenario.codePage, run.scenario.geometry.get());
    Part(publication, "lines", LinesJson(session, view.linesMark));
    Part(publication, "refusedLines", RefusedLinesJson(session, view.linesMark));
    // The moves' first boxes change only with the named changes.
    const NamedChange* open = session.undo().Open();
    const auto key = std::make_tuple(view.changesMark, session.undo().Applied(),
                                     open != nullptr ? open->changes.size() : 0, open != nullptr);
    if (!markedShown || key != markedKey) {
        markedKey = key;
        markedShown = true;
        std::string marked = MarkedText(session, view.changesMark);
        publication.whole.emplace_back("marked", std::move(marked));
    }
    Part(publication, "wait", WaitJson(run));
    Part(publication, "dialogs", dialogs.Dialogs());
    Part(publication, "undo", UndoJson(session, run.scenario.codePage));
    Part(publication, "alert", view.alert);
    Part(publication, "canSave", view.saveBlocked.is_null());
    Part(publication, "saveBlocked", view.saveBlocked);

    const auto dump = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    const std::vector<ShellOpen>& opens = session.Opens();
    Appended(publication, "opened", opens.size(), [&](size_t i) { return dump(OpenedJson(opens[i])); });
    const auto& all = run.problems().All();
    Appended(publication, "problems", all.size(), [&](size_t i) { return dump(Json(all[i].text)); });
    Appended(publication, "refused", view.refused.size(), [&](size_t i) { return view.refused[i]; });
    Appended(publication, "taken", view.taken.size(), [&](size_t i) {
        return "{\"number\":" + std::to_string(view.taken[i].number) + ",\"step\":" + *view.taken[i].text + "}";
    });

    // The module writes its trace in the plan's code page, as it gets the
    // plan's texts; the page shows it as UTF-8, a byte at a time.
    const std::string gained = run.trace.From(traceShown);
    traceShown += gained.size();
    publication.traceGained = ShownText(gained, run.scenario.codePage);
    publication.logGained.swap(log);
    log.clear();
    return publication;
}

}  // namespace host
