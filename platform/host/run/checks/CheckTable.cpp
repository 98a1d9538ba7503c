/*
 * Reads an expect object into typed values, runs the handlers over a view of the run, and writes
 * down what the run shows now, all by walking one table of check kinds. A value is read into a
 * std::any stored with its key, and the later walks find it again by that key, so a kind's reader,
 * handler and observer must agree on its type. Results follow the table's order, whatever the
 * order of keys in the scenario, and each walk skips kinds that are out of scope where the expect
 * stands.
 */
#include "run/checks/Checks.h"

#include "util/Text.h"

#include <algorithm>
#include <iterator>

namespace host {

// Built on the first call and kept, so the reference stays good for the run. Moving a line changes
// the order of the results, and which of two bad values is reported first.
const std::vector<CheckKind>& CheckKinds()
{
    static const std::vector<CheckKind> kinds = {
        TraceCheck(),
        CallsCheck(),
        ProblemsCheck(),
        TextsCheck(),
        UndoCheck(),
        RedoCheck(),
        OpenedCheck(),
        MenuCheck(),
        AddOnCheck(),
        LifecycleCheck(),
        LiveHandlesCheck(),
        LeaksCheck(),
        AlertsCheck(),
        InputsCheck(),
        DialogsCheck(),
        ItemsCheck(),
        PalettesCheck(),
        BoxesCheck(),
        MovesCheck(),
    };
    return kinds;
}

namespace {

bool InScope(const CheckKind& kind, bool atEnd)
{
    switch (kind.scope) {
    case CheckKind::Scope::Steps: return !atEnd;
    case CheckKind::Scope::End: return atEnd;
    default: return true;
    }
}

}  // namespace

Expectations ReadExpectations(const Json& object, const ReadContext& context, const std::string& where)
{
    std::vector<std::string> keys;
    // A kind out of scope is left out of the keys given to CheckObject, so a steps-only key is not
    // among the known ones in expectAtEnd.
    for (const CheckKind& kind : CheckKinds())
        if (InScope(kind, context.atEnd))
            keys.push_back(kind.key);
    CheckObject(object, where, keys);
    Expectations expect;
    expect.where = where;
    for (const CheckKind& kind : CheckKinds()) {
        if (!InScope(kind, context.atEnd) || !object.contains(kind.key))
            continue;
        const std::string at = At(where, kind.key);
        expect.checks.push_back({kind.key, at, kind.read(object[kind.key], context, at)});
    }
    return expect;
}

std::vector<ExpectationResult> MakeChecks(const Expectations& expect, const CheckView& view, int step, bool atEnd)
{
    std::vector<ExpectationResult> results;
    for (const CheckKind& kind : CheckKinds()) {
        if (!InScope(kind, atEnd))
            continue;
        // A kind with an always value is checked even when its key is absent, against that value
        // and under the place the key would have had.
        const CheckValue* value = expect.Find(kind.key);
        if (value == nullptr && !kind.always)
            continue;
        CheckRun check(view, value != nullptr ? value->where : At(expect.where, kind.key), step, atEnd);
        kind.check(value != nullptr ? value->value : *kind.always, check);
        std::string detail;
        // Failures "a" and "b" become "a; b"; a check that held gets an empty detail.
        for (const std::string& failure : check.Failures())
            detail += (detail.empty() ? "" : "; ") + failure;
        results.push_back({check.where, step, check.Failures().empty(), detail});
    }
    return results;
}

std::vector<std::pair<std::string, OrderedJson>> ObserveChecks(const Expectations& expect, const CheckView& view,
                                                              bool atEnd)
{
    // An empty expect at a step is a place to check: it gets these.
    static const char* const chosen[] = {"trace", "texts", "undo", "boxes"};
    std::vector<std::pair<std::string, OrderedJson>> observed;
    const bool open = expect.checks.empty() && !atEnd;
    for (const CheckKind& kind : CheckKinds()) {
        if (!InScope(kind, atEnd) || !kind.observe)
            continue;
        const CheckValue* value = expect.Find(kind.key);
        std::optional<OrderedJson> seen;
        if (value != nullptr) {
            // What holds stays as written (a trace's banner date, a part of
            // a problem, a tolerance): only what fails is written anew.
            CheckRun check(view, value->where, 0, atEnd);
            kind.check(value->value, check);
            if (!check.Failures().empty())
                seen = kind.observe(&value->value, view);
        } else if (open && std::find(std::begin(chosen), std::end(chosen), kind.key) != std::end(chosen)) {
            seen = kind.observe(nullptr, view);
            // An empty object from undo is kept, unlike one from the other chosen kinds.
            if (seen && seen->is_object() && seen->empty() && kind.key != "undo")
                seen.reset();  // no element changed: nothing to say
        } else if (kind.always) {
            // Made where left out: written only where it would not hold so.
            seen = kind.observe(nullptr, view);
            if (seen && ((seen->is_array() && seen->empty()) || (seen->is_number() && *seen == 0)))
                seen.reset();
        }
        if (seen)
            observed.emplace_back(kind.key, std::move(*seen));
    }
    return observed;
}

std::optional<OrderedJson> TraceJson(const std::string& trace)
{
    if (!IsUtf8(trace))
        return std::nullopt;
    // Splitting would hide that the last line is unfinished, so such a trace stays one string.
    if (!trace.empty() && trace.back() != '\n')
        return OrderedJson(trace);
    OrderedJson lines = OrderedJson::array();
    for (size_t start = 0; start < trace.size();) {
        // The trace is empty or ends in a newline here, so find cannot miss: "a\nb\n" gives "a"
        // and "b", and start then equals the size.
        const size_t end = trace.find('\n', start);
        lines.push_back(trace.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string QuotedList(const std::vector<std::string>& items)
{
    std::string list = "[";
    for (size_t i = 0; i < items.size(); ++i)
        list += (i ? ", " : "") + QuotedExcerpt(items[i]);
    return list + "]";
}

std::string StepName(int step)
{
    return step > 0 ? "step " + std::to_string(step) : step == 0 ? "start-up" : "shut-down";
}

}  // namespace host
