// The Align palette's answers to the dialog manager, and one session with
// the real palette: opening, a direction click with the rest grayed while the
// command runs, the host's close and a reopening.
#include "TestHost.h"

#include "DGControl.h"
#include "GSRootControl.h"
#include "LoadedModules.h"
#include "align/AlignPalette.h"
#include "shell/Lifecycle.h"
#include "shell/ModuleState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Drives the Align palette in two ways: by calling its callback directly with chosen messages, and
// by opening the real dialog and clicking in it through the dg test functions. Opening builds the
// trace text expected at the start of a callback, and TakeTrace empties the trace, so each
// comparison covers just the steps since the last one. In the session test the host's input entry
// photographs the palette while the align command waits for a point, which is when the other
// buttons are gray. The tests share the module's global palette id and last settings, so they
// reset the id and detach the module when they end.
std::string Opening(Int16 message, const std::string& hex, Int16 dialogID, Int16 item, Int32 userData, Int32 msgData)
{
    return "AlignDialog_CB called...\nmessage (" + std::to_string(message) + ", " + hex + ") : dialogID is " +
           std::to_string(dialogID) + "\nitem is " + std::to_string(item) + "\nuserData is " +
           std::to_string(userData) + "\nmsgData is " + std::to_string(msgData) + "\n";
}

// Not traced on all paths: messages 0 and 3 and a click on the close box, item -1, return without
// it.
const char closingLine[] = "...AlignDialog_CB returning\n";

}  // namespace

TEST(AlignPalette, AnswersAndClosingLineByMessage)
{
    TestHost host;
    struct Case {
        Int16 message, item;
        Int16 answer;
        bool  closing;
    };
    // Message 4 is a click. It answers -1, which closes the palette, for the close box; the same
    // item -1 with message 6 answers 0.
    const Case cases[] = {
        {0, 0, 1, false},  {2, 0, 0, true},   {3, 0, 0, false},   {4, -1, -1, false}, {4, 1, 0, true},
        {4, 9, 0, true},   {4, 13, 0, true},  {4, 0, 0, true},    {5, 10, 0, true},   {6, -1, 0, true},
        {6, 5, 0, true},   {6, 13, 0, true},  {7, 10, 0, true},   {-1, 11, 0, true},  {-32768, 12, 0, true},
    };
    for (const Case& c : cases) {
        Int16 answer = AlignDialog_CB(c.message, 77, c.item, 0, -5);
        EXPECT_EQ(answer, c.answer) << "message " << c.message << ", item " << c.item;
        char hex[16];
        // The message is widened with its sign before it is printed, so -1 appears as ffffffff and
        // -32768 as ffff8000, not as four digits.
        std::snprintf(hex, sizeof hex, "%x", (unsigned)(Int32)c.message);
        EXPECT_EQ(host.TakeTrace(), Opening(c.message, hex, 77, c.item, 0, -5) + (c.closing ? closingLine : ""))
            << "message " << c.message << ", item " << c.item;
    }
}

namespace {

struct PaletteHost {
    std::vector<API_PaletteRegistration> registered;
    std::vector<Int32>                   unregistered;
    std::vector<dg::DialogSnapshot>      duringCommand;  // the palette as the user saw it at each prompt
};
// The host entries below are plain functions, so they find the running test's record through this
// pointer. It must be set before the palette opens and registers.
PaletteHost* palettes = nullptr;

GSErr ACAPI_CALL RecordRegistration(Int32, const API_PaletteRegistration* registration)
{
    palettes->registered.push_back(*registration);
    return NoError;
}

GSErr ACAPI_CALL RecordUnregistration(Int32, Int32 dialogId)
{
    palettes->unregistered.push_back(dialogId);
    return NoError;
}

// The user looks at the palette and cancels the first point.
GSErr ACAPI_CALL LookAndCancel(Int32, Int32, void*, void*)
{
    // Taken inside the input call because the command is still running then; after it returns the
    // buttons are enabled again.
    palettes->duringCommand.push_back(*dg::Snapshot(alignPaletteId));
    return APIERR_CANCEL;
}

bool IsOpen(Int16 dialogId)
{
    std::vector<Int16> open = dg::OpenDialogs();
    return std::find(open.begin(), open.end(), dialogId) != open.end();
}

}  // namespace

