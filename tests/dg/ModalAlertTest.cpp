// Modal dialogs run by a scripted user (or by nobody), and alerts.
#include "DGTestSupport.h"

#include <deque>

namespace {

using Strings = std::vector<std::string>;

dg::Action ClickAt(int x, int y)
{
    dg::Action a;
    a.kind = dg::Action::ClickPoint;
    a.x    = x;
    a.y    = y;
    return a;
}

dg::Action ClickOn(Int16 item)
{
    dg::Action a;
    a.kind = dg::Action::ClickItem;
    a.item = item;
    return a;
}

dg::Action CloseBox()
{
    return dg::Action{};
}

class Modal : public DGTest {
protected:
    // A driver that plays the actions in order, then has no more.
    void Script(std::deque<dg::Action> actions)
    {
        script = std::move(actions);
        dg::HostHooks hooks = Hooks();
        hooks.modal = [this](const dg::DialogSnapshot& dialog) -> std::optional<dg::Action> {
            seen.push_back(dialog);
            if (script.empty()) return std::nullopt;
            dg::Action next = script.front();
            script.pop_front();
            return next;
        };
        Drive(std::move(hooks));
    }
    std::deque<dg::Action>          script;
    std::vector<dg::DialogSnapshot> seen;
};

// The About box: a click on the small picture closes it from the callback.
TEST_F(Modal, RunsUntilTheCallbackClosesIt)
{
    handler = [](Int16 message, Int16 dialogId, Int16 item, Int32) -> Int16 {
        if (message == DG_MSG_CLICK && item == 2) {
            dgFt.CloseModalDialog(dialogId);
            EXPECT_FALSE(dgFt.IsDialogOpen(dialogId));
        }
        return 0;
    };
    Script({ClickAt(5, 5), ClickAt(55, 45), ClickOn(3)});
    Int32 result = dgFt.RunModalDialog(kAbout, TestCallback, 3);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Calls(), Strings({"init:0", "click:1", "click:2", "close:0"}));
    EXPECT_EQ(script.size(), 1u);   // the last action was never needed
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].modal);
    EXPECT_EQ(seen[0].title, "About");
    EXPECT_EQ(seen[0].userData, 3);
    EXPECT_FALSE(dgFt.IsDialogOpen(seen[0].id));
    EXPECT_TRUE(dg::OpenDialogs().empty());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Modal, CloseBoxAnsweredCloseBoxEndsTheRun)
{
    handler = [](Int16 message, Int16, Int16 item, Int32) -> Int16 {
        return message == DG_MSG_CLICK && item == DG_CLOSEBOX ? DG_CLOSEBOX : 0;
    };
    Script({CloseBox()});
    EXPECT_EQ(dgFt.RunModalDialog(kAbout, TestCallback, 0), DG_CLOSEBOX);
    EXPECT_EQ(Calls(), Strings({"init:0", "click:-1", "close:0"}));
    EXPECT_TRUE(TakeNotices().empty());
}

// With no actions left (or no driver at all) DG presses the close box itself
// and closes the dialog even when the callback declines, so no run can hang.
TEST_F(Modal, ClosesItselfWhenTheUserHasNothingMoreToDo)
{
    Script({ClickOn(3)});
    EXPECT_EQ(dgFt.RunModalDialog(kAbout, TestCallback, 0), DG_CLOSEBOX);
    EXPECT_EQ(Calls(), Strings({"init:0", "click:3", "click:-1", "close:0"}));
    Strings notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_HAS(notices[0], "the scripted user has no more actions; closed with its close box");

    Drive(Hooks());  // no driver
    dg::ClearEventLog();
    EXPECT_EQ(dgFt.RunModalDialog(kAbout, TestCallback, 0), DG_CLOSEBOX);
    EXPECT_EQ(Calls(), Strings({"init:0", "click:-1", "close:0"}));
    notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_HAS(notices[0], "no scripted user");
}

TEST_F(Modal, UndeliveredActionsAreNoticedAndTheRunGoesOn)
{
    handler = [](Int16 message, Int16 dialogId, Int16, Int32) -> Int16 {
        if (message == DG_MSG_INIT) dgFt.DisableItem(dialogId, 3);
        return 0;
    };
    Script({ClickOn(3), ClickAt(70, 70)});
    dgFt.RunModalDialog(kAbout, TestCallback, 0);
    EXPECT_EQ(Calls(), Strings({"init:0", "click:-1", "close:0"}));
    Strings notices = TakeNotices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_HAS(notices[0], "not delivered: item disabled");
    EXPECT_HAS(notices[1], "not delivered: no item at (70, 70)");
}

// A driver that throws is treated as one with nothing more to do.
TEST_F(Modal, AFailingDriverEndsTheRun)
{
    dg::HostHooks hooks = Hooks();
    hooks.modal = [](const dg::DialogSnapshot&) -> std::optional<dg::Action> {
        throw std::runtime_error("scenario step 4 is broken");
    };
    Drive(std::move(hooks));
    EXPECT_EQ(dgFt.RunModalDialog(kAbout, TestCallback, 0), DG_CLOSEBOX);
    Strings notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_HAS(notices[0], "scenario step 4 is broken");
    EXPECT_TRUE(dg::OpenDialogs().empty());
}

