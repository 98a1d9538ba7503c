#include "align/AlignPalette.h"

#include "DG.h"
#include "align/AlignCommand.h"
#include "align/AlignSolver.h"
#include "shell/HostCalls.h"
#include "shell/Lifecycle.h"
#include "shell/ModuleState.h"

Int32 lastAnchorNumber   = 1;
Int32 lastAlignDirection = 1;

namespace {

constexpr Int32 AlignPaletteResID = 32520;  // the palette's layout and tooltips

constexpr Int16 AnchorGroup       = 1;   // radio group of the anchor buttons, items 1 to 9
constexpr Int16 FirstPaletteItem  = 1;
constexpr Int16 VerticalButton    = 10;
constexpr Int16 HorizontalButton  = 11;
constexpr Int16 TangentialButton  = 12;
constexpr Int16 LastPaletteItem   = 12;
constexpr Int16 HiddenButton      = 13;  // member of the direction group below the visible area

constexpr Int32 GrayedIconOffset  = 50;  // grayed icon id = normal icon id + 50
constexpr Int32 PaletteFlags      = 3;

bool IsDirectionButton(Int16 item)
{
    return item == VerticalButton || item == HorizontalButton || item == TangentialButton;
}

// Runs the align command for a click on direction button item, with the rest
// of the palette grayed and disabled while it runs.
void RunDirection(Int16 dialogID, Int16 item)
{
    Int32 direction;
    const char* format;
    if (item == VerticalButton) {
        direction = AlignVertical;
        format = "align vertical : %d, %d\n";
    } else if (item == HorizontalButton) {
        direction = AlignHorizontal;
        format = "align horizontal : %d, %d\n";
    } else {
        direction = AlignTangential;
        format = "align tangential : %d, %d\n";
    }
    // The anchor and direction of the align before this one.
    db02Manager.DebugPrint(format, lastAnchorNumber, lastAlignDirection);

    lastAnchorNumber = dgFt.GetRadioSelection(dialogID, AnchorGroup);
    lastAlignDirection = direction;

    SetPaletteItemsEnabled(dialogID, item, false, FirstPaletteItem, LastPaletteItem);
    AlignElements(lastAnchorNumber, lastAlignDirection);
    SetPaletteItemsEnabled(dialogID, item, true, FirstPaletteItem, LastPaletteItem);
    // Leaves no visible direction button pressed.
    dgFt.SetItemValue(dialogID, HiddenButton, 1);
}

}  // namespace

void OpenAlignPalette(void)
{
    if (alignPaletteId != 0 && (dgFt.IsDialogOpen(alignPaletteId) & 0xFFFF) != 0)
        return;

    GSResModule previous = UseOwnResModule();
    alignPaletteId = dgFt.CreateModelessDialog(AlignPaletteResID, AlignDialog_CB, 0, DG_MODELESS_DEFAULT);
    RestoreResModule(previous);
}

Int16 ACAPI_CALL AlignDialog_CB(Int16 message, Int16 dialogID, Int16 item, Int32 userData, Int32 msgData)
{
    db02Manager.DebugPrint("AlignDialog_CB called...\n");
    db02Manager.DebugPrint("message (%d, %x) : ", (Int32)message, (UInt32)(Int32)message);
    db02Manager.DebugPrint("dialogID is %d\n", (Int32)dialogID);
    db02Manager.DebugPrint("item is %d\n", (Int32)item);
    db02Manager.DebugPrint("userData is %d\n", userData);
    db02Manager.DebugPrint("msgData is %d\n", msgData);

    switch (message) {
    case DG_MSG_NULL:
        return 1;
    case DG_MSG_INIT:
        dgFt.SetItemValue(dialogID, (Int16)lastAnchorNumber, 1);
        ACAPI_RegisterPalette(dialogID, AlignDialogControl_CB, PaletteFlags);
        break;
    case DG_MSG_CLOSE:
        ACAPI_UnregisterPalette(dialogID);
        return 0;
    case DG_MSG_CLICK:
        // The dialog manager closes the palette itself on this answer.
        if (item == DG_CLOSEBOX)
            return DG_CLOSEBOX;
        if (IsDirectionButton(item))
            RunDirection(dialogID, item);
        // A click on an anchor button only moves the pressed anchor; it is
        // read at the next direction click.
        break;
    case DG_MSG_DOUBLECLICK:
        if (IsDirectionButton(item))
            RunDirection(dialogID, item);
        break;
    default:  // DG_MSG_ACTIVATE, DG_MSG_CHANGE and anything else
        break;
    }

    db02Manager.DebugPrint("...AlignDialog_CB returning\n");
    return 0;
}

Int32 ACAPI_CALL AlignDialogControl_CB(Int32 referenceID, Int32 messageID)
{
    db02Manager.DebugPrint("AlignDialogControl_CB called, referenceID = %d, messageID %d\n", referenceID, messageID);
    if (messageID == APIPalMsg_ClosePalette)
        dgFt.CloseModelessDialog((Int16)referenceID);
    return 0;
}

void SetPaletteItemsEnabled(Int16 dialogId, Int16 skipItem, bool enable, Int16 firstItem, Int16 lastItem)
{
    // An Int32 counter, so that a last item of 32767 still ends the loop.
    for (Int32 item = firstItem; item <= lastItem; ++item) {
        if (item == skipItem)
            continue;
        Int32 icon = dgFt.GetItemIcon(dialogId, (Int16)item);
        if (enable) {
            dgFt.SetItemIcon(dialogId, (Int16)item, icon - GrayedIconOffset);
            dgFt.EnableItem(dialogId, (Int16)item);
        } else {
            dgFt.SetItemIcon(dialogId, (Int16)item, icon + GrayedIconOffset);
            dgFt.DisableItem(dialogId, (Int16)item);
        }
    }
}
