// A scenario written back with what a run observed (run --accept): only the
// expects' bytes change, whatever the file's layout; what is written reads
// back as the same scenario with the observed values.
#include "run/AcceptedScenario.h"
#include "run/ScenarioReader.h"

#include <gtest/gtest.h>

namespace {

using host::ObservedExpect;
using host::OrderedJson;

// Results are compared byte for byte, so spacing, escapes and line ends outside the changed values
// are checked as well. The double space after "55": in one case is there to show that an untouched
// key is not written anew.
TEST(AcceptedScenario, WritesOnlyTheExpectsWhateverTheLayout)
{
    // The observed values are a list of key and value pairs, shared by most cases. A key of the
    // expect that is not in the list, such as "calls", keeps its text.
    const std::vector<std::pair<std::string, OrderedJson>> texts = {{"texts", {{"t1", "ROOM"}}}};
    const std::string plan = R"("plan": [{"id": "t1", "type": "text", "text": "Room"}])";
    // The path in `observed` says where the expect belongs. An index equal to the number of steps,
    // such as /steps/1/expect with one step, asks for a new step at the end. An empty list, as in
    // the expectAtEnd case, leaves that expect as it is.
    const struct {
        const char*                 what;
        std::string                 text;
        std::vector<ObservedExpect> observed;
        std::string                 accepted;
    } cases[] = {
        {"an empty expect, on one line", "{" + plan + R"(, "steps": [{"menu": 1}, {"expect": {}}]})",
         {{"/steps/1/expect", texts}},
         "{" + plan + R"(, "steps": [{"menu": 1}, {"expect": {"texts": {"t1": "ROOM"}}}]})"},
        {"a key rewritten, the others kept as written",
         "{" + plan + ",\n \"steps\": [\n  {\"expect\": {\"calls\": {\"55\":  1},\n              \"texts\": {\"t1\": \"x\"}}}\n ]}",
         {{"/steps/0/expect", texts}},
         "{" + plan + ",\n \"steps\": [\n  {\"expect\": {\"calls\": {\"55\":  1},\n              \"texts\": {\"t1\": \"ROOM\"}}}\n ]}"},
        {"a key added after the last", "{" + plan + ",\n \"steps\": [\n  {\"expect\": {\"calls\": {\"55\": 1}}}\n ]}",
         {{"/steps/0/expect", texts}},
         "{" + plan + ",\n \"steps\": [\n  {\"expect\": {\"calls\": {\"55\": 1},\n    \"texts\": {\"t1\": \"ROOM\"}}}\n ]}"},
        {"keys written with escapes", "{" + plan + R"(, "st\u0065ps": [{"\u0065xpect": {"texts": {"t1": "x"}}}]})",
         {{"/steps/0/expect", texts}},
         "{" + plan + R"(, "st\u0065ps": [{"\u0065xpect": {"texts": {"t1": "ROOM"}}}]})"},
        {"no expect: one after the last step", "{" + plan + R"(, "steps": [{"menu": 1}]})",
         {{"/steps/1/expect", texts}},
         "{" + plan + R"(, "steps": [{"menu": 1},)" + "\n" + R"({"expect": {"texts": {"t1": "ROOM"}}}]})"},
        {"no step at all", "{" + plan + ",\n  \"steps\": []\n}", {{"/steps/0/expect", texts}},
         "{" + plan + ",\n  \"steps\": [\n    {\"expect\": {\"texts\": {\"t1\": \"ROOM\"}}}\n  ]\n}"},
        {"line ends of the file's own", "{" + plan + ",\r\n  \"steps\": [{\"expect\": {\"calls\": {}}}]\r\n}",
         {{"/steps/0/expect", texts}},
         "{" + plan + ",\r\n  \"steps\": [{\"expect\": {\"calls\": {},\r\n    \"texts\": {\"t1\": \"ROOM\"}}}]\r\n}"},
        {"problems at the end: an expectAtEnd", "{" + plan + ",\n  \"steps\": [{\"expect\": {}}]\n}",
         {{"/steps/0/expect", {}}, {"/expectAtEnd", {{"problems", OrderedJson::array({"p"})}}}},
         "{" + plan + ",\n  \"steps\": [{\"expect\": {}}],\n  \"expectAtEnd\": {\"problems\": [\"p\"]}\n}"},
        {"what holds already: nothing written", "{" + plan + R"(, "steps": [{"expect": {"texts": {"t1": "ROOM"}}}]})",
         {{"/steps/0/expect", texts}}, "{" + plan + R"(, "steps": [{"expect": {"texts": {"t1": "ROOM"}}}]})"},
    };
    for (const auto& c : cases) {
        const std::string accepted = host::AcceptedScenario(c.text, c.observed);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // Parsing catches a result that matches its expected text but is no valid scenario, for
        // example through a wrong comma in both.
        EXPECT_NO_THROW(host::ParseScenario(accepted, "accepted")) << c.what << "\n" << accepted;
    }
}

TEST(AcceptedScenario, ALongValueIsWrittenALineAnItem)
{
    // Twelve strings of 37 or 38 characters make a value too long for one line, unlike the single
    // "p" above, which stays on its line.
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back("a trace line of some length, number " + std::to_string(i));
    const std::string text = R"({"plan": [],
  "steps": [
    {"expect": {}}
  ]
})";
    const std::string accepted = host::AcceptedScenario(text, {{"/steps/0/expect", {{"trace", lines}}}});
    // Indentation grows by two from the step's own line: 4 spaces for the step, 6 for the key, 8
    // for each item. Only the text up to the first item is compared; the parse below covers the
    // rest.
    EXPECT_NE(accepted.find("    {\"expect\": {\n      \"trace\": [\n        \"a trace line of some length, number 0\",\n"),
              std::string::npos)
        << accepted;
    const host::Scenario scenario = host::ParseScenario(accepted, "accepted");
    // Still one step: the empty expect was filled in place and no second one was added after it.
    ASSERT_EQ(scenario.steps.size(), 1u);
}

}  // namespace
