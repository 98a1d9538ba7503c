#include "run/checks/Checks.h"

#include "util/Text.h"

namespace host {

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
        const CheckValue* value = expect.Find(kind.key);
        if (value == nullptr && !kind.always)
            continue;
        CheckRun check(view, value != nullptr ? value->where : At(expect.where, kind.key), step, atEnd);
        kind.check(value != nullptr ? value->value : *kind.always, check);
        std::string detail;
        for (const std::string& failure : check.Failures())
            detail += (detail.empty() ? "" : "; ") + failure;
        results.push_back({check.where, step, check.Failures().empty(), detail});
    }
    return results;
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
