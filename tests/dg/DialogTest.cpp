// Modeless dialogs made from the fixture module: what they hold, radio
// groups, which clicks reach the callback, closing, icons, and the add-on's
// misuse.
#include "DGTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

class Modeless : public DGTest {
protected:
    Int16 Open(Int32 resId = kPalette, Int32 userData = 7)
    {
        Int16 id = dgFt.CreateModelessDialog(resId, TestCallback, userData, DG_MODELESS_DEFAULT);
        dg::ClearEventLog();
        return id;
    }
};

TEST_F(Modeless, IsMadeFromTheCurrentModuleAndHearsInitFirst)
{
    Int16 seenDuringInit = 0;
    handler = [&](Int16 message, Int16 dialogId, Int16, Int32 userData) -> Int16 {
        if (message == DG_MSG_INIT) {
            EXPECT_EQ(userData, 7);
            seenDuringInit = dialogId;
            dgFt.SetItemValue(dialogId, 2, 1);   // the usual set-up: a default selection
        }
        return 0;
    };
    Int16 id = dgFt.CreateModelessDialog(kPalette, TestCallback, 7, DG_MODELESS_DEFAULT);
    ASSERT_GT(id, 0);
    EXPECT_EQ(seenDuringInit, id);
    EXPECT_EQ(Calls(), Strings({"init:0"}));
    EXPECT_NE(dgFt.IsDialogOpen(id) & 0xFFFF, 0);
    EXPECT_EQ(dg::OpenDialogs(), std::vector<Int16>({id}));

    std::optional<dg::DialogSnapshot> snap = dg::Snapshot(id);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->resId, kPalette);
    EXPECT_EQ(snap->resModule, fixture);
    EXPECT_EQ(snap->title, "Test palette");
    EXPECT_EQ(snap->width, 60);
    EXPECT_EQ(snap->height, 40);
    EXPECT_FALSE(snap->modal);
    EXPECT_EQ(snap->flags, DG_MODELESS_DEFAULT);
    ASSERT_EQ(snap->items.size(), 6u);
    const dg::ItemSnapshot* two = snap->Item(2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->kind, DG_ITEM_ICONBUTTON);
    EXPECT_EQ(two->rect.left, 12);
    EXPECT_EQ(two->group, 1);
    EXPECT_EQ(two->iconId, kGreenIcon);
    EXPECT_EQ(two->tooltip, "Right");
    EXPECT_TRUE(two->enabled);
    EXPECT_TRUE(two->selected);
    EXPECT_EQ(snap->Item(5)->text, "Go");
    EXPECT_EQ(snap->Item(5)->tooltip, "Go now");
    EXPECT_EQ(snap->Item(3)->tooltip, "");
    EXPECT_TRUE(snap->Item(5)->visible);
    EXPECT_FALSE(snap->Item(6)->visible);   // lies below the 40-pixel inner area

    // Ids are never handed out again, even after the dialog closed.
    dgFt.CloseModelessDialog(id);
    Int16 next = Open();
    EXPECT_GT(next, id);
}

TEST_F(Modeless, RadioGroupsHoldOneSelectionEach)
{
    Int16 id = Open();
    EXPECT_EQ(dgFt.GetRadioSelection(id, 1), 0);
    dgFt.SetItemValue(id, 1, 1);
    dgFt.SetItemValue(id, 4, 1);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 1), 1);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 2), 4);

    dgFt.SetItemValue(id, 2, 1);   // releases 1, leaves group 2 alone
    EXPECT_EQ(dgFt.GetRadioSelection(id, 1), 2);
    EXPECT_EQ(dgFt.GetItemValue(id, 1), 0);
    EXPECT_EQ(dgFt.GetItemValue(id, 2), 1);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 2), 4);

    // A click selects the member before the callback hears of it.
    Int16 selectedWhenHeard = -1;
    handler = [&](Int16 message, Int16 dialogId, Int16, Int32) -> Int16 {
        if (message == DG_MSG_CLICK) selectedWhenHeard = dgFt.GetRadioSelection(dialogId, 2);
        return 0;
    };
    dg::ActionResult r = dg::ClickItem(id, 3);
    EXPECT_TRUE(r.delivered);
    EXPECT_EQ(selectedWhenHeard, 3);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 2), 3);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 1), 2);
    std::optional<dg::DialogSnapshot> snap = dg::Snapshot(id);
    EXPECT_TRUE(snap->Item(3)->selected);
    EXPECT_FALSE(snap->Item(4)->selected);

    dgFt.SetItemValue(id, 3, 0);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 2), 0);
}

