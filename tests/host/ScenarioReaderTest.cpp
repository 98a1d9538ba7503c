/*
 * Checks how a JSON scenario becomes a Scenario, and how a bad one is refused with a ScenarioError
 * that carries a place and a message. The tests run tables of small documents through
 * ParseScenario: refused ones are compared by place and message, accepted ones are read back
 * through the typed As and Find accessors of steps and checks. The last two tests compare two
 * routes to the same result, a plain element against the strict reader and a plan placed before
 * its steps against one placed after them. The tests share no mutable state, so they can run in
 * any order; WithPlan and ReadTextsAndBoxes are the helpers that build input and flatten output.
 */
#include "run/ScenarioReader.h"

#include "HostErrors.h"
#include "HostRecords.h"
#include "run/ElementReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

using host::ParseScenario;
using host::ScenarioError;

// A plan with a text t1, a label l1 and a wall w1, and the given rest.
std::string WithPlan(const std::string& rest)
{
    // The rest is one or more object members without outer braces, such as "steps": []. The comma
    // is written only when there is a rest, so WithPlan("") is still valid JSON and is refused for
    // its missing "steps", not for its syntax.
    return R"({"plan": [{"id": "t1", "type": "text", "text": "Room"},
                        {"id": "l1", "type": "label", "text": "L"},
                        {"id": "w1", "type": "wall"}])" +
           (rest.empty() ? std::string() : ", " + rest) + "}";
}

// One refused document. The place must match in full while the message needs only to contain the
// given part, so wording around that part can change without touching the table.
struct BadCase {
    std::string json;
    // Takes two forms: line:column, counted from 1, when the text is not JSON at all, and a
    // pointer with array positions counted from 0 when the JSON is well formed but its content is
    // refused.
    std::string where;
    std::string what;  // a part of the message
};

// Covers the plan, the selection, the host faults, the menu steps and the basic checks. Each
// document is meant to hold a single mistake, so that the place reported can only be the one in
// the table.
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
        {WithPlan(R"("selection": ["t1", 5], "steps": [])"), "/selection/1", "must be a string, not a number"},
        {WithPlan(R"("selection": "t1", "steps": [])"), "/selection", "must be an array"},
        {WithPlan(R"("host": {"faults": [{"entry": 391, "null": true}]}, "steps": [])"), "/host/faults/0/entry",
         "out of range 0..390"},
        {WithPlan(R"("host": {"faults": [{"entry": 143, "answer": "APIERR_NOPE"}]}, "steps": [])"),
         "/host/faults/0/answer", "unknown error name"},
        {WithPlan(R"("host": {"faults": [{"entry": 143, "answer": 0}]}, "steps": [])"), "/host/faults/0/answer",
         "not NoError"},
        {WithPlan(R"("host": {"faults": [{"entry": 57, "answer": "APIERR_GENERAL"}]}, "steps": [])"),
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
    // A failed check inside the loop does not end it, so one run reports every case that went
    // wrong.
    for (const BadCase& c : cases) {
        try {
            // The second argument names the scenario; it plays no part in what the cases compare.
            ParseScenario(c.json, "case");
            // Reached only when the parse did not throw. Without this line a bad scenario that is
            // accepted would pass the test unnoticed.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ScenarioError& error) {
            // Compared in full: a right message at a parent or sibling key would still send the
            // writer of a scenario to the wrong spot.
            EXPECT_EQ(error.where, c.where) << c.json << "\n -> " << error.what();
            // The search looks in the whole message, and the JSON is printed on failure because
            // the cases have no names of their own.
            EXPECT_NE(std::string(error.what()).find(c.what), std::string::npos)
                << c.json << "\n -> " << error.what();
        }
    }
}