TEST(AlignPalette, DirectionClickGraysTheRestWhileTheCommandRuns)
{
    TestHost host;
    PaletteHost state;
    palettes = &state;
    std::vector<std::string>& problems = host.problems;
    dg::HostHooks dgHooks;
    // Dialog manager problems go into the same list as the host's, so the one check at the end
    // covers both.
    dgHooks.problem = [&](const std::string& text) { problems.push_back("DG: " + text); };
    dg::HookScope dgScope(std::move(dgHooks));
    host.Set<API_RegisterPaletteEntry>(&RecordRegistration);
    host.Set<API_UnregisterPaletteEntry>(&RecordUnregistration);
    host.Set<API_InterfaceEntry>(&LookAndCancel);
    // The program carries the module's own resources: the tests link them in.
    HINSTANCE instance = (HINSTANCE)(uintptr_t)ProgramInstance();
    DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
    // Remembered because opening the palette must leave the host's resource module current again,
    // as checked below.
    const GSResModule hostModule = rsManager.CurrentResModule();
    alignPaletteId = 0;
    // The trace lines further down print the previous anchor and direction, so the test depends on
    // starting from 1 and 1.
    ASSERT_EQ(lastAnchorNumber, 1);
    ASSERT_EQ(lastAlignDirection, 1);

    OpenAlignPalette();
    const Int16 first = alignPaletteId;
    ASSERT_TRUE(IsOpen(first));
    EXPECT_EQ(rsManager.CurrentResModule(), hostModule);
    ASSERT_EQ(state.registered.size(), 1u);
    EXPECT_EQ(state.registered[0].dialogId, first);
    EXPECT_EQ(state.registered[0].controlCallback, &AlignDialogControl_CB);
    EXPECT_EQ(state.registered[0].flags, 3);
    EXPECT_TRUE(dg::Snapshot(first)->Item(1)->selected) << "anchor 1 is pressed before any align";
    // Drops what the opening traced, so that the empty trace expected below speaks for the second
    // call alone.
    host.TakeTrace();

    OpenAlignPalette();  // open already: nothing at all
    EXPECT_EQ(alignPaletteId, first);
    EXPECT_EQ(dg::OpenDialogs().size(), 1u);
    EXPECT_EQ(host.TakeTrace(), "");

    dg::ClickItem(first, 6);
    host.TakeTrace();
    EXPECT_TRUE(dg::ClickItem(first, 11).delivered);
    // The "align horizontal" line is traced before the new values are stored: it shows 1, 1
    // although anchor 6 is already pressed. The settings become 6 and 2 afterwards, and stay so
    // even though the input was cancelled.
    EXPECT_EQ(host.TakeTrace(), Opening(4, "4", first, 11, 0, 0) + "align horizontal : 1, 1\n" +
                                    "alignDirection is 2\n"
                                    "ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned -2130313213\n" +
                                    closingLine);
    EXPECT_EQ(lastAnchorNumber, 6);
    EXPECT_EQ(lastAlignDirection, 2);

    ASSERT_EQ(state.duringCommand.size(), 1u);
    for (const dg::ItemSnapshot& item : state.duringCommand[0].items) {
        // Items 1 to 12 are grayed except the clicked 11. Item 13 lies outside the range and stays
        // as it was. A gray item shows the icon numbered 50 above its own.
        bool grayed = item.number <= 12 && item.number != 11;
        EXPECT_EQ(item.enabled, !grayed) << "item " << item.number;
        EXPECT_EQ(item.iconId, item.layoutIconId + (grayed ? 50 : 0)) << "item " << item.number;
    }
    // The command has returned by now, and its cancelled input must not keep the palette from
    // being restored.
    dg::DialogSnapshot after = *dg::Snapshot(first);
    for (const dg::ItemSnapshot& item : after.items) {
        EXPECT_TRUE(item.enabled) << "item " << item.number;
        EXPECT_EQ(item.iconId, item.layoutIconId) << "item " << item.number;
    }
    EXPECT_TRUE(after.Item(13)->selected) << "no visible direction button stays pressed";
    EXPECT_TRUE(after.Item(6)->selected);

    dg::ClickItem(first, 12);
    // Again the stored values from before this click: anchor 6 and direction 2 from the previous
    // align.
    EXPECT_NE(host.TakeTrace().find("align tangential : 6, 2\n"), std::string::npos);

    // The host's control messages: only 1 closes.
    EXPECT_EQ(AlignDialogControl_CB(first, 2), 0);
    EXPECT_TRUE(IsOpen(first));
    EXPECT_EQ(AlignDialogControl_CB(first, 1), 0);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_EQ(state.unregistered, std::vector<Int32>{first});
    std::string trace = host.TakeTrace();
    // rfind with position 0 finds the text only at the very start, so this checks that the trace
    // begins with the line for message 2.
    EXPECT_EQ(trace.rfind("AlignDialogControl_CB called, referenceID = " + std::to_string(first) + ", messageID 2\n", 0),
              0u);

    // Reopened, the palette presses the anchor of the last align.
    OpenAlignPalette();
    const Int16 second = alignPaletteId;
    EXPECT_NE(second, first);
    EXPECT_TRUE(dg::Snapshot(second)->Item(6)->selected);
    dg::ActionResult closed = dg::ClickCloseBox(second);
    // Answering -1 lets the dialog manager close the palette, and this way of closing must
    // unregister it from the host just as the control message did.
    EXPECT_EQ(closed.answer, -1);
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(state.unregistered, (std::vector<Int32>{first, second}));

    EXPECT_TRUE(problems.empty()) << problems.front();
    // The module globals and the dialog manager outlive this test, so both are put back for the
    // next one.
    DllMain(instance, DLL_PROCESS_DETACH, nullptr);
    dg::ResetForTests();
    alignPaletteId = 0;
    palettes = nullptr;
}

