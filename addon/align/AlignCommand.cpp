#include "align/AlignCommand.h"

#include "DG.h"
#include "align/AlignSolver.h"
#include "shell/ErrorNames.h"
#include "shell/HostCalls.h"

#include <math.h>
#include <string.h>

namespace {

const char pointPrompt[] = "Enter First Point on the align line.";
const char linePrompt[]  = "Complete align line.";

// The named change's title for alignDirection; null for no direction.
const char* AlignChangeTitle(Int32 alignDirection)
{
    switch (alignDirection) {
    case AlignVertical:
        return "Align Vertical";
    case AlignHorizontal:
        return "Align Horizontal";
    case AlignTangential:
        return "Align Tangential";
    default:
        return nullptr;
    }
}

void ShowRefusal(const char* message)
{
    dgFt.ShowAlert(DG_ALERT_DEFAULT, nullptr, message, nullptr, "Ok", nullptr, nullptr);
}

// Traces a host call that left an element without its bounding box.
void TraceElementSkipped(const char* callName, GSErr result)
{
    db02Manager.DebugPrint("%s failed: %s, %d; element not aligned\n", callName, ApiErrorName(result), result);
}

// Asks for the first point of the line into pointInfo; false when the user
// cancelled.
bool GetFirstPoint(API_GetPointType* pointInfo)
{
    bnManager.ClearMemory(pointInfo, sizeof *pointInfo, 0);
    memcpy(pointInfo->prompt, pointPrompt, sizeof pointPrompt);
    pointInfo->changeFilter = 0;
    pointInfo->changePlane  = 0;
    GSErr result = ACAPI_Interface(APIIo_GetPointID, pointInfo, nullptr);
    db02Manager.DebugPrint("ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned %d\n", result);
    return result != APIERR_CANCEL;
}

// Asks for the other end of the line from the point in pointInfo into
// lineInfo; false when the user cancelled.
bool GetLineEnd(const API_GetPointType& pointInfo, API_GetLineType* lineInfo)
{
    bnManager.ClearMemory(lineInfo, sizeof *lineInfo, 0);
    lineInfo->startCoord = pointInfo.pos;
    memcpy(lineInfo->prompt, linePrompt, sizeof linePrompt);
    GSErr result = ACAPI_Interface(APIIo_GetLineID, lineInfo, nullptr);
    db02Manager.DebugPrint("ACAPI_Interface (APIIo_GetLineID, &lineInfo, nil) returned %d\n", result);
    return result != APIERR_CANCEL;
}

// Fetches the element of selection entry `entry` into element and its box
// into bounds. The entry is first copied into the one-entry list, which the
// drag then names. False when the element is to be left where it is.
bool FetchElementBounds(const API_Neig& entry, GSHandle oneEntryList, bool editFlag, API_Element* element,
                        ElementBounds* bounds)
{
    API_Neig* listed = reinterpret_cast<API_Neig*>(*oneEntryList);
    bnManager.ClearMemory(listed, sizeof *listed, 0);
    listed->neigKind  = entry.neigKind;
    listed->elemIndex = entry.elemIndex;
    listed->subIndex  = entry.subIndex;

    bnManager.ClearMemory(element, sizeof *element, 0);
    element->header.index = entry.elemIndex;
    // Each of the three calls below leaves the box unwritten when it fails,
    // so the element is not dragged by a displacement made from stale bytes.
    GSErr result = ACAPI_NeigSelector(APISel_NeigToElem, &listed->neigKind, &element->header.typeID);
    if (result != NoError) {
        TraceElementSkipped("selector 'NTOE'", result);
        return false;
    }
    // An element another user holds is left alone unless the host says such
    // elements may be edited. The record holds only the type and the index
    // here, so the test passes every entry.
    if (!editFlag && element->header.lockOwner != 0)
        return false;

    result = ACAPI_Element_Get(element);
    if (result != NoError) {
        TraceElementSkipped("ACAPI_Element_Get", result);
        return false;
    }

    API_Box3D box;
    result = ACAPI_BoundsSelector(APISel_BoundingBox, element, &box);
    if (result != NoError) {
        TraceElementSkipped("selector 'CABO'", result);
        return false;
    }
    db02Manager.DebugPrint("bounds are (%f, %f) (%f, %f)\n", box.xMin, box.yMin, box.xMax, box.yMax);
    bounds->xMin = box.xMin;
    bounds->yMin = box.yMin;
    bounds->xMax = box.xMax;
    bounds->yMax = box.yMax;
    return true;
}

// Drags the element listed in oneEntryList so that its anchor lands on line.
void DragOntoLine(Int32 anchorNumber, Int32 alignDirection, const AlignLine& line, const ElementBounds& bounds,
                  GSHandle oneEntryList)
{
    AnchorOffset offset = AnchorOffsets(anchorNumber, bounds);
    if (!offset.inRange) {
        db02Manager.DebugPrint("horizontal warning !!! anchorNumber is %d\n", anchorNumber);
        db02Manager.DebugPrint("vertical warning !!! anchorNumber is %d\n", anchorNumber);
    }
    AlignPoint anchor = {-offset.horizontalOffset, -offset.verticalOffset};
    AlignPoint target = TargetPoint(alignDirection, line, anchor);
    AlignPoint displacement = DragVector(target, offset);

    API_EditPars editPars;
    bnManager.ClearMemory(&editPars, sizeof editPars, 0);
    editPars.editKind   = APIEdit_Drag;
    editPars.withDelete = 1;
    editPars.toPoint.x  = displacement.x;
    editPars.toPoint.y  = displacement.y;
    db02Manager.DebugPrint("%f, %f\n", displacement.x, displacement.y);
    // A box at the edge of the number range, or one holding no number, gives
    // no place to move to: a drag by it would throw the element out of the
    // plan, so the element stays where it is.
    if (!isfinite(displacement.x) || !isfinite(displacement.y)) {
        db02Manager.DebugPrint("displacement is not finite; element not aligned\n");
        return;
    }
    // A finite displacement can still carry a box edge past the largest
    // number (a box of -1.7e308 to 1.7e308 moved by 1.7e308): that element
    // too would be lost from the plan.
    if (!MovedBoundsFinite(bounds, displacement)) {
        db02Manager.DebugPrint("moved box is not finite; element not aligned\n");
        return;
    }

    GSErr result = ACAPI_Element_Edit(oneEntryList, 1, &editPars);
    db02Manager.DebugPrint("ACAPI_Element_Edit returned %s, %d\n", ApiErrorName(result), result);
}

}  // namespace