// The steps a user takes on dialogs and inputs, and the checks of what the
// module put before the user: each mistake named where it is.
TEST(ScenarioReader, RefusesBadInteractiveStepsAndChecks)
{
    // Wrong length and wrong member type are told apart by place: "at": [1, 2, 3] is refused at
    // /steps/0/click/at, while "at": [1.5, 2] is refused at its first member, /steps/0/click/at/0.
    // A range such as "9-1" is refused at its key since its end lies before its start. Flags like
    // "cancel" and "closeBox" accept only true, because their presence already says what to do. An
    // id that differs only in case, "T1", is refused with "t1" as a suggestion.
    const BadCase cases[] = {
        {WithPlan(R"("steps": [{"click": {"item": 1, "anchor": 2}}])"), "/steps/0/click", "exactly one of \"item\""},
        {WithPlan(R"("steps": [{"click": {"dialog": "Align"}}])"), "/steps/0/click", "exactly one of"},
        {WithPlan(R"("steps": [{"click": {"anchor": 10}}])"), "/steps/0/click/anchor", "out of range 1..9"},
        {WithPlan(R"("steps": [{"click": {"direction": "diagonal"}}])"), "/steps/0/click/direction",
         "unknown direction \"diagonal\" (known: \"vertical\", \"horizontal\", \"tangential\")"},
        {WithPlan(R"("steps": [{"click": {"dialog": "About", "anchor": 1}}])"), "/steps/0/click/anchor",
         "\"About\" has no anchor buttons"},
        {WithPlan(R"("steps": [{"click": {"closeBox": false}}])"), "/steps/0/click/closeBox", "must be true"},
        {WithPlan(R"("steps": [{"click": {"at": [1, 2, 3]}}])"), "/steps/0/click/at", "must be [x, y]"},
        {WithPlan(R"("steps": [{"click": {"at": [1.5, 2]}}])"), "/steps/0/click/at/0", "whole number"},
        {WithPlan(R"("steps": [{"click": {"item": 1, "delivered": "no"}}])"), "/steps/0/click/delivered",
         "true or false"},
        {WithPlan(R"("steps": [{"click": {"item": 1, "dialog": ""}}])"), "/steps/0/click/dialog", "not be empty"},
        {WithPlan(R"("steps": [{"click": {"item": 1, "button": 1}}])"), "/steps/0/click/button", "unknown key"},
        {WithPlan(R"("steps": [{"hover": {"item": 1, "at": [1, 2]}}])"), "/steps/0/hover", "exactly one of"},
        {WithPlan(R"("steps": [{"hover": {"at": [1]}}])"), "/steps/0/hover/at", "must be [x, y]"},
        {WithPlan(R"("steps": [{"hover": {"item": 1, "tooltip": 3}}])"), "/steps/0/hover/tooltip", "a string"},
        {WithPlan(R"("steps": [{"expect": {"dialogs": [{"title": "Align", "size": [1]}]}}])"),
         "/steps/0/expect/dialogs/0/size", "[width, height]"},
        {WithPlan(R"("steps": [{"message": {"item": 1}}])"), "/steps/0/message", "\"message\" is missing"},
        {WithPlan(R"("steps": [{"message": {"message": 70000}}])"), "/steps/0/message/message", "out of range"},
        {WithPlan(R"("steps": [{"control": {"dialog": "Align"}}])"), "/steps/0/control", "\"message\" is missing"},
        {WithPlan(R"("steps": [{"point": [1]}])"), "/steps/0/point", "must be [x, y] or [x, y, z]"},
        {WithPlan(R"("steps": [{"point": {"x": 1}}])"), "/steps/0/point", "must be [x, y] or [x, y, z]"},
        {WithPlan(R"("steps": [{"lineEnd": [1, "2"]}])"), "/steps/0/lineEnd/1", "must be a number"},
        {WithPlan(R"("steps": [{"cancel": false}])"), "/steps/0/cancel", "must be true"},
        {WithPlan(R"("steps": [{"picture": "../plan"}])"), "/steps/0/picture", "not a path"},
        {WithPlan(R"("steps": [{"picture": "Busy"}])"), "/steps/0/picture", "lowercase"},
        {WithPlan(R"("steps": [{"picture": ""}])"), "/steps/0/picture", "1 to 64"},
        {WithPlan(R"("steps": [{}])"), "/steps/0", "exactly one of \"menu\", \"select\", \"selectWindow\", \"expect\", \"click\""},
        {WithPlan(R"("steps": [{"expect": {"alerts": [{"buttons": ["Ok"]}]}}])"), "/steps/0/expect/alerts/0",
         "\"message\" is missing"},
        {WithPlan(R"("steps": [{"expect": {"alerts": [3]}}])"), "/steps/0/expect/alerts/0", "an alert's message"},
        {WithPlan(R"("steps": [{"expect": {"inputs": [{"point": "P", "line": "L"}]}}])"), "/steps/0/expect/inputs/0",
         "exactly one of \"point\" and \"line\""},
        {WithPlan(R"("steps": [{"expect": {"inputs": [{"point": "P", "from": [0, 0]}]}}])"),
         "/steps/0/expect/inputs/0/from", "only a line has a start"},
        {WithPlan(R"("steps": [{"expect": {"dialogs": "Align"}}])"), "/steps/0/expect/dialogs", "must be an array"},
        {WithPlan(R"("steps": [{"expect": {"items": {"Align": {"9-1": {"enabled": true}}}}}])"),
         "/steps/0/expect/items/Align/9-1", "not an item number or a range"},
        {WithPlan(R"("steps": [{"expect": {"items": {"Align": {"x": {}}}}}])"), "/steps/0/expect/items/Align/x",
         "not an item number or a range"},
        {WithPlan(R"("steps": [{"expect": {"items": {"Align": {"1": {"icon": "layout*2"}}}}}])"),
         "/steps/0/expect/items/Align/1/icon", "\"layout+50\""},
        {WithPlan(R"("steps": [{"expect": {"items": {"Align": {"1": {"shown": true}}}}}])"),
         "/steps/0/expect/items/Align/1/shown", "unknown key"},
        {WithPlan(R"("steps": [{"expect": {"boxes": {"zz": [0, 0, 1, 1]}}}])"), "/steps/0/expect/boxes/zz",
         "no element \"zz\""},
        {WithPlan(R"("steps": [{"expect": {"boxes": {"t1": {"box": [2, 0, 1, 1]}}}}])"),
         "/steps/0/expect/boxes/t1/box", "xMin is greater than xMax"},
        {WithPlan(R"("steps": [{"expect": {"boxes": {"t1": [0, 2, 1, 1]}}}])"), "/steps/0/expect/boxes/t1",
         "yMin is greater than yMax"},
        {WithPlan(R"("steps": [{"expect": {"boxes": {"t1": [0, 0, "1", 1]}}}])"), "/steps/0/expect/boxes/t1/2",
         "must be a number, not a string"},
        {WithPlan(R"("steps": [{"expect": {"boxes": {"t1": [0, 0, 1]}}}])"), "/steps/0/expect/boxes/t1",
         "must be [xMin, yMin, xMax, yMax]"},
        {WithPlan(R"("steps": [{"expect": {"texts": {"t1": 5}}}])"), "/steps/0/expect/texts/t1",
         "must be a string, not a number"},
        {WithPlan(R"("steps": [{"expect": {"texts": {"T1": "x"}}}])"), "/steps/0/expect/texts/T1",
         "no element \"T1\" in the plan (did you mean \"t1\"?)"},
        {WithPlan(R"("steps": [{"expect": {"moves": {"t1": [1, 2, 3]}}}])"), "/steps/0/expect/moves/t1",
         "must be [dx, dy]"},
        {WithPlan(R"("steps": [{"expect": {"moves": {"t1": [[1, 2], {"by": [1]}]}}}])"),
         "/steps/0/expect/moves/t1/1/by", "must be [dx, dy]"},
        {WithPlan(R"("steps": [{"expect": {"moves": {"t1": {"by": [1, 0], "exact": 1}}}}])"),
         "/steps/0/expect/moves/t1/exact", "true or false"},
        {WithPlan(R"("steps": [{"expect": {"palettes": [{"flags": 3}]}}])"), "/steps/0/expect/palettes/0",
         "\"dialog\" is missing"},
    };
    // Same procedure as in the test above: falling through the parse is a failure, and place and
    // message part are checked separately so that a failure shows which of them is off.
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

// A long text in a bad scenario is quoted by its start and its length, in
// the message and in the pointer alike; the message says what and where.
TEST(ScenarioReader, LongTextsInMessagesAreCutToTheirStart)
{
    // Much longer than what a message may quote, and made of one repeated letter, so the cut can
    // be checked by counting.
    const std::string longText(5000, 'k');
    // The cut form of a key: its first 40 characters and three dots. The length follows
    // separately, with a space before it in a message and without one in a pointer.
    const std::string start = std::string(40, 'k') + "...";
    // The expected numbers follow from the text. In the first case 42 characters precede the 5000
    // letters, so the input ends at column 5043. The last token read is the opening quote plus
    // 5000 letters, 5001 bytes, quoted as the quote and 39 letters, which again makes 40. With a
    // line end inside, the JSON library spells that character as <U+000A>, 8 more bytes, which
    // gives 5009.
    const struct {
        std::string json;
        // A long key is shortened in its own segment of the pointer, so the segments behind it,
        // such as /1/shown, stay readable.
        std::string where;
        // Longer than the message parts of the tables above, since here the exact cut and byte
        // count are what is tested.
        std::string message;
    } cases[] = {
        {"{\"plan\": [], \"steps\": [], \"description\": \"" + longText, "1:5043",
         "invalid JSON: syntax error while parsing value - invalid string: missing closing quote; last read: '\\\"" +
             std::string(39, 'k') + "...' (5001 bytes)"},
        {"{\"plan\": [], \"" + longText + "\n\": 1}", "1:5015",
         "invalid JSON: syntax error while parsing object key - invalid string: control character U+000A (LF) must be "
         "escaped to \\u000A or \\n; last read: '\\\"" + std::string(39, 'k') + "...' (5009 bytes); expected string "
         "literal"},
        {"{\"plan\": [], \"steps\": [], \"description\": \"" + longText + "\n\"}", "1:5043",
         "invalid JSON: syntax error while parsing value - invalid string: control character U+000A (LF) must be "
         "escaped to \\u000A or \\n; last read: '\\\"" + std::string(39, 'k') + "...' (5009 bytes)"},
        {WithPlan(R"("steps": [{"expect": {"items": {")" + longText + R"(": {"1": {"shown": 1}}}}}])"),
         "/steps/0/expect/items/" + start + "(5000 bytes)/1/shown", "unknown key \"shown\""},
        {WithPlan(R"("steps": [], ")" + longText + R"(": 1, ")" + longText + R"(": 2)"), "/" + start + "(5000 bytes)",
         "duplicate key \"" + start + "\" (5000 bytes)"},
        {WithPlan(R"("steps": [{"expect": {"calls": {")" + longText + R"(": 1}}}])"),
         "/steps/0/expect/calls/" + start + "(5000 bytes)", "\"" + start + "\" (5000 bytes) is not an entry number"},
    };
    for (const auto& c : cases) {
        try {
            ParseScenario(c.json, "case");
            // Only the beginning of the input is printed; the full 5000 letters would bury the
            // test log.
            ADD_FAILURE() << "accepted: " << c.json.substr(0, 100);
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.where, c.where) << c.json.substr(0, 100);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // Place and message are limited together, because both could quote the same long key:
            // the duplicate key case has it in each.
            EXPECT_LT(error.where.size() + std::string(error.what()).size(), 300u) << error.what();
        }
    }
}