TEST(AlignPalette, SetPaletteItemsEnabledShiftsIconsOverTheRangeButTheSkippedItem)
{
    TestHost host;
    HINSTANCE instance = (HINSTANCE)(uintptr_t)ProgramInstance();
    DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
    alignPaletteId = 0;
    // This test installs no palette registration entries in the host; the palette has to open
    // without them.
    OpenAlignPalette();
    const Int16 palette = alignPaletteId;
    ASSERT_TRUE(IsOpen(palette));

    // Each item of 1..12 as (icon shift, enabled) after each call.
    auto look = [&] {
        std::vector<std::pair<Int32, bool>> items;
        const dg::DialogSnapshot snapshot = *dg::Snapshot(palette);
        for (const dg::ItemSnapshot& item : snapshot.items)
            items.emplace_back(item.iconId - item.layoutIconId, item.enabled);
        return items;
    };
    // The untouched palette serves as the reference for the last comparison.
    const std::vector<std::pair<Int32, bool>> idle = look();

    // The arguments are the palette, the item to skip, the new state, and the first and last item.
    // Items 1, 2, 4 and 5 are disabled and shifted by 50; item 3 and those after 5 stay as they
    // are.
    SetPaletteItemsEnabled(palette, 3, false, 1, 5);
    std::vector<std::pair<Int32, bool>> disabled = look();
    for (size_t i = 0; i < disabled.size(); ++i) {
        const Int16 item = (Int16)(i + 1);
        const bool shifted = item >= 1 && item <= 5 && item != 3;
        EXPECT_EQ(disabled[i], std::make_pair(shifted ? 50 : 0, !shifted)) << "item " << item;
    }

    SetPaletteItemsEnabled(palette, 3, true, 5, 1);  // first after last: nothing at all
    EXPECT_EQ(look(), disabled);

    // Enabling takes the 50 off again. It uses the same range and skipped item as the disabling
    // call, so the icons return exactly to their starting numbers.
    SetPaletteItemsEnabled(palette, 3, true, 1, 5);
    EXPECT_EQ(look(), idle);

    // The palette is closed while the module is still attached, as its callback has to answer the
    // close click.
    dg::ClickCloseBox(palette);
    host.TakeTrace();
    DllMain(instance, DLL_PROCESS_DETACH, nullptr);
    dg::ResetForTests();
    alignPaletteId = 0;
}