TEST_F(Modeless, OnlyEnabledVisibleItemsHearClicks)
{
    Int16 id = Open();
    dgFt.DisableItem(id, 1);
    dg::ActionResult r = dg::ClickItem(id, 1);
    EXPECT_FALSE(r.delivered);
    EXPECT_EQ(r.note, "not delivered: item disabled");
    EXPECT_EQ(dgFt.GetRadioSelection(id, 1), 0);   // a refused click selects nothing
    EXPECT_FALSE(dg::Snapshot(id)->Item(1)->enabled);

    dgFt.EnableItem(id, 1);
    EXPECT_TRUE(dg::ClickItem(id, 1).delivered);

    dgFt.DisableItem(id, DG_ALL_ITEMS);
    EXPECT_FALSE(dg::ClickItem(id, 5).delivered);
    EXPECT_FALSE(dg::SendDialogMessage(id, DG_MSG_DOUBLECLICK, 5).delivered);
    dgFt.EnableItem(id, DG_ALL_ITEMS);

    r = dg::ClickItem(id, 6);
    EXPECT_FALSE(r.delivered);
    EXPECT_EQ(r.note, "not delivered: item outside the visible area");
    r = dg::ClickItem(id, 42);
    EXPECT_FALSE(r.delivered);
    EXPECT_HAS(r.note, "has no item 42");

    EXPECT_TRUE(dg::SendDialogMessage(id, DG_MSG_DOUBLECLICK, 5).delivered);
    EXPECT_TRUE(dg::SendDialogMessage(id, DG_MSG_ACTIVATE, 0, 1).delivered);
    EXPECT_FALSE(dg::SendDialogMessage(id, DG_MSG_INIT, 0).delivered);
    EXPECT_FALSE(dg::SendDialogMessage(id, DG_MSG_CLOSE, 0).delivered);
    EXPECT_EQ(Calls(), Strings({"click:1", "doubleclick:5", "activate:0"}));
    EXPECT_EQ(dg::EventLog().back().msgData, 1);
}

TEST_F(Modeless, CloseBoxClosesOnlyWhenTheCallbackAnswersCloseBox)
{
    Int16 id = Open();
    Int16 answer = 0;
    handler = [&](Int16 message, Int16, Int16 item, Int32) -> Int16 {
        return message == DG_MSG_CLICK && item == DG_CLOSEBOX ? answer : 0;
    };
    dg::ActionResult r = dg::ClickCloseBox(id);
    EXPECT_TRUE(r.delivered);
    EXPECT_FALSE(r.closed);
    EXPECT_TRUE(dgFt.IsDialogOpen(id));

    answer = DG_CLOSEBOX;
    r = dg::ClickCloseBox(id);
    EXPECT_TRUE(r.closed);
    EXPECT_FALSE(dgFt.IsDialogOpen(id));
    EXPECT_FALSE(dg::Snapshot(id));
    EXPECT_TRUE(dg::OpenDialogs().empty());
    EXPECT_EQ(Calls(), Strings({"click:-1", "click:-1", "close:0"}));

    EXPECT_FALSE(dg::ClickItem(id, 1).delivered);   // gone for good
}

// Closing a dialog from its own callback: DG_MSG_CLOSE comes after the
// callback returns, never inside it, and only once.
TEST_F(Modeless, ClosingFromItsOwnCallbackWaitsForTheCallToReturn)
{
    Int16 id = Open();
    bool insideClick = false;
    bool closeHeardInsideClick = false;
    handler = [&](Int16 message, Int16 dialogId, Int16, Int32) -> Int16 {
        if (message == DG_MSG_CLOSE) {
            closeHeardInsideClick = insideClick;
            dgFt.CloseModelessDialog(dialogId);      // a second close is ignored
            dgFt.SetItemIcon(dialogId, 1, kGrayIcon); // the dialog still exists while it hears DG_MSG_CLOSE
        }
        if (message == DG_MSG_CLICK) {
            insideClick = true;
            dgFt.CloseModelessDialog(dialogId);
            EXPECT_FALSE(dgFt.IsDialogOpen(dialogId));   // closing: no longer open
            insideClick = false;
        }
        return 0;
    };
    dg::ActionResult r = dg::ClickItem(id, 5);
    EXPECT_TRUE(r.closed);
    EXPECT_FALSE(closeHeardInsideClick);
    EXPECT_EQ(Calls(), Strings({"click:5", "close:0"}));

    // The host closing a dialog: the same DG_MSG_CLOSE.
    Int16 other = Open();   // clears the event log
    EXPECT_TRUE(dg::CloseDialog(other).closed);
    EXPECT_EQ(Calls(), Strings({"close:0"}));
    EXPECT_FALSE(dgFt.IsDialogOpen(other));
}