// The accepting counterpart of the refusals above: one scenario with clicks, inputs, a dialog
// message, a picture and the newer checks, read back value by value, with attention to what is
// filled in when a key is left out.
TEST(ScenarioReader, ReadsInteractiveStepsAndChecks)
{
    // Keys are left out on purpose: the first click has no dialog, "point" has no z and the
    // message has no data value. The "items" keys use both forms, the range "1-9" and the single
    // number "13".
    host::Scenario scenario = ParseScenario(WithPlan(R"(
        "steps": [{"click": {"direction": "tangential", "delivered": false}},
                  {"click": {"dialog": "About Zarik Solutions", "at": [270, 163]}},
                  {"point": [1, 2]}, {"lineEnd": [3, 4, 5]}, {"cancel": true},
                  {"message": {"message": 6, "item": 10}},
                  {"picture": "busy-1"},
                  {"expect": {"moves": {"t1": [1, 0], "l1": [[0, 1], {"by": [0, 2], "exact": true}]},
                              "items": {"Align": {"1-9": {"icon": "layout+50", "enabled": false}, "13": {"icon": 32512}}},
                              "inputs": [{"line": "Complete align line.", "from": [1, 3]}],
                              "alerts": ["Points are too close together"]}}],
        "expectAtEnd": {"palettes": [], "dialogs": []})"),
                                            "name");
    // An ASSERT, because the lines below index up to steps[7] and would read past the end of a
    // shorter list.
    ASSERT_EQ(scenario.steps.size(), 8u);
    // As gives the typed content of a step, so the type asked for has to be the one that the
    // step's key produced: a Click for "click", an InputStep for "point", "lineEnd" and "cancel".
    const host::Click& direction = scenario.steps[0].As<host::Click>();
    EXPECT_EQ(direction.target, host::Click::Target::Direction);
    EXPECT_EQ(direction.direction, "tangential");
    EXPECT_FALSE(direction.dialog.has_value()) << "no title: the newest open dialog";
    // Compared as an optional, so the test tells an explicit false from a key that was not given.
    EXPECT_EQ(direction.delivered, std::optional<bool>(false));
    const host::Click& at = scenario.steps[1].As<host::Click>();
    EXPECT_EQ(at.target, host::Click::Target::Point);
    // x is a plain value beside the target kind, and means something here only because target is
    // Point, as checked just before.
    EXPECT_EQ(at.x, 270);
    EXPECT_EQ(*at.dialog, "About Zarik Solutions");
    EXPECT_EQ(scenario.steps[2].As<host::InputStep>().at.z, 0) << "z defaults to 0";
    EXPECT_EQ(scenario.steps[3].As<host::InputStep>().at.z, 5);
    EXPECT_EQ(scenario.steps[4].As<host::InputStep>().kind, host::InputStep::Kind::Cancel);
    // The step gives only "message" and "item", so the data value falls back to 0.
    EXPECT_EQ(scenario.steps[5].As<host::DialogMessage>().msgData, 0);

    const host::Expectations& expect = scenario.steps[7].As<host::Expectations>();
    // Find looks a check up by its key and gives a null pointer for one that the scenario does not
    // have, so the direct dereference relies on "moves" being present above.
    const auto& moves = expect.Find("moves")->As<std::vector<host::ElementMovesExpectation>>();
    ASSERT_EQ(moves.size(), 2u);
    // Elements are told apart by id and not by position, so the test does not depend on the order
    // in which the reader lists them.
    for (const host::ElementMovesExpectation& element : moves) {
        SCOPED_TRACE(element.id);
        // For "l1" the value [[0, 1], {"by": [0, 2], "exact": true}] gives two moves; for "t1" the
        // value [1, 0] is itself the one move. The reader has to look at the first member to tell
        // the two apart. The ASSERT also protects back() below from an empty list.
        ASSERT_EQ(element.moves.size(), element.id == "l1" ? 2u : 1u) << "[dx, dy] is one move, a list several";
        // Only the last move of "l1" is written in the object form with "exact": true; a bare pair
        // leaves the flag false.
        EXPECT_EQ(element.moves.back().exact, element.id == "l1");
    }
    const auto& items = expect.Find("items")->As<std::vector<host::DialogItemsExpectation>>();
    ASSERT_EQ(items.size(), 1u);
    // "1-9" stays one expectation with first 1 and last 9 and is not spread into nine; "13"
    // becomes a range whose two ends are equal.
    for (const host::ItemExpectation& item : items[0].items) {
        SCOPED_TRACE(item.where);
        if (item.first == 1) {
            EXPECT_EQ(item.last, 9);
            // An icon is given in one of two ways that exclude each other here: "layout+50" fills
            // layoutOffset with 50 and leaves iconId empty, while the number 32512 fills iconId.
            EXPECT_EQ(item.layoutOffset, std::optional<Int32>(50));
            EXPECT_FALSE(item.iconId.has_value());
        } else {
            EXPECT_EQ(item.last, 13);
            EXPECT_EQ(item.iconId, std::optional<Int32>(32512));
        }
    }
    // Both lists are empty in the JSON but still count as checks: an empty list expects that there
    // is nothing, which differs from leaving the key out.
    EXPECT_EQ(scenario.expectAtEnd->checks.size(), 2u) << "new checks are allowed at the end";
}

