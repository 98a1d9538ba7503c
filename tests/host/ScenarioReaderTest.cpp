#include "Scenario.h"

#include "HostErrors.h"
#include "HostRecords.h"

#include <gtest/gtest.h>

namespace {

using host::ParseScenario;
using host::ScenarioError;

// A plan with a text t1, a label l1 and a wall w1, and the given rest.
std::string WithPlan(const std::string& rest)
{
    return R"({"plan": [{"id": "t1", "type": "text", "text": "Room"},
                        {"id": "l1", "type": "label", "text": "L"},
                        {"id": "w1", "type": "wall"}])" +
           (rest.empty() ? std::string() : ", " + rest) + "}";
}

struct BadCase {
    std::string json;
    std::string where;
    std::string what;  // a part of the message
};

TEST(ScenarioReader, RefusesBadScenariosNamingWhereAndWhat)
{
    const BadCase cases[] = {
        {"{\"plan\": [], \"steps\": [}", "1:24", "invalid JSON"},
        {"{\n  \"plan\": [],\n  \"steps\": [] ,,\n}", "3:16", "invalid JSON"},
        {"", "1:1", "invalid JSON"},
        {"[]", "/", "must be an object, not an array"},
        {WithPlan(""), "/", "\"steps\" is missing"},
        {WithPlan(R"("steps": [], "stpes": [])"), "/stpes", "unknown key \"stpes\""},
        {WithPlan(R"("steps": [{"expect": {"texts": {}, "texts": {}}}])"), "/steps/0/expect/texts", "duplicate key"},
        {R"({"plan": [{"id": "a", "type": "text"}, {"id": "a", "type": "wall"}], "steps": []})", "/plan/1/id",
         "duplicate element id \"a\" (also at /plan/0)"},
        {R"({"plan": [{"id": "a", "type": "roof"}], "steps": []})", "/plan/0/type", "unknown element type \"roof\""},
        {R"({"plan": [{"id": "a", "type": "text", "text": 5}], "steps": []})", "/plan/0/text",
         "must be a string, not a number"},
        {R"({"plan": [{"id": "a", "type": "wall", "text": "x"}], "steps": []})", "/plan/0/text",
         "only texts and labels"},
        {R"({"plan": [{"id": "a", "type": "label", "labelKind": "TXT"}], "steps": []})", "/plan/0/labelKind",
         "must be 4 characters"},
        {R"({"plan": [{"id": "a", "type": "text", "testField": 1}], "steps": []})", "/plan/0/testField",
         "only labels"},
        {R"({"plan": [{"id": "a", "type": "text", "box": [5, 0, 1, 1]}], "steps": []})", "/plan/0/box",
         "xMin is greater than xMax"},
        {R"({"plan": [{"id": "a", "type": "text", "box": [0, 2, 1, 1]}], "steps": []})", "/plan/0/box",
         "yMin is greater than yMax"},
        {R"({"plan": [{"id": "a", "type": "text", "box": [0, 0, 1]}], "steps": []})", "/plan/0/box",
         "must be [xMin, yMin, xMax, yMax]"},
        {R"({"plan": [{"id": "a", "type": "text", "unterminated": true}], "steps": []})", "/plan/0/unterminated",
         "without a text"},
        {WithPlan(R"("selection": ["t1", "x"], "steps": [])"), "/selection/1", "no element \"x\""},
        {WithPlan(R"("selection": ["t1", "t1"], "steps": [])"), "/selection/1", "listed twice"},
        {WithPlan(R"("host": {"faults": [{"entry": 391, "null": true}]}, "steps": [])"), "/host/faults/0/entry",
         "out of range 0..390"},
        {WithPlan(R"("host": {"faults": [{"entry": 143, "answer": "APIERR_NOPE"}]}, "steps": [])"),
         "/host/faults/0/answer", "unknown error name"},
        {WithPlan(R"("host": {"faults": [{"entry": 143, "answer": 0}]}, "steps": [])"), "/host/faults/0/answer",
         "not NoError"},
        {WithPlan(R"("host": {"faults": [{"entry": 53, "answer": "APIERR_GENERAL"}]}, "steps": [])"),
         "/host/faults/0/entry", "can only be nulled"},
        {WithPlan(R"("host": {"faults": [{"entry": 190, "answer": 1, "elements": ["t1"]}]}, "steps": [])"),
         "/host/faults/0/elements", "not about one element"},
        {WithPlan(R"("host": {"faults": [{"entry": 143, "answer": 1, "call": 0}]}, "steps": [])"),
         "/host/faults/0/call", "out of range"},
        {WithPlan(R"("host": {"faults": [{"entry": 10, "null": true, "answer": 1}]}, "steps": [])"),
         "/host/faults/0/answer", "never called"},
        {WithPlan(R"("steps": [{"menu": true}])"), "/steps/0/menu", "must be an item text"},
        {WithPlan(R"("steps": [{"menu": "-"}])"), "/steps/0/menu", "separator"},
        {WithPlan(R"("steps": [{"menu": 1.5}])"), "/steps/0/menu", "must be a whole number"},
        {WithPlan(R"("steps": [{"menu": {"menuId": 70000, "item": 1}}])"), "/steps/0/menu/menuId", "out of range"},
        {WithPlan(R"("steps": [{"menu": 1, "select": []}])"), "/steps/0", "exactly one of"},
        {WithPlan(R"("steps": [{"expect": {"texts": {"w1": null}}}])"), "/steps/0/expect/texts/w1",
         "only texts and labels"},
        {WithPlan(R"("steps": [{"expect": {"calls": {"391": 1}}}])"), "/steps/0/expect/calls/391",
         "not an entry number"},
        {WithPlan(R"("steps": [{"expect": {"calls": {"055": 1}}}])"), "/steps/0/expect/calls/055",
         "not an entry number"},
        {WithPlan(R"("steps": [{"expect": {"lifecycle": {"ReleaseAddOn": 0}}}])"),
         "/steps/0/expect/lifecycle/ReleaseAddOn", "can only be null"},
        {WithPlan(R"("steps": [{"expect": {"menu": {"registered": false, "title": "T"}}}])"), "/steps/0/expect/menu",
         "not registered has no title"},
        {WithPlan(R"("steps": [{"expect": {"leaks": 0}}])"), "/steps/0/expect/leaks", "unknown key"},
        {WithPlan(R"("steps": [{"expect": {"trace": ["a", 1]}}])"), "/steps/0/expect/trace/1", "must be a string"},
        {WithPlan(R"("steps": [{"expect": {"undo": [{"title": "T", "changes": ["zz"]}]}}])"),
         "/steps/0/expect/undo/0/changes/0", "no element \"zz\""},
        {WithPlan(R"("steps": [], "expectAtEnd": {"liveHandles": 0})"), "/expectAtEnd/liveHandles", "unknown key"},
    };
    for (const BadCase& c : cases) {
        try {
            ParseScenario(c.json, "case");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.where, c.where) << c.json << "\n -> " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.what), std::string::npos)
                << c.json << "\n -> " << error.what();
        }
    }
}

