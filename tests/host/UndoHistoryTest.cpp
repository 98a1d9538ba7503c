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
    history.Record(ElementChange::OfText("t1", std::string("a"), std::string("b")));
    history.Record(ElementChange::OfText("t1", std::string("b"), std::nullopt));
    history.Record(ElementChange::OfPlace("t1", Box{0, 0, 1, 1}, first));
    history.Record(ElementChange::OfPlace("t1", first, second));
    history.Record(ElementChange::OfText("t2", std::string("a"), std::string("c")));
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
        history.Record(ElementChange::OfText("t1", before, text));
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

}  // namespace