// Reads a scenario that uses the host settings, a selection, the forms of a menu pick and the null
// forms of checks, and looks at the defaults of the plan elements that WithPlan leaves short.
TEST(ScenarioReader, ReadsAFullScenarioWithItsDefaults)
{
    // The three faults show the three ways to give one: an error by name, limited to an element
    // and a call; an error by number; and a nulled entry. The number 2164654185 is above
    // 2147483647, the largest signed 32-bit value, so it reaches the reader as a larger integer
    // and still has to come out as the right code.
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
    // Guards the indexing into plan below.
    ASSERT_EQ(scenario.plan.size(), 3u);
    const host::Element& text = scenario.plan[0];
    // Elements are numbered from 1 in plan order, so plan[0] has index 1 and plan[2] has index 3.
    EXPECT_EQ(text.index, 1);
    EXPECT_TRUE(text.editable);
    EXPECT_FALSE(text.unterminated);
    EXPECT_EQ(scenario.plan[1].labelKind, API_LabelKind_Text);
    EXPECT_EQ(scenario.plan[1].testField, 0);
    // An element without a text has an empty optional, not an empty string; the two must stay
    // distinct because a text may itself be empty.
    EXPECT_FALSE(scenario.plan[2].text.has_value());
    EXPECT_EQ(scenario.plan[2].index, 3);
    EXPECT_LT(scenario.plan[0].box.xMax, scenario.plan[1].box.xMin) << "default boxes stand in a row";

    // The order is that of the file, "w1" before "t1", and not that of the plan, where "t1" comes
    // first.
    EXPECT_EQ(scenario.selection, (std::vector<std::string>{"w1", "t1"}));
    EXPECT_EQ(scenario.environmentCode, 7);
    ASSERT_EQ(scenario.faults.size(), 3u);
    // A name in "answer" is turned into its code while reading, so what runs the scenario sees
    // only numbers.
    EXPECT_EQ(scenario.faults[0].answer, APIERR_BADINDEX);
    EXPECT_EQ(scenario.faults[0].call, 2);
    EXPECT_EQ(scenario.faults[1].answer, APIERR_BADPARS + 1) << "a code given as a number";
    EXPECT_TRUE(scenario.faults[2].null);

    ASSERT_EQ(scenario.steps.size(), 5u);
    EXPECT_EQ(scenario.steps[1].kind, "menu");
    EXPECT_EQ(scenario.steps[1].number, 2);
    // The JSON type picks the kind: the number 2 is an item number, whereas the string "To
    // Uppercase" in the step before is an item text.
    EXPECT_EQ(scenario.steps[1].As<host::MenuPick>().kind, host::MenuPick::Kind::ItemNumber);
    EXPECT_EQ(scenario.steps[2].As<host::MenuPick>().menuId, 32501);
    const host::Expectations& expect = scenario.steps[4].As<host::Expectations>();
    // The pointer counts from 0, so the fifth step is /steps/4. It is kept with the expectations
    // so that a check failing later can still name its place in the file.
    EXPECT_EQ(expect.where, "/steps/4/expect");
    // The lines are joined with a line end after each one, not between them: "a" and "" give
    // "a\n\n", so a trailing empty line is not lost.
    EXPECT_EQ(expect.Find("trace")->As<std::string>(), "a\n\n");
    EXPECT_EQ(expect.Find("trace")->where, "/steps/4/expect/trace");
    // A plain string and an object with "contains" may be mixed in one list; only the second entry
    // here is of the object form.
    EXPECT_TRUE(expect.Find("problems")->As<std::vector<host::ProblemPattern>>()[1].contains);
    for (const auto& [id, text] : expect.Find("texts")->As<host::TextsExpectation>())
        EXPECT_EQ(text.has_value(), id == "t1") << id << ": null means no text";
    // "menu": null is a check in its own right, that no menu is registered, so Find returns it
    // instead of a null pointer.
    EXPECT_FALSE(expect.Find("menu")->As<host::MenuExpectation>().registered);
    for (const auto& [name, result] : expect.Find("lifecycle")->As<host::LifecycleExpectation>())
        EXPECT_EQ(result.has_value(), name == "Initialize") << name << ": null means not called";
    // "calls" is not in the step at all. This null pointer is how a check that was not asked for
    // differs from one whose value is null.
    EXPECT_EQ(expect.Find("calls"), nullptr);
    // At the end "trace" is a word and not a list, but is held in the same string type. It is kept
    // as written, without the line end that list lines get.
    EXPECT_EQ(scenario.expectAtEnd->Find("trace")->As<std::string>(), "exact");
    // "leaks" is accepted here, under "expectAtEnd"; the first table shows the same key refused in
    // the "expect" of a step.
    EXPECT_EQ(scenario.expectAtEnd->Find("leaks")->As<int>(), 1);
}

}  // namespace