// While its callback runs (a command inside it waits for the user), the
// dialog takes none of the user's actions; asking it to close waits for the
// call to return, and afterwards it takes clicks again.
TEST_F(Modeless, ABusyDialogTakesNoActionsUntilItsCallbackReturns)
{
    Int16 id = Open();
    const std::string busy = "not delivered: dialog " + std::to_string(id) + " is busy: its callback has not returned";
    std::vector<dg::ActionResult> inside;
    bool closeAsked = false;
    handler = [&](Int16 message, Int16 dialogId, Int16 item, Int32) -> Int16 {
        if (message != DG_MSG_CLICK || item != 5) return 0;
        inside.push_back(dg::ClickItem(dialogId, 5));   // the same button, still enabled
        inside.push_back(dg::ClickItem(dialogId, 1));
        inside.push_back(dg::ClickPoint(dialogId, 13, 2));
        inside.push_back(dg::ClickCloseBox(dialogId));
        inside.push_back(dg::SendDialogMessage(dialogId, DG_MSG_DOUBLECLICK, 5));
        inside.push_back(dg::SendDialogMessage(dialogId, DG_MSG_CLICK, 2));
        if (closeAsked) {
            dg::ActionResult closing = dg::CloseDialog(dialogId);
            EXPECT_TRUE(closing.delivered);
            EXPECT_FALSE(closing.closed);   // not inside the call
        }
        return 0;
    };
    EXPECT_TRUE(dg::ClickItem(id, 5).delivered);
    ASSERT_EQ(inside.size(), 6u);
    for (const dg::ActionResult& r : inside) {
        EXPECT_FALSE(r.delivered);
        EXPECT_EQ(r.note, busy);
    }
    EXPECT_EQ(inside[1].item, 1);
    EXPECT_EQ(inside[3].item, DG_CLOSEBOX);
    EXPECT_EQ(dgFt.GetRadioSelection(id, 1), 0);   // the refused click selected nothing
    EXPECT_EQ(Calls(), Strings({"click:5"}));

    EXPECT_TRUE(dg::ClickItem(id, 1).delivered);   // idle again
    EXPECT_TRUE(dg::ClickCloseBox(id).delivered);

    closeAsked = true;
    inside.clear();
    dg::ActionResult r = dg::ClickItem(id, 5);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(Calls(), Strings({"click:5", "click:1", "click:-1", "click:5", "close:0"}));
}

