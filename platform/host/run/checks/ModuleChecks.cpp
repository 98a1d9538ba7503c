// What the module did since the previous expect:
//   trace     its trace, byte for byte (banner dates and times by form)
//   calls     its calls per host entry (entries not listed are not checked)
//   problems  the problems the host noted, all and only (checked always)
//   opened    its ShellExecuteA calls, all and only, in order
#include "run/checks/Checks.h"

#include "HostTable.h"
#include "util/Text.h"

namespace host {

namespace {

// ---- trace -------------------------------------------------------------------

std::string ReadTrace(const Json& value, const ReadContext&, const std::string& where)
{
    // A string is taken as it stands, while each line of an array gets a newline added: ["a", "b"]
    // becomes "a\nb\n". A trace whose last line has no newline can therefore only be given as a
    // string, and [] means an empty trace.
    if (value.is_string())
        return value.get<std::string>();
    RequireType(value, where, value.is_array(), "a string (exact bytes) or an array of lines");
    std::string trace;
    for (size_t i = 0; i < value.size(); ++i)
        trace += String(value[i], At(where, i)) + "\n";
    return trace;
}

void CheckTrace(const std::string& expected, CheckRun& check)
{
    const std::string trace = check.window.trace.Text();
    if (!TraceMatches(expected, trace))
        check.Fail(TraceDifference(expected, trace));
}

// ---- calls ---------------------------------------------------------------------

std::map<int, int> ReadCalls(const Json& object, const ReadContext&, const std::string& where)
{
    RequireType(object, where, object.is_object(), "an object of entry numbers and call counts");
    std::map<int, int> calls;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        // Only the plain decimal spelling is accepted: "0" and "42" pass, while "", "-1" and "042"
        // do not. With leading zeros allowed, "42" and "042" would be two keys for one entry and
        // the later would overwrite the earlier in the map.
        const bool digits = !key.empty() && key.size() <= 3 &&
                            key.find_first_not_of("0123456789") == std::string::npos &&
                            (key.size() == 1 || key[0] != '0');
        // The order matters: std::stoi runs only on a key already known to be one to three digits,
        // so it can neither throw nor overflow. The table size itself is already out of range, as
        // entries count from 0.
        if (!digits || std::stoi(key) >= API_HostTableSize)
            Fail(At(where, key), QuotedExcerpt(key) + " is not an entry number 0..390");
        calls[std::stoi(key)] = (int)Integer(it.value(), At(where, key), 0, INT32_MAX);
    }
    return calls;
}

void CheckCalls(const std::map<int, int>& expected, CheckRun& check)
{
    for (const auto& [entry, count] : expected) {
        // An entry that was not called may be absent from the window's map, and that counts as 0
        // calls. An expected count of 0 thus states that the entry was not called, and find looks
        // it up without adding it.
        auto found = check.window.calls.find(entry);
        const int actual = found == check.window.calls.end() ? 0 : found->second;
        check.Expect(actual == count, "entry " + std::to_string(entry) + " was called " + std::to_string(actual) +
                                          " times, expected " + std::to_string(count));
    }
}

// ---- problems --------------------------------------------------------------------

std::vector<ProblemPattern> ReadProblems(const Json& list, const ReadContext&, const std::string& where)
{
    // Called only for its refusal of anything but an array; the returned reference is not needed.
    Array(list, where);
    std::vector<ProblemPattern> problems;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        // A plain string must equal the whole text of a problem, while the object form asks only
        // for a part of it. The flag stored with the text tells ProblemMatches which of the two
        // applies.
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

bool ProblemMatches(const ProblemPattern& pattern, const std::string& text)
{
    // An empty text with contains set is found in every string, so such a pattern matches any one
    // problem, whatever it says.
    return pattern.contains ? text.find(pattern.text) != std::string::npos : text == pattern.text;
}

void CheckProblems(const std::vector<ProblemPattern>& expected, CheckRun& check)
{
    const std::vector<Problem>& actual = check.window.problems;
    // Marks the problems already claimed, so that one problem cannot satisfy two patterns. A
    // problem noted twice needs two patterns; with one, the second is reported as unexpected.
    std::vector<bool> used(actual.size(), false);
    std::string missing, unexpected;
    // Patterns are served in the order written, each taking the first free problem it matches. The
    // problems need not come in that order: A, B noted and B, A expected leaves nothing missing
    // and nothing over.
    for (const ProblemPattern& pattern : expected) {
        bool found = false;
        // The loop ends as soon as found is set, which keeps a pattern from claiming every problem
        // it matches.
        for (size_t i = 0; i < actual.size() && !found; ++i)
            if (!used[i] && ProblemMatches(pattern, actual[i].text))
                used[i] = found = true;
        if (!found)
            missing += "\n      missing: " + std::string(pattern.contains ? "one containing " : "") +
                       QuotedExcerpt(pattern.text, SentenceSize);
    }
    for (size_t i = 0; i < actual.size(); ++i)
        if (!used[i])
            unexpected += "\n      unexpected (" + StepName(actual[i].step) + "): " +
                          QuotedExcerpt(actual[i].text, SentenceSize);
    // Missing and unexpected ones go into a single failure, so a text that changed slightly is
    // seen next to the pattern it no longer matches. With no patterns and no problems both strings
    // are empty and the check holds.
    if (!missing.empty() || !unexpected.empty())
        check.Fail("the problems are not the expected ones" + unexpected + missing);
}

// ---- opened ------------------------------------------------------------------------

std::vector<OpenExpectation> ReadOpened(const Json& value, const ReadContext&, const std::string& where)
{
    RequireType(value, where, value.is_array(), "an array of {\"verb\": ..., \"file\": ...}");
    std::vector<OpenExpectation> opened;
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string at = At(where, i);
        const Json& item = value[i];
        CheckObject(item, at, {"verb", "file", "launched"});
        OpenExpectation open;
        open.file = String(Required(item, at, "file"), At(at, "file"));
        if (item.contains("verb")) {
            // The verb is an optional within an optional. Without the key the outer one is empty
            // and any verb will do; null sets the outer one to an empty inner one, which demands a
            // call without a verb. The inner type is spelled out because assigning std::nullopt
            // would clear the outer one and lose that difference.
            const Json& verb = item["verb"];
            if (verb.is_null())
                open.verb = std::optional<std::string>();
            else
                open.verb = std::optional<std::string>(String(verb, At(at, "verb")));
        }
        // Left unset without the key, so CheckOpened does not compare whether the file was
        // launched.
        if (item.contains("launched"))
            open.launched = Bool(item["launched"], At(at, "launched"));
        opened.push_back(open);
    }
    return opened;
}

void CheckOpened(const std::vector<OpenExpectation>& expected, CheckRun& check)
{
    const std::vector<ShellOpen>& actual = check.window.opens;
    // With different lengths held starts as false and the loop does not run, so expected[i] is
    // never read past its end. With equal lengths the calls are compared pair by pair, and the
    // first difference stops the loop.
    bool held = actual.size() == expected.size();
    for (size_t i = 0; held && i < actual.size(); ++i)
        held = actual[i].file == expected[i].file && (!expected[i].verb || actual[i].verb == *expected[i].verb) &&
               (!expected[i].launched || actual[i].launched == *expected[i].launched);
    if (held)
        return;
    auto verbText = [](const std::optional<std::string>& verb) { return verb ? QuotedExcerpt(*verb) : "no verb"; };
    // Both lists are shown whole, since a single added call shifts all that follow it. An expected
    // entry shows only what it asks for: "any verb" where the verb is open, and nothing about
    // launching where that is unset.
    std::string shown, wanted;
    for (const ShellOpen& open : actual)
        shown += "\n      " + verbText(open.verb) + " " + QuotedExcerpt(open.file, SentenceSize) +
                 (open.launched ? ", launched" : "");
    for (const OpenExpectation& open : expected)
        wanted += "\n      " + (open.verb ? verbText(*open.verb) : std::string("any verb")) + " " +
                  QuotedExcerpt(open.file, SentenceSize) +
                  (open.launched ? (*open.launched ? ", launched" : ", not launched") : std::string());
    check.Fail("the module opened" + (shown.empty() ? std::string(" nothing") : shown) + "\n    expected" +
               (wanted.empty() ? std::string(" nothing") : wanted));
}

// ---- what each sees, written as its value (run --accept) ---------------------------

std::optional<OrderedJson> ObserveTrace(const std::string*, const CheckView& view)
{
    return TraceJson(view.window.trace.Text());
}

// The entries the expect counts (all that were called, where it counts none).
std::optional<OrderedJson> ObserveCalls(const std::map<int, int>* expected, const CheckView& view)
{
    OrderedJson calls = OrderedJson::object();
    // An expectation keeps its keys and gets new counts, 0 included. For expected entries 5 and 9,
    // with 5 called three times and 7 once, the result is {"5": 3, "9": 0}; without an expectation
    // it would be {"5": 3, "7": 1}.
    if (expected != nullptr) {
        for (const auto& [entry, count] : *expected) {
            auto found = view.window.calls.find(entry);
            calls[std::to_string(entry)] = found == view.window.calls.end() ? 0 : found->second;
        }
    } else {
        for (const auto& [entry, count] : view.window.calls)
            calls[std::to_string(entry)] = count;
    }
    return calls;
}

std::optional<OrderedJson> ObserveProblems(const std::vector<ProblemPattern>*, const CheckView& view)
{
    OrderedJson problems = OrderedJson::array();
    // Each problem is written with its full text whatever the expectation held, so a {"contains":
    // ...} pattern is not carried over.
    for (const Problem& problem : view.window.problems) {
        // One text that JSON cannot hold gives up the whole list. Leaving just that one out would
        // write a list that CheckProblems then fails, with the problem as unexpected.
        if (!IsUtf8(problem.text))
            return std::nullopt;
        problems.push_back(problem.text);
    }
    return problems;
}

std::optional<OrderedJson> ObserveOpened(const std::vector<OpenExpectation>*, const CheckView& view)
{
    OrderedJson opened = OrderedJson::array();
    for (const ShellOpen& open : view.window.opens) {
        if (!IsUtf8(open.file) || (open.verb && !IsUtf8(*open.verb)))
            return std::nullopt;
        // The verb is always written, with null for a call without one, because leaving it out
        // would read back as any verb. Whether the file was launched is not written, so the value
        // read back does not check it.
        opened.push_back({{"verb", open.verb ? OrderedJson(*open.verb) : OrderedJson(nullptr)}, {"file", open.file}});
    }
    return opened;
}

}  // namespace

CheckKind TraceCheck()
{
    return Observing(MakeCheckKind<std::string>("trace", CheckKind::Scope::Everywhere, ReadTrace, CheckTrace),
                     ObserveTrace);
}

CheckKind CallsCheck()
{
    return Observing(MakeCheckKind<std::map<int, int>>("calls", CheckKind::Scope::Everywhere, ReadCalls, CheckCalls),
                     ObserveCalls);
}

CheckKind ProblemsCheck()
{
    // The empty list at the end is the expectation that applies where none is written, so any
    // problem the host notes fails unless it is listed.
    return Observing(MakeCheckKind<std::vector<ProblemPattern>>("problems", CheckKind::Scope::Everywhere,
                                                                ReadProblems, CheckProblems,
                                                                std::vector<ProblemPattern>{}),
                     ObserveProblems);
}

CheckKind OpenedCheck()
{
    return Observing(MakeCheckKind<std::vector<OpenExpectation>>("opened", CheckKind::Scope::Everywhere, ReadOpened,
                                                                 CheckOpened),
                     ObserveOpened);
}

}  // namespace host