namespace {

// A syntax error's message gives its line:column and, where a rule fits,
// what was most likely meant; hostile texts get a message all the same.
TEST(ScenarioReader, SyntaxErrorsSayWhereAndHintAtWhatWasMeant)
{
    // The column is that of the last character read when the error is found, not where the mistake
    // begins. In {"plan": [] "steps": []} the key "steps" spans columns 13 to 19 and the error is
    // at 1:19. An input that just stops is reported one past its end: {"steps": [ has 11
    // characters, giving 1:12. The text "q\"uote" checks that an escaped quote is not taken for
    // the end of a text.
    const struct {
        std::string json;
        // Left empty where the column would only follow from the 100000 characters of filler; the
        // place is then not compared.
        std::string where;
        std::string hint;  // empty: none
    } cases[] = {
        {"", "1:1", "(the file is empty?)"},
        {"  \n ", "2:2", "(the file is empty?)"},
        {R"({"steps": [1, 2,]})", "1:17", "(a comma before `]`?)"},
        {R"({"plan": [], "steps": [],})", "1:26", "(a comma before `}`?)"},
        {R"({"plan": [] "steps": []})", "1:19", "(a comma missing before this?)"},
        {R"({"a": "q\"uote" "b": 1})", "1:19", "(a comma missing before this?)"},
        {"[1 true]", "1:7", "(a comma missing before this?)"},
        {"{'plan': []}", "1:2", "(texts and keys are in double quotes, \"like this\"?)"},
        {"{\"plan\": [] // the plan\n}", "1:13", "(JSON has no comments"},
        {R"({"box": [NaN]})", "1:10", "(JSON has no NaN or Infinity"},
        {R"({"box": [-Infinity]})", "1:11", "(JSON has no NaN or Infinity"},
        {R"({plan: []})", "1:2", "(keys are in double quotes"},
        {"{\"text\": \"two\nlines\"}", "1:14", "(a line end inside a text: write it as \\n?)"},
        {R"({"steps": [)", "1:12", "(the file ends before the document does"},
        {R"({"text": "open)", "1:15", "(a text without its closing `\"`?)"},
        {R"({"plan": []} {"plan": []})", "1:14", "(more after the end of the document?)"},
        // hostile: quotes, backslashes and lengths that a hint must walk through
        {"{\"a\": \"" + std::string(100000, '\\') + "\" \"b\"}", "", ""},
        {"[" + std::string(100000, '"') + "]", "", ""},
        {std::string(100000, '\\'), "1:1", ""},
        {"[\"" + std::string(100000, 'x') + "\" 1]", "", "(a comma missing before this?)"},
    };
    for (const auto& c : cases) {
        try {
            ParseScenario(c.json, "hints");
            ADD_FAILURE() << "accepted: " << c.json.substr(0, 80);
        } catch (const ScenarioError& error) {
            const std::string what = error.what();
            // The long inputs still have to be refused with a ScenarioError; only their place is
            // left open.
            if (!c.where.empty()) {
                EXPECT_EQ(error.where, c.where) << c.json.substr(0, 80) << ": " << what;
            }
            // rfind with position 0 can match only at the very start, so this tests the prefix
            // without searching the whole message.
            EXPECT_EQ(what.rfind("invalid JSON: ", 0), 0u) << what;
            // An empty hint leaves this part of the message unchecked; the prefix and the length
            // are still tested.
            if (!c.hint.empty()) {
                EXPECT_NE(what.find(c.hint), std::string::npos) << c.json.substr(0, 80) << ": " << what;
            }
            // Holds for the inputs of 100000 characters too, so neither the quoted token nor the
            // hint may grow with the input.
            EXPECT_LE(what.size(), 300u) << c.json.substr(0, 80);
        }
    }
}

