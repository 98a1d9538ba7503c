// The work a command left undone (see LeftAlone.h).
#include "run/steps/LeftAlone.h"

#include "session/ErrorCodes.h"
#include "session/PlanJson.h"
#include "util/Text.h"

#include <unordered_map>
#include <vector>

namespace host {

namespace {

// The reason the host sees for an element a command left alone. moves: the
// command's changes were moves (an align), else texts (a case change) or none.
std::string Reason(const Element& element, bool moves)
{
    if (!element.editable)
        return "not editable";
    if (moves)
        return "not moved";
    if (element.typeID == API_LabelID && element.labelKind != API_LabelKind_Text)
        return "a label of kind '" + FourCCText(element.labelKind) + "'";
    if (element.typeID == API_LabelID && element.testField != 0)
        return "a label with test field " + std::to_string(element.testField);
    if (!TypeHasText(element.typeID))
        return "not a text: " + ElementTypeName(element.typeID);
    if (!element.text)
        return "no text";
    return "not changed";
}

// The selection entry call (190) the module made last since the mark, if any.
const CallRecord* LastSelectionCall(const HostSession& session, const WorkMark& before)
{
    return session.CallsPerEntry()[API_SelectionGetEntry] > before.selections ? session.LastSelectionCall() : nullptr;
}

}  // namespace

WorkMark MarkWork(StepContext& run)
{
    HostSession& session = run.Session();
    return {session.undo().Applied(), session.Calls().size(), session.CallsPerEntry()[API_SelectionGetEntry]};
}

void ShowLeftAlone(StepContext& run, const WorkMark& before)
{
    HostSession& session = run.Session();
    const CallRecord* selection = LastSelectionCall(session, before);
    if (selection == nullptr || (selection->result != NoError && selection->result != APIERR_NOSEL))
        return;  // the module took no selection (or a fault answered it: the faults say so)
    const Plan& plan = session.plan();
    const std::vector<std::string>& selected = plan.Selection();
    if (selection->result == APIERR_NOSEL) {
        run.out << "  nothing " << (selected.empty() ? "" : "editable ") << "selected: "
                << api::EntryName(API_SelectionGetEntry) << " answered APIERR_NOSEL"
                << (selected.empty() ? "" : ", " + std::to_string(selected.size()) + " selected") << "\n";
        if (selected.empty())
            return;
    }

    // What the named changes closed since before changed. Of a named change
    // that changed nothing, only the elements the host refused a call about
    // are named: an align that moved nothing (cancelled, refused) has its
    // own lines already.
    // Marked by plan index, a byte an element: a whole floor's command
    // changes every element, and a set of their ids would be larger than
    // the plan's own ids.
    const NamedChanges& closed = session.undo().Closed();
    std::vector<unsigned char> changed;
    bool moves = false, anyChange = false;
    for (size_t i = session.undo().ClosedSince(before.changes); i < closed.size(); ++i) {
        anyChange = true;
        for (const ElementChange& change : closed[i].changes) {
            if (plan.FindByIndex(change.elementIndex) != nullptr) {
                if (changed.empty())
                    changed.resize(plan.Elements().size() + 1);
                changed[(size_t)change.elementIndex] = 1;
            }
            moves = moves || (change.boxBefore() && change.boxAfter());
        }
    }
    const bool onlyRefused = anyChange && changed.empty();

    // The first call about each element that the host answered with an
    // error: the reason for an element the host had no other for.
    std::unordered_map<Int32, const CallRecord*> refused;
    const std::deque<CallRecord>& calls = session.Calls();
    for (size_t i = before.calls; i < calls.size(); ++i)
        if (calls[i].elementIndex != 0 && calls[i].result != NoError)
            refused.emplace(calls[i].elementIndex, &calls[i]);

    constexpr size_t shown = 10;
    std::string list;
    size_t left = 0;
    for (const std::string& id : selected) {
        const Element* element = plan.FindById(id);
        if (element != nullptr && (size_t)element->index < changed.size() && changed[(size_t)element->index] != 0)
            continue;
        const auto call = element == nullptr ? refused.end() : refused.find(element->index);
        if (element == nullptr || (onlyRefused && call == refused.end()) || ++left > shown)
            continue;
        std::string reason = Reason(*element, moves);
        if ((reason == "not changed" || reason == "not moved") && call != refused.end())
            reason = api::EntryName(call->second->entry) + std::string(" answered ") +
                     ErrorName(call->second->result) + (call->second->faulted ? ", faulted" : "");
        list += (list.empty() ? "" : ", ") + NameText(id) + " (" + reason + ")";
    }
    if (left == 0)
        return;
    run.out << "  left alone: " << list;
    if (left > shown)
        run.out << ", and " << left - shown << " more";
    run.out << "\n";
}

}  // namespace host
