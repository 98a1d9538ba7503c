// What the module put before the user since the previous expect:
//   alerts  the alerts it showed, all and only, in order
//   inputs  the points and lines it asked for, all and only, in order
#include "run/checks/Checks.h"

#include "util/NumberText.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// ---- alerts ---------------------------------------------------------------------

std::vector<AlertExpectation> ReadAlerts(const Json& list, const ReadContext&, const std::string& where)
{
    Array(list, where);
    std::vector<AlertExpectation> alerts;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        AlertExpectation alert;
        if (list[i].is_string()) {
            alert.message = list[i].get<std::string>();
        } else if (list[i].is_object()) {
            CheckObject(list[i], at, {"message", "buttons"});
            alert.message = String(Required(list[i], at, "message"), At(at, "message"));
            if (list[i].contains("buttons")) {
                const Json& buttons = Array(list[i]["buttons"], At(at, "buttons"));
                // Engaged before the loop, so that an empty list still counts as given: "buttons":
                // [] expects an alert with no buttons, while leaving the key out leaves the
                // buttons unchecked in CheckAlerts.
                alert.buttons.emplace();
                for (size_t k = 0; k < buttons.size(); ++k)
                    alert.buttons->push_back(String(buttons[k], At(At(at, "buttons"), k)));
            }
        } else {
            Fail(at, "must be an alert's message or {\"message\": ..., \"buttons\": [...]}, not " +
                         TypeName(list[i]));
        }
        alerts.push_back(alert);
    }
    return alerts;
}

void CheckAlerts(const std::vector<AlertExpectation>& expected, CheckRun& check)
{
    const std::vector<dg::Alert>& actual = check.window.alerts;
    // The counts are compared first because the loop indexes both lists by i: with two alerts
    // shown and one expected, held is false at once and expected[1] is never read. With none on
    // either side the check holds.
    bool held = actual.size() == expected.size();
    for (size_t i = 0; held && i < actual.size(); ++i)
        held = actual[i].message == expected[i].message &&
               (!expected[i].buttons || actual[i].buttons == *expected[i].buttons);
    if (held)
        return;
    // On a mismatch both lists are written out whole, not just the first difference. Shown alerts
    // carry their buttons in every case, expected ones only where the scenario gave a list to
    // check.
    std::string shown, wanted;
    for (const dg::Alert& alert : actual)
        shown += "\n      " + QuotedExcerpt(alert.message, SentenceSize) + " with " + QuotedList(alert.buttons);
    for (const AlertExpectation& alert : expected)
        wanted += "\n      " + QuotedExcerpt(alert.message, SentenceSize) +
                  (alert.buttons ? " with " + QuotedList(*alert.buttons) : "");
    check.Fail("the alerts were" + (shown.empty() ? std::string(" none") : shown) + "\n    expected" +
               (wanted.empty() ? std::string(" none") : wanted));
}

// ---- inputs ---------------------------------------------------------------------------

std::vector<InputExpectation> ReadInputs(const Json& list, const ReadContext&, const std::string& where)
{
    Array(list, where);
    std::vector<InputExpectation> inputs;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        CheckObject(list[i], at, {"point", "line", "from"});
        InputExpectation input;
        // Equal means that both keys are there or neither is, and both cases are refused. From
        // here on input.line alone tells which key holds the prompt.
        if (list[i].contains("point") == list[i].contains("line"))
            Fail(at, "an input has exactly one of \"point\" and \"line\" (its prompt)");
        input.line = list[i].contains("line");
        input.prompt = String(list[i][input.line ? "line" : "point"], At(at, input.line ? "line" : "point"));
        if (list[i].contains("from")) {
            // CheckInputs compares a start whenever one is given, so a start is let through only
            // for a line.
            if (!input.line)
                Fail(At(at, "from"), "only a line has a start");
            input.from = Coordinates(list[i]["from"], At(at, "from"));
        }
        inputs.push_back(input);
    }
    return inputs;
}

// Compares each axis by itself with an inclusive tolerance: 0.1 + 0.2 and 0.3, about 5.6e-17
// apart, are near, while 1e-8 on a single axis is too far. A coordinate that is not a number is
// near nothing, itself included.
bool Near(const API_Coord3D& a, const API_Coord3D& b)
{
    return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9 && std::fabs(a.z - b.z) <= 1e-9;
}