// A plan element read straight from its events is the one the strict reader
// reads; anything the strict reader would refuse or that is not plainly an
// element is left to it.
TEST(ScenarioReader, PlainElementsAreReadAsTheStrictReaderReadsThem)
{
    // One element and whether the quick reader is expected to take it. A false is not always a bad
    // element: it means that the decision is left to the strict reader.
    struct ElementCase {
        const char* json;
        bool        plain;  // read straight from its events
    };
    // The accepted rows vary the key order and reach for edge values: 18446744073709551615 is the
    // largest unsigned 64-bit integer and, as a double, still lies below 1.9e19, so that box is in
    // order. The refused rows stay close to valid ones: 2147483648 is one more than a signed
    // 32-bit field can hold, 1.0 is not written as an integer, and "testField" belongs to labels,
    // not texts.
    const ElementCase cases[] = {
        {R"({"id": "t1", "type": "text", "text": "Room", "box": [0, -1.5, 2e3, 4]})", true},
        {R"({"type": "label", "id": "l1", "labelKind": "ABCD", "testField": -7, "text": null})", true},
        {R"({"id": "w", "type": "wall", "editable": false, "box": [18446744073709551615, 0, 1.9e19, 1]})", true},
        {R"({"id": "t", "type": "text", "text": "a\u0000b", "unterminated": true, "testField": 2147483647})", false},
        {R"({"id": "l", "type": "label", "testField": 2147483648})", false},
        {R"({"id": "l", "type": "label", "testField": 1.0})", false},
        {R"({"id": "l", "type": "label", "labelKind": "TXT"})", false},
        {R"({"id": "", "type": "text"})", false},
        {R"({"id": "t", "type": "Text"})", false},
        {R"({"id": "t", "type": "text", "unterminated": true})", false},
        {R"({"id": "t", "type": "text", "unterminated": true, "text": null})", false},
        {R"({"id": "w", "type": "wall", "text": null})", false},
        {R"({"id": "t", "type": "text", "box": [1, 0, 0, 1]})", false},
        {R"({"id": "t", "type": "text", "box": [0, 0, 1]})", false},
        {R"({"id": "t", "type": "text", "box": [0, 0, 1, [1]]})", false},
        {R"({"id": "t", "type": "text", "box": {"box": [0, 0, 1, 1]}})", false},
        {R"({"id": "t", "type": "text", "id2": 1})", false},
        {R"({"id": "t"})", false},
        {R"({"id": ["t"], "type": "text"})", false},
        {R"(["t", "text"])", false},
        {R"("t")", false},
    };
    for (const ElementCase& test : cases) {
        SCOPED_TRACE(test.json);
        // Parsed directly and not through ParseScenario, so that both readers get the very same
        // value and no other part of a scenario can refuse first.
        const host::Json value = host::Json::parse(test.json);
        host::Element plain;
        // Both readers are given position 3; the strict one also takes the pointer /plan/3, which
        // it needs to name the place of a refusal.
        const bool read = host::ReadPlainElement(host::JsonTape::Of(value), 3, plain);
        EXPECT_EQ(read, test.plain);
        // After a refusal the contents of plain are not looked at, and the strict reader is not
        // called, since it would throw on many of these rows.
        if (!read)
            continue;
        const host::Element strict = host::ReadElement(value, "/plan/3", 3);
        EXPECT_EQ(plain.id, strict.id);
        EXPECT_EQ(plain.typeID, strict.typeID);
        EXPECT_EQ(plain.text, strict.text);
        EXPECT_EQ(plain.unterminated, strict.unterminated);
        EXPECT_EQ(plain.labelKind, strict.labelKind);
        EXPECT_EQ(plain.testField, strict.testField);
        EXPECT_EQ(plain.editable, strict.editable);
        // Compares bytes, not values, so both readers have to convert each number to exactly the
        // same double; 0.0 and -0.0 would count as different here though == calls them equal.
        EXPECT_EQ(std::memcmp(&plain.box, &strict.box, sizeof plain.box), 0);
    }
}

}  // namespace

