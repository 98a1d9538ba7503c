// Undo and redo where the module never takes them: one named change that
// changes the same element more than once. The scenarios show the rest
// (tests/scenarios/undo-redo.json).
#include "session/UndoHistory.h"

#include "HostRecords.h"

#include <gtest/gtest.h>

namespace {

using host::Box;
using host::Element;
using host::ElementChange;
using host::Plan;
using host::UndoHistory;

// Plays a named change against a plan that the test edits by hand, because Record is handed no
// plan and takes just the before and after values. Undo and Redo are then given that plan and must
// rewrite it from the records. Five records cover two elements inside one change, so the order in
// which they are applied shows in the result. The last part follows a second change through
// opening and closing to see when the undone one is dropped.
Plan TwoTexts()
{
    Plan plan;
    for (const char* id : {"t1", "t2"}) {
        Element element;
        element.id = id;
        element.typeID = API_TextID;
        element.text = std::string("a");
        element.box = {0, 0, 1, 1};
        plan.Add(element);
    }
    return plan;
}

TEST(UndoHistory, UndoGoesBackThroughEveryChangeOfAnElementAndRedoForth)
{
    Plan plan = TwoTexts();
    UndoHistory history;
    const Box first{0.1, 0.2, 1.1, 1.2}, second{0.30000000000000004, 0.2, 1.3, 1.2};
    ASSERT_TRUE(history.OpenChange("Twice"));
    history.Record(ElementChange::OfText(plan.FindById("t1")->index, std::string("a"), std::string("b")));
    history.Record(ElementChange::OfText(plan.FindById("t1")->index, std::string("b"), std::nullopt));
    history.Record(ElementChange::OfPlace(plan.FindById("t1")->index, Box{0, 0, 1, 1}, first));
    history.Record(ElementChange::OfPlace(plan.FindById("t1")->index, first, second));
    history.Record(ElementChange::OfText(plan.FindById("t2")->index, std::string("a"), std::string("c")));
    plan.FindById("t1")->text.reset();
    plan.FindById("t1")->box = second;
    plan.FindById("t2")->text = "c";

    EXPECT_FALSE(history.Undo(plan, 1)) << "not while the change is open";
    ASSERT_TRUE(history.CloseChange());
    EXPECT_FALSE(history.Undo(plan, 2));
    EXPECT_FALSE(history.Redo(plan, 1));
    EXPECT_EQ(plan.FindById("t2")->text, "c") << "a refused undo changes nothing";

    ASSERT_TRUE(history.Undo(plan, 1));
    EXPECT_EQ(plan.FindById("t1")->text, "a") << "the first before, not the last";
    EXPECT_EQ(plan.FindById("t1")->box.xMin, 0);
    EXPECT_EQ(plan.FindById("t2")->text, "a");
    EXPECT_TRUE(history.Closed().empty());
    ASSERT_EQ(history.Undone().size(), 1u);
    EXPECT_EQ(history.Undone()[0].changes.size(), 5u) << "the record is kept whole";

    ASSERT_TRUE(history.Redo(plan, 1));
    EXPECT_EQ(plan.FindById("t1")->text, std::nullopt) << "the last after: no text";
    EXPECT_EQ(plan.FindById("t1")->box.xMin, 0.30000000000000004);
    EXPECT_EQ(plan.FindById("t2")->text, "c");

    // A new change closed discards what an undo left to redo.
    ASSERT_TRUE(history.Undo(plan, 1));
    ASSERT_TRUE(history.OpenChange("Other"));
    EXPECT_EQ(history.Undone().size(), 1u) << "kept while the new change is open";
    ASSERT_TRUE(history.CloseChange());
    EXPECT_TRUE(history.Undone().empty());
    ASSERT_EQ(history.Closed().size(), 1u);
    EXPECT_EQ(history.Closed()[0].serial, 2u);
}

// The history keeps its bytes: past them the oldest applied changes are let
// go, never the latest, however large; what is let go is counted, so that
// the changes applied are still counted from the session's first, and the
// changes kept undo and redo as before.
TEST(UndoHistory, KeepsItsBytesByLettingGoOfTheOldestChangesNeverTheLatest)
{
    Plan plan = TwoTexts();
    const std::string big(1000, 'x');
    UndoHistory history(2500);  // about two changes of one 1000-byte text
    auto change = [&](const char* title, const std::string& text) {
        ASSERT_TRUE(history.OpenChange(title));
        const std::optional<std::string> before = plan.FindById("t1")->text;
        plan.FindById("t1")->text = text;
        history.Record(ElementChange::OfText(plan.FindById("t1")->index, before, text));
        ASSERT_TRUE(history.CloseChange());
    };
    change("One", big);
    change("Two", "b");
    EXPECT_EQ(history.Dropped(), 0u);
    change("Three", big + "y");
    ASSERT_EQ(history.Closed().size(), 2u) << "One let go";
    EXPECT_EQ(history.Closed()[0].title, "Two");
    EXPECT_EQ(history.Dropped(), 1u);
    EXPECT_EQ(history.Applied(), 3u);
    EXPECT_LE(history.Bytes(), 2500u);

    ASSERT_TRUE(history.Undo(plan, 2));
    EXPECT_EQ(plan.FindById("t1")->text, big) << "back to what One made";
    EXPECT_EQ(history.Applied(), 1u);
    EXPECT_FALSE(history.Undo(plan, 1)) << "One is no longer kept";
    ASSERT_TRUE(history.Redo(plan, 2));
    EXPECT_EQ(plan.FindById("t1")->text, big + "y");

    // A change larger than all the history keeps is kept alone.
    change("Huge", std::string(5000, 'z'));
    ASSERT_EQ(history.Closed().size(), 1u);
    EXPECT_EQ(history.Closed()[0].title, "Huge");
    EXPECT_EQ(history.Dropped(), 3u);
    EXPECT_EQ(history.Applied(), 4u);
    ASSERT_TRUE(history.Undo(plan, 1));
    EXPECT_EQ(plan.FindById("t1")->text, big + "y");

    // Handed over, the history holds nothing.
    history.TakeClosed();
    history.TakeUndone();
    EXPECT_EQ(history.Bytes(), 0u);
}

// The plan at the start is made from the history, which keeps the start of
// every change it lets go: the oldest past its bytes, one that could be
// redone discarded by a new change, one made outside any named change.
TEST(UndoHistory, KnowsEveryChangedElementAtTheStartWhateverItLetGo)
{
    Plan plan = TwoTexts();
    for (const char* id : {"t3", "t4"}) {
        Element element;
        element.id = id;
        element.typeID = API_TextID;
        element.text = std::string("a");
        plan.Add(element);
    }
    UndoHistory history(1500);
    auto setText = [&](const char* id, const std::string& text) {
        Element& element = *plan.FindById(id);
        history.Record(ElementChange::OfText(element.index, element.text, text));
        element.text = text;
        ++element.writeBacks;
    };
    auto change = [&](const char* title, const char* id, const std::string& text) {
        ASSERT_TRUE(history.OpenChange(title));
        setText(id, text);
        ASSERT_TRUE(history.CloseChange());
    };
    change("One", "t1", std::string(1000, 'x'));  // let go by Two
    change("Two", "t1", std::string(1000, 'y'));
    ASSERT_EQ(history.Dropped(), 1u);
    change("Three", "t2", "b");
    ASSERT_TRUE(history.Undo(plan, 1));  // t2 back to "a"; discarded by Four
    change("Four", "t2", "c");
    setText("t3", "d");  // outside a named change
    {
        Element& t4 = *plan.FindById("t4");
        ASSERT_TRUE(history.OpenChange("Move"));
        const Box before = t4.box;
        t4.box = host::Moved(before, 5, 0);
        history.Record(ElementChange::OfPlace(t4.index, before, t4.box));
        ASSERT_TRUE(history.CloseChange());
    }

    change("Back", "t3", "a");  // as it was: changed all the same, by the writes counted

    const std::vector<Element> before = history.TakeChangedAtStart(plan);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0].id, "t1");
    EXPECT_EQ(before[0].text, "a") << "the start of a change let go";
    EXPECT_EQ(before[1].text, "a") << "the start of a change discarded";
    EXPECT_EQ(before[2].text, "a") << "the start of a change outside a named change";
    EXPECT_EQ(before[3].box.xMin, 0) << "the start of a move";
    EXPECT_EQ(before[3].text, "a");
    for (const Element& element : before) {
        EXPECT_EQ(element.writeBacks, 0) << element.id;
        EXPECT_EQ(element.index, plan.FindById(element.id)->index);
    }
}

}  // namespace