void CheckInputs(const std::vector<InputExpectation>& expected, CheckRun& check)
{
    const std::vector<InputRequest>& actual = check.window.inputs;
    // Same scheme as CheckAlerts: equal counts first, then pairs by position, so the same requests
    // in another order do not hold. The start is compared last, and only where the scenario gave
    // one.
    bool held = actual.size() == expected.size();
    for (size_t i = 0; held && i < actual.size(); ++i)
        held = (actual[i].kind == InputRequest::Kind::Line) == expected[i].line &&
               actual[i].prompt == expected[i].prompt && (!expected[i].from || Near(actual[i].lineStart, *expected[i].from));
    if (held)
        return;
    std::string shown, wanted;
    for (const InputRequest& input : actual)
        shown += "\n      " + std::string(input.kind == InputRequest::Kind::Line ? "a line " : "a point ") +
                 QuotedExcerpt(input.prompt, SentenceSize) +
                 (input.kind == InputRequest::Kind::Line ? " from " + PointText(input.lineStart) : std::string()) +
                 " (" + StepName(input.step) + ")";
    for (const InputExpectation& input : expected)
        wanted += "\n      " + std::string(input.line ? "a line " : "a point ") +
                  QuotedExcerpt(input.prompt, SentenceSize) +
                  (input.from ? " from " + PointText(*input.from) : std::string());
    check.Fail("the module asked for" + (shown.empty() ? std::string(" no input") : shown) + "\n    expected" +
               (wanted.empty() ? std::string(" none") : wanted));
}

// ---- what each sees, written as its value (run --accept) ---------------------------

// By message, with the buttons where the expect checks any.
std::optional<OrderedJson> ObserveAlerts(const std::vector<AlertExpectation>* expected, const CheckView& view)
{
    // The form is settled once for the whole list: if a single expectation checks buttons, every
    // alert is written as an object with its buttons. With no expectation, or none with buttons,
    // each is its bare message. ReadAlerts takes both forms.
    const bool buttons = expected != nullptr && std::any_of(expected->begin(), expected->end(),
                                                            [](const AlertExpectation& alert) { return alert.buttons; });
    OrderedJson alerts = OrderedJson::array();
    for (const dg::Alert& alert : view.window.alerts) {
        // One message that is not UTF-8 gives up the whole value; leaving out that alert alone
        // would make the list look complete.
        if (!IsUtf8(alert.message))
            return std::nullopt;
        if (buttons)
            alerts.push_back({{"message", alert.message}, {"buttons", alert.buttons}});
        else
            alerts.push_back(alert.message);
    }
    return alerts;
}

// The expectation is unnamed because the form does not depend on it: a line is written with its
// start whether or not the expect checks one. A line from (1.5, 2) gets its prompt under "line"
// and [1.5, 2.0] under "from".
std::optional<OrderedJson> ObserveInputs(const std::vector<InputExpectation>*, const CheckView& view)
{
    OrderedJson inputs = OrderedJson::array();
    for (const InputRequest& input : view.window.inputs) {
        if (!IsUtf8(input.prompt))
            return std::nullopt;
        if (input.kind == InputRequest::Kind::Line)
            inputs.push_back({{"line", input.prompt}, {"from", {input.lineStart.x, input.lineStart.y}}});
        else
            inputs.push_back({{"point", input.prompt}});
    }
    return inputs;
}

}  // namespace

// Reader, comparer and observer all work on the expectation type named as the template argument,
// so a change of that type touches all three.
CheckKind AlertsCheck()
{
    return Observing(MakeCheckKind<std::vector<AlertExpectation>>("alerts", CheckKind::Scope::Everywhere, ReadAlerts,
                                                                  CheckAlerts),
                     ObserveAlerts);
}

CheckKind InputsCheck()
{
    return Observing(MakeCheckKind<std::vector<InputExpectation>>("inputs", CheckKind::Scope::Everywhere, ReadInputs,
                                                                  CheckInputs),
                     ObserveInputs);
}

}  // namespace host