namespace {

// The texts and boxes of a scenario's expects, or its refusal, as one text.
std::string ReadTextsAndBoxes(const std::string& json)
{
    std::string read;
    try {
        const host::Scenario scenario = ParseScenario(json, "case");
        // Holds pointers into scenario, which is why they are gathered and used inside the same
        // block: they do not outlive it.
        std::vector<const host::Expectations*> expects;
        for (const host::Step& step : scenario.steps)
            if (step.kind == "expect")
                expects.push_back(&step.As<host::Expectations>());
        // Goes last, after the expects of the steps, so the output order is the same wherever the
        // key stands in the JSON.
        if (scenario.expectAtEnd)
            expects.push_back(&*scenario.expectAtEnd);
        for (const host::Expectations* expect : expects) {
            // Written even when the expect has neither texts nor boxes, so that a parse which
            // succeeded leaves some output.
            read += expect->where + "\n";
            // Ids are printed in the order the reader keeps them, so a difference in order alone
            // also makes two results differ.
            if (const host::CheckValue* texts = expect->Find("texts"))
                for (const auto& [id, text] : texts->As<host::TextsExpectation>())
                    read += texts->where + " " + id + "=" + (text ? "\"" + *text + "\"" : "null") + "\n";
            if (const host::CheckValue* boxes = expect->Find("boxes"))
                for (const host::BoxExpectation& box : boxes->As<std::vector<host::BoxExpectation>>()) {
                    // Large enough for the longest line: a double in %a form takes up to 24
                    // characters, so four of them, three spaces, " exact" and the closing zero
                    // come to 106.
                    char corners[128];
                    // %a writes a double in hexadecimal without rounding, so two corners that
                    // differ in the last bit give different text.
                    std::snprintf(corners, sizeof corners, "%a %a %a %a%s", box.box.xMin, box.box.yMin, box.box.xMax,
                                  box.box.yMax, box.exact ? " exact" : "");
                    read += boxes->where + " " + box.id + "=" + corners + "\n";
                }
        }
    } catch (const ScenarioError& error) {
        // Assigned and not appended: a refusal is the whole result, with both its place and its
        // message, so two routes that refuse for different reasons do not compare equal.
        read = "refused at " + error.where + ": " + error.what();
    }
    return read;
}

// An expect's texts and boxes are taken member by member as the file is
// parsed once the plan is read (steps after the plan), and read from the
// document otherwise (steps before it): plain members and those refused,
// in any order, give the same expectations in the same order, or the same
// refusal at the same place, either way.
TEST(ScenarioReader, TextsAndBoxesTakenAsParsedReadAsFromTheDocument)
{
    // "t0" stands last in the plan although it sorts before "t1", so plan order and sorted order
    // cannot be mistaken for one another in the results.
    const char* plan = R"("plan": [{"id": "t1", "type": "text", "text": "Room"},
                                   {"id": "l1", "type": "label", "text": "L"},
                                   {"id": "w1", "type": "wall"}, {"id": "t0", "type": "text"}])";
    // Several rows hold more than one mistake, such as the unknown ids "zz" and "aa", or a box of
    // three numbers beside one of five: both routes have to settle on the same one. Others pair
    // good members with a refusal elsewhere, as in valid boxes followed by a bad "calls" key. The
    // numbers 18446744073709551615 and -9223372036854775808 are the ends of the unsigned and
    // signed 64-bit ranges, which the JSON library stores as different kinds.
    const char* expects[] = {
        R"({"texts": {"t1": "ROOM", "l1": null, "t0": "a\u0000b"}, "boxes": {"w1": [0, 0, 1e300, 2], "t1": [-1, 0, 0, 0]}})",
        R"({"texts": {"t1": "A", "l1": {"text": "x"}}})",
        R"({"texts": {"w1": null, "t1": "A"}})",
        R"({"texts": {"zz": "A", "t1": "A", "aa": "B"}})",
        R"({"texts": {"t1": "A", "T0": "x"}})",
        R"({"texts": {"t1": ["A"]}})",
        R"({"texts": []})",
        R"({"texts": {}, "boxes": {}})",
        R"({"boxes": {"w1": {"box": [0, 0, 1, 1], "exact": true}, "t1": [0, 0, 1, 1], "l1": [1, 0, 2, 1]}})",
        R"({"boxes": {"t1": [0, 0, 1, 1], "l1": [2, 0, 1, 1]}})",
        R"({"boxes": {"t1": [0, 0, 1, 1], "l1": [0, 0, 1, "1"]}})",
        R"({"boxes": {"t1": [0, 0, 1], "l1": [0, 0, 1, 1, 1]}})",
        R"({"boxes": {"t1": [0, 0, 1, [1]], "l1": 5}})",
        R"({"boxes": {"t1": {"box": [0, 0, 1, 1], "exact": 1}}})",
        R"({"boxes": {"t1": [0, 0, 1, 1]}, "calls": {"x": 1}})",
        R"({"boxes": {"t1": [0, 0, 18446744073709551615, 1], "l1": [-9223372036854775808, 0, 0, 1]}})",
        R"({"texts": {"t1": "A"}, "unknown": 1})",
    };
    for (const char* expect : expects) {
        SCOPED_TRACE(expect);
        // The first round has the expect only in a step; the second repeats it under
        // "expectAtEnd", so the same members are read in both positions of one document.
        for (const char* atEnd : {"", R"(, "expectAtEnd": )"}) {
            // The menu step comes first so that the expect sits at /steps/1, not at position 0,
            // where a wrong step number could go unnoticed.
            const std::string steps = std::string(R"("steps": [{"menu": "To Uppercase"}, {"expect": )") + expect +
                                      "}]" + (*atEnd != '\0' ? atEnd + std::string(expect) : "");
            // The plan comes first here, so the ids are known by the time the expects are parsed.
            const std::string taken = ReadTextsAndBoxes("{" + std::string(plan) + ", " + steps + "}");
            // Same members with the plan last. Swapping them leaves the refusals comparable
            // because these rows are all well-formed JSON: their places are pointers, which do not
            // depend on the order of the keys, while a line:column would.
            EXPECT_EQ(taken, ReadTextsAndBoxes("{" + steps + ", " + plan + "}"));
            // Two empty strings would also be equal, so this makes sure that the comparison above
            // had something to compare.
            EXPECT_FALSE(taken.empty());
        }
    }
}

}  // namespace