void AlignElements(Int32 anchorNumber, Int32 alignDirection)
{
    const char* title = AlignChangeTitle(alignDirection);
    if (title == nullptr)
        return;

    ACAPI_OpenUndoableSession(title);
    db02Manager.DebugPrint("alignDirection is %d\n", alignDirection);

    // The host's one-byte boolean, read as a byte: any value but 0 is true.
    UInt8 editFlag = 0;
    ACAPI_FlagSelector(APISel_Flag, &editFlag, nullptr);

    API_GetPointType pointInfo;
    if (!GetFirstPoint(&pointInfo)) {
        ACAPI_CloseUndoableSession();
        return;
    }
    API_GetLineType lineInfo;
    if (!GetLineEnd(pointInfo, &lineInfo)) {
        ACAPI_CloseUndoableSession();
        return;
    }

    AlignPoint first = {pointInfo.pos.x, pointInfo.pos.y};
    AlignPoint second = {lineInfo.pos.x, lineInfo.pos.y};
    if (PointsTooClose(first, second)) {
        ShowRefusal("Points are too close together");
        ACAPI_CloseUndoableSession();
        return;
    }

    double angle = LineAngle(first, second);
    db02Manager.DebugPrint("angle is %f\n", angle);
    if (alignDirection == AlignVertical || alignDirection == AlignHorizontal) {
        if (TooCloseToParallel(alignDirection, angle)) {
            db02Manager.DebugPrint("angle not ok\n");
            ShowRefusal("Align line and align direction are too close to parallel.");
            ACAPI_CloseUndoableSession();
            return;
        }
        db02Manager.DebugPrint("angle ok\n");
    }

    AlignLine line = MakeAlignLine(first, second);

    // Cleared, so that a host that answers without filling the record never
    // makes the handle release below free a stray value.
    API_SelectionInfo selectionInfo;
    bnManager.ClearMemory(&selectionInfo, sizeof selectionInfo, 0);
    GSHandle entries = nullptr;
    GSErr result = ACAPI_Selection_Get(&selectionInfo, &entries, 1);
    bmManager.FreeHandle(&selectionInfo.marquee);
    if (result != NoError && result != APIERR_NOSEL) {
        bmManager.FreeHandle(&entries);
        ACAPI_CloseUndoableSession();
        return;
    }
    db02Manager.DebugPrint("selectionInfo.sel_nElemEdit is %d\n", selectionInfo.sel_nElemEdit);

    GSHandle oneEntryList = bmManager.AllocateHandle(sizeof(API_Neig), 0, 0);
    if (oneEntryList == nullptr) {
        // Without the list no element can be named to a drag: release what
        // the host handed over and end, moving nothing.
        bmManager.FreeHandle(&entries);
        ACAPI_CloseUndoableSession();
        return;
    }

    // sel_nElemEdit is the host's count; never visit more entries than the
    // entries handle holds, whatever the count says.
    const Int32 entriesHeld = entries != nullptr ? bmManager.HandleSize(entries) / (GSSize)sizeof(API_Neig) : 0;
    for (Int32 i = 0; i < selectionInfo.sel_nElemEdit && i < entriesHeld; ++i) {
        const API_Neig entry = reinterpret_cast<const API_Neig*>(*entries)[i];
        API_Element element;
        ElementBounds bounds;
        if (FetchElementBounds(entry, oneEntryList, editFlag != 0, &element, &bounds))
            DragOntoLine(anchorNumber, alignDirection, line, bounds, oneEntryList);
    }

    bmManager.FreeHandle(&entries);
    bmManager.FreeHandle(&oneEntryList);
    ACAPI_CloseUndoableSession();
}