TEST(ScenarioReader, ReadsAFullScenarioWithItsDefaults)
{
    host::Scenario scenario = ParseScenario(WithPlan(R"(
        "host": {"environmentCode": 7,
                 "faults": [{"entry": 152, "answer": "APIERR_BADINDEX", "elements": ["l1"], "call": 2},
                            {"entry": 73, "answer": 2164654185},
                            {"entry": 56, "null": true}]},
        "selection": ["w1", "t1"],
        "steps": [{"menu": "To Uppercase"}, {"menu": 2}, {"menu": {"menuId": 32501, "item": -1}},
                  {"select": []},
                  {"expect": {"trace": ["a", ""], "problems": ["p", {"contains": "q"}],
                              "texts": {"t1": "ROOM", "l1": null}, "lifecycle": {"Initialize": "NoError",
                              "RegisterInterface": null}, "menu": null}}],
        "expectAtEnd": {"leaks": 1, "trace": "exact"})"),
                                            "name");
    ASSERT_EQ(scenario.plan.size(), 3u);
    const host::Element& text = scenario.plan[0];
    EXPECT_EQ(text.index, 1);
    EXPECT_TRUE(text.editable);
    EXPECT_FALSE(text.unterminated);
    EXPECT_EQ(scenario.plan[1].labelKind, API_LabelKind_Text);
    EXPECT_EQ(scenario.plan[1].testField, 0);
    EXPECT_FALSE(scenario.plan[2].text.has_value());
    EXPECT_EQ(scenario.plan[2].index, 3);
    EXPECT_LT(scenario.plan[0].box.xMax, scenario.plan[1].box.xMin) << "default boxes stand in a row";

    EXPECT_EQ(scenario.environmentCode, 7);
    ASSERT_EQ(scenario.faults.size(), 3u);
    EXPECT_EQ(scenario.faults[0].answer, APIERR_BADINDEX);
    EXPECT_EQ(scenario.faults[0].call, 2);
    EXPECT_EQ(scenario.faults[1].answer, APIERR_BADPARS + 1) << "a code given as a number";
    EXPECT_TRUE(scenario.faults[2].null);

    ASSERT_EQ(scenario.steps.size(), 5u);
    EXPECT_EQ(scenario.steps[1].pick.kind, host::MenuPick::Kind::ItemNumber);
    EXPECT_EQ(scenario.steps[2].pick.menuId, 32501);
    const host::Expectations& expect = scenario.steps[4].expect;
    EXPECT_EQ(expect.where, "/steps/4/expect");
    EXPECT_EQ(*expect.trace, "a\n\n");
    EXPECT_TRUE((*expect.problems)[1].contains);
    for (const auto& [id, text] : *expect.texts)
        EXPECT_EQ(text.has_value(), id == "t1") << id << ": null means no text";
    EXPECT_FALSE(expect.menu->registered);
    for (const auto& [name, result] : *expect.lifecycle)
        EXPECT_EQ(result.has_value(), name == "Initialize") << name << ": null means not called";
    EXPECT_EQ(*scenario.expectAtEnd->trace, "exact");
    EXPECT_EQ(*scenario.expectAtEnd->leaks, 1);
}

}  // namespace