TEST_F(Modeless, ClickAtAPointReachesTheTopmostItem)
{
    Int16 id = Open(kAbout);
    struct Case {
        int   x, y;
        bool  delivered;
        Int16 item;
    };
    const Case cases[] = {
        {55, 45, true, 2},    // the small picture, lying on the large one
        {50, 40, true, 2},    // its top-left corner
        {60, 50, true, 1},    // just past it: the large picture again
        {5, 5, true, 1},
        {25, 70, true, 3},    // the button
        {5, 70, false, 0},    // between items
        {80, 5, false, 0},    // outside the inner area
        {-1, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        dg::ActionResult r = dg::ClickPoint(id, c.x, c.y);
        EXPECT_EQ(r.delivered, c.delivered) << r.note;
        EXPECT_EQ(r.item, c.item);
    }
    EXPECT_EQ(Calls(), Strings({"click:2", "click:2", "click:1", "click:1", "click:3"}));

    dgFt.DisableItem(id, 2);   // a disabled item on top still takes the click
    dg::ActionResult r = dg::ClickPoint(id, 55, 45);
    EXPECT_FALSE(r.delivered);
    EXPECT_EQ(r.item, 2);
    EXPECT_EQ(r.note, "not delivered: item disabled");
}

TEST_F(Modeless, IconsCanBeReadAndSwapped)
{
    Int16 id = Open();
    EXPECT_EQ(dgFt.GetItemIcon(id, 1), kRedIcon);
    EXPECT_EQ(dgFt.GetItemIcon(id, 5), 0);   // a text button shows none
    dgFt.SetItemIcon(id, 1, kGrayIcon);
    EXPECT_EQ(dgFt.GetItemIcon(id, 1), kGrayIcon);
    EXPECT_EQ(dg::Snapshot(id)->Item(1)->iconId, kGrayIcon);
    EXPECT_EQ(dg::Snapshot(id)->Item(1)->layoutIconId, kRedIcon);

    dgFt.SetItemIcon(id, 1, 999);
    Strings problems = TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_HAS(problems[0], "has no icon 999");
    dgFt.SetItemIcon(id, 5, kRedIcon);
    problems = TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_HAS(problems[0], "shows no icon");
    EXPECT_EQ(dgFt.GetItemIcon(id, 5), 0);
}

TEST_F(Modeless, BadResourcesFailCreationWithOneClearProblem)
{
    struct Case {
        Int32       resId;
        const char* problem;
    };
    const Case cases[] = {
        {kBadCount, "dialog layout 'GSDG' 110 of resource module"},
        {kBadTooltips, "tooltips 'GSDH' 112"},
        {555, "no dialog layout 'GSDG' 555"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resId);
        EXPECT_EQ(dgFt.CreateModelessDialog(c.resId, TestCallback, 0, DG_MODELESS_DEFAULT), 0);
        Strings problems = TakeProblems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_HAS(problems[0], "CreateModelessDialog: ");
        EXPECT_HAS(problems[0], c.problem);
    }
    EXPECT_EQ(dgFt.RunModalDialog(kBadCount, TestCallback, 0), 0);
    Strings problems = TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_HAS(problems[0], "byte count 99 does not match the 18 bytes");
    EXPECT_TRUE(dg::EventLog().empty());   // nothing was made, nobody was called
    EXPECT_TRUE(dg::OpenDialogs().empty());

    // A missing icon is reported but does not stop the dialog.
    Int16 id = dgFt.CreateModelessDialog(kMissingIcon, TestCallback, 0, DG_MODELESS_DEFAULT);
    EXPECT_GT(id, 0);
    problems = TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_HAS(problems[0], "item 1 names icon 999");
}

TEST_F(Modeless, MisuseIsReportedAndHarmless)
{
    Int16 id = Open();
    dgFt.EnableItem(777, 1);
    dgFt.SetItemValue(id, 99, 1);
    dgFt.CloseModalDialog(id);   // a modeless dialog
    EXPECT_EQ(dgFt.GetItemIcon(777, 1), 0);
    EXPECT_EQ(dgFt.IsDialogOpen(777), 0);   // asking is not misuse
    Strings problems = TakeProblems();
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "EnableItem: no dialog 777");
    EXPECT_HAS(problems[1], "SetItemValue: dialog " + std::to_string(id) + " (\"Test palette\") has no item 99");
    EXPECT_HAS(problems[2], "is modeless");
    EXPECT_TRUE(dgFt.IsDialogOpen(id));

    EXPECT_HAS(dg::ClickItem(777, 1).note, "not delivered: no dialog 777");
}

// Icons come from the module that was current when the dialog was made,
// whatever is current later.
TEST_F(Modeless, KeepsTheResourceModuleOfItsCreation)
{
    Int16 id = Open();
    rsManager.SetResModule(gsroot::HostResModule);
    dgFt.SetItemIcon(id, 1, kGrayIcon);   // found in the fixture, not the host
    std::optional<dg::Image> picture = dg::RenderDialog(id);
    ASSERT_TRUE(picture);
    // Item 1's icon at inner (5, 5): gray, not the placeholder's red.
    EXPECT_EQ(picture->Pixel(dg::RenderFrame + 5, dg::RenderFrame + dg::RenderTitleBar + 5), 0x808080FFu);
    // New dialogs come from the module current now, which has no layouts.
    EXPECT_EQ(dgFt.CreateModelessDialog(kPalette, TestCallback, 0, DG_MODELESS_DEFAULT), 0);
    Strings problems = TakeProblems();
    ASSERT_FALSE(problems.empty());
    EXPECT_HAS(problems.back(), "of resource module 0x00000000");
}

}  // namespace
