// The checks an "expect" step (and expectAtEnd) may make. Each check is a
// reader for its key's value and a handler that checks it against a view of
// the run, in the file of its area here, registered by one line of the table
// in CheckTable.cpp. A check sees the run read-only: the session now, the
// record so far, and what happened since the previous expect (the window,
// taken once per expect for all of them). Event checks look at the window;
// state checks at the state now.
#ifndef ZARIK_HOST_CHECKS_H
#define ZARIK_HOST_CHECKS_H

#include "report/RunOutcome.h"
#include "run/Journal.h"
#include "scenario/JsonTape.h"
#include "scenario/StrictJson.h"
#include "session/HostSession.h"
#include "util/JsonValue.h"

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// What a check may look at, read-only: the session now, the run's record so
// far, and what happened since the previous expect.
struct CheckView {
    const HostSession&  session;
    const RunOutcome&    record;
    const ExpectWindow& window;
};

// One check being made: what it may look at, and every way it failed.
class CheckRun {
public:
    CheckRun(const CheckView& view, std::string where, int step, bool atEnd)
        : session(view.session), record(view.record), window(view.window), where(std::move(where)), step(step),
          atEnd(atEnd) {}

    const HostSession&  session;
    const RunOutcome&    record;
    const ExpectWindow& window;
    const std::string   where;  // "/steps/4/expect/texts"
    const int           step;   // 0 at the end
    const bool          atEnd;

    void Fail(const std::string& failure) { failures.push_back(failure); }
    void Expect(bool held, const std::string& failure)
    {
        if (!held)
            Fail(failure);
    }
    const std::vector<std::string>& Failures() const { return failures; }

private:
    std::vector<std::string> failures;
};

struct CheckKind {
    enum class Scope { Everywhere, Steps, End };
    std::string key;
    Scope       scope = Scope::Everywhere;
    // Reads the key's value at where; throws ScenarioError.
    std::function<std::any(const Json& value, const ReadContext& context, const std::string& where)> read;
    std::function<void(const std::any& value, CheckRun& check)> check;
    // A member of the key's object as the document is parsed, added to taken
    // (the read value's part, made when empty): true when plainly right, as
    // read would read it and never refuse it; false leaves it in the
    // document for read. Read finds what was taken by its place
    // (TakenPart). Empty for a check whose value is small.
    std::function<bool(std::any& taken, const std::string& key, const JsonTape& value, const ReadContext& context)>
        take;
    // Checked with this value where the key is left out (no problems, no leaks).
    std::optional<std::any> always;
    // What the check sees now, written as its value (run --accept): of what
    // expected names when the expect has the key (the same elements, entries,
    // exactness), else the check's own choice; none: nothing it can write
    // (the value as written stays). Empty for a check that writes nothing.
    std::function<std::optional<OrderedJson>(const std::any* expected, const CheckView& view)> observe;
};

// kind, writing what it sees with observe (see CheckKind::observe).
template <typename Value>
CheckKind Observing(CheckKind kind, std::optional<OrderedJson> (*observe)(const Value* expected, const CheckView& view))
{
    kind.observe = [observe](const std::any* expected, const CheckView& view) {
        return observe(expected != nullptr ? &std::any_cast<const Value&>(*expected) : nullptr, view);
    };
    return kind;
}

// kind, taking its object's plain members with take (see CheckKind::take) into
// a Part, which its reader finds with TakenPart<Part>.
template <typename Part>
CheckKind Taking(CheckKind kind,
                 bool (*take)(Part& taken, const std::string& key, const JsonTape& value, const ReadContext& context))
{
    kind.take = [take](std::any& taken, const std::string& key, const JsonTape& value, const ReadContext& context) {
        if (!taken.has_value())
            taken = Part();
        return take(std::any_cast<Part&>(taken), key, value, context);
    };
    return kind;
}

template <typename Value>
CheckKind MakeCheckKind(std::string key, CheckKind::Scope scope,
                        Value (*read)(const Json&, const ReadContext&, const std::string&),
                        void (*check)(const Value&, CheckRun&), std::optional<Value> always = std::nullopt)
{
    CheckKind kind;
    kind.key = std::move(key);
    kind.scope = scope;
    kind.read = [read](const Json& value, const ReadContext& context, const std::string& where) {
        return std::any(read(value, context, where));
    };
    kind.check = [check](const std::any& value, CheckRun& run) { check(std::any_cast<const Value&>(value), run); };
    if (always)
        kind.always = std::any(*always);
    return kind;
}

// Every check, in the order the host makes them.
const std::vector<CheckKind>& CheckKinds();

// Reads an "expect" object (or expectAtEnd, with context.atEnd).
Expectations ReadExpectations(const Json& object, const ReadContext& context, const std::string& where);
// Makes every check of expect that stands where it does (atEnd: in
// expectAtEnd) against view, and the checks made where left out; answers
// each one's result, in the order made.
std::vector<ExpectationResult> MakeChecks(const Expectations& expect, const CheckView& view, int step, bool atEnd);

// What an expect would hold to hold now (run --accept), key by key: each of
// its keys whose check can write what it sees, and the checks made where
// left out that would fail without their key (problems, leaks); an expect
// with no key gets the trace, the texts and boxes the named changes changed,
// and the undo history.
std::vector<std::pair<std::string, OrderedJson>> ObserveChecks(const Expectations& expect, const CheckView& view,
                                                              bool atEnd);

// The trace as the trace check reads it: lines, each ending in "\n", when it
// is all whole lines; else its exact bytes as one text. None when it is not
// UTF-8 (a drawing's code page), which a scenario file cannot hold.
std::optional<OrderedJson> TraceJson(const std::string& trace);

// Shared by the checks' messages.
std::string QuotedList(const std::vector<std::string>& items);
std::string StepName(int step);  // "step 3", "start-up", "shut-down"

// The checks, by the files they are in.
CheckKind TraceCheck();
CheckKind CallsCheck();
CheckKind ProblemsCheck();
CheckKind TextsCheck();
CheckKind UndoCheck();
CheckKind RedoCheck();
CheckKind OpenedCheck();
CheckKind MenuCheck();
CheckKind AddOnCheck();
CheckKind LifecycleCheck();
CheckKind LiveHandlesCheck();
CheckKind LeaksCheck();
CheckKind AlertsCheck();
CheckKind InputsCheck();
CheckKind DialogsCheck();
CheckKind ItemsCheck();
CheckKind PalettesCheck();
CheckKind BoxesCheck();
CheckKind MovesCheck();

}  // namespace host

#endif
