// The host's own Undo and Redo, as the user picks them from its Edit menu:
//   {"undo": n}   takes back the last n named changes applied
//   {"redo": n}   applies again the first n of those undone
// As in the real host, Undo and Redo are disabled while a command runs (the
// module waits for an input or inside a modal dialog, or a named change is
// open) and when there are fewer than n changes to take: the step then does
// nothing and notes a problem, which an expect lists when it is meant.
#include "run/steps/Steps.h"

#include "run/steps/StepContext.h"
#include "util/Text.h"

namespace host {

namespace {

UndoRedo ReadCount(const Json& value, const std::string& where, bool redo)
{
    const bool below = value.is_number_unsigned() ? value.get<uint64_t>() == 0
                                                  : value.is_number_integer() && value.get<int64_t>() < 1;
    if (!value.is_number_integer() || below)
        Fail(where, std::string("must be how many named changes to ") + (redo ? "redo" : "undo") +
                        ", a whole number from 1, not " + (value.is_number() ? value.dump() : TypeName(value)));
    return {redo, (size_t)Integer(value, where, 1, INT32_MAX)};
}

UndoRedo ReadUndo(const Json& value, const ReadContext&, const std::string& where)
{
    return ReadCount(value, where, false);
}

UndoRedo ReadRedo(const Json& value, const ReadContext&, const std::string& where)
{
    return ReadCount(value, where, true);
}

// Why the step cannot be taken now; empty when it can.
std::string Refusal(const UndoRedo& step, StepContext& run)
{
    const char* command = step.redo ? "Redo" : "Undo";
    if (const ModuleWait* wait = run.Waiting())
        return std::string(command) + " is disabled while the module waits for " + WaitText(*wait);
    UndoHistory& history = run.Session().undo();
    if (const NamedChange* open = history.Open())
        return std::string(command) + " is disabled while the named change " + QuotedExcerpt(open->title) +
               " is open";
    const size_t can = step.redo ? history.Undone().size() : history.Closed().size();
    if (step.count <= can)
        return "";
    const std::string verb = step.redo ? "redone" : "undone";
    if (can == 0)
        return "no named change can be " + verb;
    return "only " + std::to_string(can) + " named change" + (can == 1 ? "" : "s") + " can be " + verb;
}

void Run(const UndoRedo& step, const Step& taken, StepContext& run)
{
    const std::string what = std::string(step.redo ? "redo" : "undo") + " " + std::to_string(step.count);
    run.out << "step " << taken.number << ": " << what << "\n";
    const std::string refusal = Refusal(step, run);
    if (!refusal.empty()) {
        run.out << "  not taken: " << refusal << "\n";
        run.problems().Add(what + " not taken: " + refusal);
        return;
    }

    UndoHistory& history = run.Session().undo();
    UndoRedoTaken record{taken.number, step.redo, {}};
    if (step.redo) {
        // The first count undone ones, in the order they are applied again.
        for (size_t i = 0; i < step.count; ++i) {
            run.ShowNamedChange("redone", history.Undone()[i], false);
            record.titles.push_back(history.Undone()[i].title);
        }
        history.Redo(run.Session().plan(), step.count);
    } else {
        // The last count applied ones, the latest first.
        const NamedChanges& closed = history.Closed();
        for (size_t i = 0; i < step.count; ++i) {
            run.ShowNamedChange("undone", closed[closed.size() - 1 - i], true);
            record.titles.push_back(closed[closed.size() - 1 - i].title);
        }
        history.Undo(run.Session().plan(), step.count);
    }
    run.Keep(std::move(record));
}

}  // namespace

StepKind UndoStep()
{
    return MakeStepKind<UndoRedo>("undo", ReadUndo, Run);
}

StepKind RedoStep()
{
    return MakeStepKind<UndoRedo>("redo", ReadRedo, Run);
}

}  // namespace host
