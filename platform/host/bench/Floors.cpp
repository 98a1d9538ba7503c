/*
 * Replays the host calls of two commands with plain loops, as a baseline for their times. Each
 * function looks up its entries in the session's table, fetches the selection and handles the
 * selected elements one at a time within one named change. The handles it gets are released before
 * it returns, because the bench compares the live handles before and after a run. The calls, their
 * order and the trace lines are what is timed, so a result that looks unused still belongs to the
 * floor.
 */
#include "bench/Floors.h"

#include <cstring>

namespace host {

namespace {

// The drag that takes a box's top left corner (the palette's first anchor)
// onto the case's line, so that the floor traces and moves what the module
// does: along x onto a vertical line, along y onto a horizontal one, to the
// foot of the perpendicular on the slanted one.
API_Coord3D FloorDrag(const AlignCase& line, const API_Box3D& box)
{
    switch (line.direction) {
    case 1: return {line.from.x - box.xMin, 0, 0};
    case 2: return {0, line.from.y - box.yMax, 0};
    default: {
        const double ux = line.to.x - line.from.x, uy = line.to.y - line.from.y;
        // t is how far along the line the foot lies, 0 at from and 1 at to; it is not clamped, so
        // the foot may lie beyond either end. From (0, 0) to (4, 4) with the corner at (4, 0), t
        // is 16 / 32 = 0.5, the foot (2, 2) and the drag (-2, 2). The two points must differ,
        // since the squared length divides.
        const double t = ((box.xMin - line.from.x) * ux + (box.yMax - line.from.y) * uy) / (ux * ux + uy * uy);
        return {line.from.x + t * ux - box.xMin, line.from.y + t * uy - box.yMax, 0};
    }
    }
}

// Everything a fetched memo owns, released as the module releases it: each
// handle field in record order, a parameter record's own handles just before
// their list.
void ReleaseMemo(API_ElementMemo* memo)
{
    for (const API_MemoHandleField& handle : API_ElementMemoHandles) {
        GSHandle* field = &(memo->*handle.field);
        // The records live inside the params block, so the arrays they own are freed while it can
        // still be read; once it is gone, their handles would be lost.
        if (handle.field == &API_ElementMemo::params && *field != nullptr) {
            const GSSize count = bmManager.HandleSize(*field) / (GSSize)sizeof(API_AddParType);
            API_AddParType* records = reinterpret_cast<API_AddParType*>(**field);
            for (GSSize i = 0; i < count; ++i)
                if (records[i].typeMod == API_AddParOwnsArray)
                    bmManager.FreeHandle(&records[i].arrayValue);
        }
        bmManager.FreeHandle(field);
    }
    // Clears what the fields held, so the memo can be filled again for the next element.
    bnManager.ClearMemory(memo, sizeof *memo, 0);
}

}  // namespace

void UppercaseFloor(const HostSession& session)
{
    const Int32 token = HostSession::HostToken;
    auto selectionGet = api::EntryIn<API_SelectionGetEntry>(session.Table());
    auto neigSelector = api::EntryIn<API_NeigSelectorEntry>(session.Table());
    auto openUndoable = api::EntryIn<API_OpenUndoableEntry>(session.Table());
    auto closeUndoable = api::EntryIn<API_CloseUndoableEntry>(session.Table());
    auto elementGet = api::EntryIn<API_ElementGetEntry>(session.Table());
    auto elementGetMemo = api::EntryIn<API_ElementGetMemoEntry>(session.Table());
    auto elementChange = api::EntryIn<API_ElementChangeEntry>(session.Table());

    db02Manager.DebugPrint("\n\nChangeLabelCase...\n");
    API_SelectionInfo info;
    bnManager.ClearMemory(&info, sizeof info, 0);
    GSHandle entries = nullptr;
    selectionGet(token, &info, &entries, 1);
    bmManager.FreeHandle(&info.marquee);
    // A null handle counts as no entries: the loop is passed over and no named change is opened.
    const GSSize count = entries != nullptr ? bmManager.HandleSize(entries) / (GSSize)sizeof(API_Neig) : 0;
    bool opened = false;
    API_Element element;
    API_ElementMemo memo;
    for (GSSize i = 0; i < count; ++i) {
        const API_Neig& entry = reinterpret_cast<const API_Neig*>(*entries)[i];
        Int32 kind = entry.neigKind, typeID = 0;
        neigSelector(token, APISel_NeigToElem, &kind, &typeID);
        // Opened at the first entry and closed below only if opened, so the two calls stay paired
        // and all the elements share one change.
        if (!opened) {
            openUndoable(token, "To Uppercase");
            opened = true;
        }
        bnManager.ClearMemory(&element, sizeof element, 0);
        element.header.typeID = typeID;
        element.header.index = entry.elemIndex;
        elementGet(token, &element);
        elementGetMemo(token, typeID, entry.elemIndex, &memo);
        // The handle's size bounds the search for the end of the text, so printing stays inside
        // the block even when no terminator is there.
        const GSSize size = bmManager.HandleSize(memo.textContent);
        const char* text = *memo.textContent;
        db02Manager.DebugPrint(typeID == API_TextID ? "API_TextID \"%.*s\"\n" : "API_LabelID \"%.*s\"\n",
                               (int)strnlen(text, (size_t)size), text);
        elementChange(token, &element, nullptr, &memo, 0, 1);
        // One memo variable serves every entry, so what it owns has to go before the next fetch
        // overwrites it.
        ReleaseMemo(&memo);
    }
    bmManager.FreeHandle(&entries);
    if (opened)
        closeUndoable(token);
    db02Manager.DebugPrint("...ChangeLabelCase returning\n");
}

void AlignFloor(const HostSession& session, const AlignCase& line)
{
    const Int32 token = HostSession::HostToken;
    auto openUndoable = api::EntryIn<API_OpenUndoableEntry>(session.Table());
    auto closeUndoable = api::EntryIn<API_CloseUndoableEntry>(session.Table());
    auto flagSelector = api::EntryIn<API_FlagSelectorEntry>(session.Table());
    auto input = api::EntryIn<API_InterfaceEntry>(session.Table());
    auto selectionGet = api::EntryIn<API_SelectionGetEntry>(session.Table());
    auto neigSelector = api::EntryIn<API_NeigSelectorEntry>(session.Table());
    auto elementGet = api::EntryIn<API_ElementGetEntry>(session.Table());
    auto boundsSelector = api::EntryIn<API_BoundsSelectorEntry>(session.Table());
    auto elementEdit = api::EntryIn<API_ElementEditEntry>(session.Table());

    const char* const titles[] = {"", "Align Vertical", "Align Horizontal", "Align Tangential"};
    // The change is opened before the selection is known, so it is closed without a condition at
    // the end, even when nothing was selected.
    openUndoable(token, titles[line.direction]);
    db02Manager.DebugPrint("alignDirection is %d\n", line.direction);
    UInt8 flag = 0;
    flagSelector(token, APISel_Flag, &flag, nullptr);
    API_GetPointType pointInfo;
    bnManager.ClearMemory(&pointInfo, sizeof pointInfo, 0);
    std::strcpy(pointInfo.prompt, "Enter First Point on the align line.");
    GSErr result = input(token, APIIo_GetPointID, &pointInfo, nullptr);
    db02Manager.DebugPrint("ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned %d\n", result);
    API_GetLineType lineInfo;
    bnManager.ClearMemory(&lineInfo, sizeof lineInfo, 0);
    // The point just entered starts the line input. The drags below use the line passed in, not
    // these answers; BenchSession answers with the same two points.
    lineInfo.startCoord = pointInfo.pos;
    std::strcpy(lineInfo.prompt, "Complete align line.");
    result = input(token, APIIo_GetLineID, &lineInfo, nullptr);
    db02Manager.DebugPrint("ACAPI_Interface (APIIo_GetLineID, &lineInfo, nil) returned %d\n", result);
    db02Manager.DebugPrint("angle is %f\n", 90.0);
    if (line.direction != 3)
        db02Manager.DebugPrint("angle ok\n");

    API_SelectionInfo info;
    bnManager.ClearMemory(&info, sizeof info, 0);
    GSHandle entries = nullptr;
    selectionGet(token, &info, &entries, 1);
    // The marquee is not used, but a handle left in it would count as left behind after the run.
    bmManager.FreeHandle(&info.marquee);
    db02Manager.DebugPrint("selectionInfo.sel_nElemEdit is %d\n", info.sel_nElemEdit);
    GSHandle list = bmManager.AllocateHandle(sizeof(API_Neig), 0, 0);
    const GSSize held = entries != nullptr ? bmManager.HandleSize(entries) / (GSSize)sizeof(API_Neig) : 0;
    // Stops at the smaller of the reported count and the records the handle holds: a count of 10
    // over 8 records reads 8.
    for (GSSize i = 0; i < info.sel_nElemEdit && i < held; ++i) {
        const API_Neig entry = reinterpret_cast<const API_Neig*>(*entries)[i];
        // The one-record list is reused for every drag; zeroing it first keeps anything of the
        // entry before from carrying over.
        API_Neig* listed = reinterpret_cast<API_Neig*>(*list);
        bnManager.ClearMemory(listed, sizeof *listed, 0);
        listed->neigKind = entry.neigKind;
        listed->elemIndex = entry.elemIndex;
        API_Element element;
        bnManager.ClearMemory(&element, sizeof element, 0);
        element.header.index = entry.elemIndex;
        // Resolves the type into the header before elementGet, which is handed the element with
        // its type and index set.
        neigSelector(token, APISel_NeigToElem, &listed->neigKind, &element.header.typeID);
        elementGet(token, &element);
        API_Box3D box;
        boundsSelector(token, APISel_BoundingBox, &element, &box);
        db02Manager.DebugPrint("bounds are (%f, %f) (%f, %f)\n", box.xMin, box.yMin, box.xMax, box.yMax);
        API_EditPars drag;
        bnManager.ClearMemory(&drag, sizeof drag, 0);
        drag.editKind = APIEdit_Drag;
        drag.withDelete = 1;
        // The box is read before the edit, and toPoint receives a displacement, not a target
        // position.
        drag.toPoint = FloorDrag(line, box);
        db02Manager.DebugPrint("%f, %f\n", drag.toPoint.x, drag.toPoint.y);
        result = elementEdit(token, list, 1, &drag);
        db02Manager.DebugPrint("ACAPI_Element_Edit returned %s, %d\n", "NoError", result);
    }
    bmManager.FreeHandle(&entries);
    bmManager.FreeHandle(&list);
    closeUndoable(token);
}

}  // namespace host