// A driver may act on the dialog itself instead of answering an action; once
// its own click closed the dialog, the run ends without a word.
TEST_F(Modal, ADriverThatClosesTheDialogItselfEndsTheRun)
{
    handler = [](Int16 message, Int16 dialogId, Int16 item, Int32) -> Int16 {
        if (message == DG_MSG_CLICK && item == 1) dgFt.CloseModalDialog(dialogId);
        return 0;
    };
    int asked = 0;
    dg::HostHooks hooks = Hooks();
    hooks.modal = [&](const dg::DialogSnapshot& dialog) -> std::optional<dg::Action> {
        ++asked;
        EXPECT_TRUE(dg::ClickItem(dialog.id, 3).delivered);   // stays open
        EXPECT_TRUE(dg::ClickItem(dialog.id, 1).delivered);   // closes it
        return ClickOn(3);   // never applied: the dialog is gone
    };
    Drive(std::move(hooks));
    EXPECT_EQ(dgFt.RunModalDialog(kAbout, TestCallback, 0), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Calls(), Strings({"init:0", "click:3", "click:1", "close:0"}));
    EXPECT_TRUE(TakeNotices().empty());
}

// A modal dialog run from a palette's click: the palette stays usable after.
TEST_F(Modal, RunsFromInsideAModelessCallback)
{
    Int16 palette = 0;
    handler = [&](Int16 message, Int16 dialogId, Int16 item, Int32) -> Int16 {
        if (dialogId == palette && message == DG_MSG_CLICK && item == 5)
            dgFt.RunModalDialog(kAbout, TestCallback, 0);
        return 0;
    };
    palette = dgFt.CreateModelessDialog(kPalette, TestCallback, 0, DG_MODELESS_DEFAULT);
    dg::HostHooks hooks = Hooks();
    hooks.modal = [&](const dg::DialogSnapshot&) -> std::optional<dg::Action> {
        EXPECT_FALSE(dg::ClickCloseBox(palette).delivered);   // the palette is busy with its click
        return std::nullopt;
    };
    Drive(std::move(hooks));
    EXPECT_TRUE(dg::ClickItem(palette, 5).delivered);
    EXPECT_TRUE(dgFt.IsDialogOpen(palette));
    EXPECT_EQ(dg::OpenDialogs(), std::vector<Int16>({palette}));
    TakeNotices();
}

TEST_F(DGTest, AlertsAreRecordedAndAnsweredByTheScriptedUser)
{
    // No driver: button 1, which defaults to "Ok".
    EXPECT_EQ(dgFt.ShowAlert(DG_ALERT_DEFAULT, nullptr, "Nothing selected", nullptr, nullptr, nullptr, nullptr), 1);

    std::vector<dg::Alert> observed;
    std::optional<Int32> choice = 2;
    dg::HostHooks hooks = Hooks();
    hooks.alertSeen = [&](const dg::Alert& alert) { observed.push_back(alert); };
    hooks.alert = [&](const dg::Alert&) { return choice; };
    Drive(std::move(hooks));
    EXPECT_EQ(dgFt.ShowAlert(2, "Align", "Align all?", "12 elements", "Yes", "No", nullptr), 2);
    choice = 3;   // the alert has two buttons
    EXPECT_EQ(dgFt.ShowAlert(2, "Align", "Align all?", nullptr, "Yes", "No", nullptr), 1);
    choice = std::nullopt;
    EXPECT_EQ(dgFt.ShowAlert(2, nullptr, "Three", nullptr, "A", "B", "C"), 1);

    std::vector<dg::Alert> alerts = dg::Alerts();
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0].message, "Nothing selected");
    EXPECT_EQ(alerts[0].title, "");
    EXPECT_EQ(alerts[0].buttons, Strings({"Ok"}));
    EXPECT_EQ(alerts[1].kind, 2);
    EXPECT_EQ(alerts[1].title, "Align");
    EXPECT_EQ(alerts[1].detail, "12 elements");
    EXPECT_EQ(alerts[1].buttons, Strings({"Yes", "No"}));
    EXPECT_EQ(alerts[1].answer, 2);
    EXPECT_EQ(alerts[3].buttons, Strings({"A", "B", "C"}));
    ASSERT_EQ(observed.size(), 3u);
    EXPECT_EQ(observed[0].answer, 2);
    EXPECT_EQ(observed[1].answer, 1);

    Strings notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_HAS(notices[0], "has no button 3; button 1 taken");

    hooks = Hooks();
    hooks.alert = [](const dg::Alert&) -> std::optional<Int32> { throw std::runtime_error("bad step"); };
    Drive(std::move(hooks));
    EXPECT_EQ(dgFt.ShowAlert(2, nullptr, "Sure?", nullptr, "Yes", "No", nullptr), 1);
    notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_HAS(notices[0], "the scripted user failed (bad step); button 1 taken");
}

}  // namespace
