// The align command against a host that answers from the fuzz input: any
// anchor and direction, any entered points (NaN, infinite and huge among
// them), a selection entries handle of any size with any sel_nElemEdit,
// failing element calls, and boxes with any coordinates.
//
// The input, in the order the command asks the host:
//   u8   anchor: under 240 it is the value mod 11, else an i32 follows
//   u8   direction: under 240 it is the value mod 5, else an i32 follows
//   u8   options: bit 0 the one-entry list cannot be allocated
//   u8   the byte 'ISSG' writes
//   point input, line input: u8 result (mod 4: NoError, APIERR_CANCEL,
//        APIERR_GENERAL, an i32 follows), then x, y, z (Input::Coordinate)
//   selection: u8 result (the same choices, APIERR_NOSEL for the second),
//        u8 (bit 0 the record left unfilled; bit 1 no entries handle; bit 2
//        a handle in selectionInfo), u8 sel_nElemEdit (under 200 the value
//        mod 20, else an i32 follows), u16 entries byte size (mod 1024) and
//        its bytes
//   per element: u8 'NTOE' result, u8 get result, u8 'CABO' result (0
//        NoError, else the others), six coordinates of the box, u8 drag result
//
// Checked after every run: every handle released, named changes balanced
// (none at all for a direction that is none), no more drags than entries
// held and sel_nElemEdit allow, and each drag record as the host expects it:
// one entry, its first ten bytes copied, a finite displacement from the
// origin, along x only for a vertical align and along y only for a
// horizontal one.
#include "FakeHost.h"
#include "FuzzInput.h"

#include "GSRootControl.h"
#include "align/AlignCommand.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Run {
    fuzz::Input*         input = nullptr;
    Int32                direction = 0;
    int                  calls = 0, opened = 0, closed = 0, drags = 0;
    std::vector<uint8_t> entries;   // the entries handle's bytes as handed over
    Int32                nElemEdit = 0;
    bool                 listed = false;
};

Run* run = nullptr;

GSErr Result(uint8_t choice, GSErr second)
{
    switch (choice % 4) {
    case 0: return NoError;
    case 1: return second;
    case 2: return APIERR_GENERAL;
    default: return run->input->Take<Int32>();
    }
}

GSErr ACAPI_CALL FakeOpen(Int32, const char*)
{
    ++run->calls;
    if (run->opened != run->closed)
        fuzz::Fatal("a named change was opened inside another");
    ++run->opened;
    return NoError;
}

GSErr ACAPI_CALL FakeClose(Int32)
{
    ++run->calls;
    if (++run->closed != run->opened)
        fuzz::Fatal("a named change was closed that was not open");
    return NoError;
}

GSErr ACAPI_CALL FakeFlag(Int32, Int32, void* flag, void*)
{
    ++run->calls;
    *static_cast<uint8_t*>(flag) = run->input->Take<uint8_t>();
    return NoError;
}

GSErr ACAPI_CALL FakeInterface(Int32, Int32 code, void* record, void*)
{
    ++run->calls;
    fuzz::Input& in = *run->input;
    const GSErr result = Result(in.Take<uint8_t>(), APIERR_CANCEL);
    API_Coord3D point{in.Coordinate(), in.Coordinate(), in.Coordinate()};
    if (code == APIIo_GetPointID)
        static_cast<API_GetPointType*>(record)->pos = point;
    else
        static_cast<API_GetLineType*>(record)->pos = point;
    return result;
}

GSErr ACAPI_CALL FakeSelection(Int32, API_SelectionInfo* info, GSHandle* entries, Int32)
{
    ++run->calls;
    fuzz::Input& in = *run->input;
    const GSErr result = Result(in.Take<uint8_t>(), APIERR_NOSEL);
    const uint8_t options = in.Take<uint8_t>();
    const uint8_t count = in.Take<uint8_t>();
    const Int32 nElemEdit = count < 200 ? count % 20 : in.Take<Int32>();
    const size_t size = in.Take<uint16_t>() % 1024;
    run->entries = in.Bytes(size);
    run->entries.resize(size, 0);
    if (options & 1) {
        // A host that leaves the record as it was: the command cleared it.
        run->nElemEdit = info->sel_nElemEdit;
        return result;
    }
    info->sel_nElemEdit = nElemEdit;
    run->nElemEdit = nElemEdit;
    info->marquee = (options & 4) != 0 ? gsroot::NewHandle("m", 1, "marquee") : nullptr;
    if (options & 2)
        run->entries.clear();
    else
        *entries = gsroot::NewHandle(run->entries.data(), run->entries.size(), "selection entries");
    return result;
}

GSErr ACAPI_CALL FakeNeigToElem(Int32, Int32, void* input, void* output)
{
    ++run->calls;
    run->listed = true;
    const API_Neig* entry = static_cast<const API_Neig*>(input);
    static_cast<API_Element*>(output)->header.typeID = entry->neigKind;
    return Result(run->input->Take<uint8_t>(), APIERR_BADID);
}

GSErr ACAPI_CALL FakeElementGet(Int32, API_Element* element)
{
    ++run->calls;
    const GSErr result = Result(run->input->Take<uint8_t>(), APIERR_BADINDEX);
    if (result == NoError)
        memset(element->raw, 0x3C, sizeof element->raw);
    return result;
}

GSErr ACAPI_CALL FakeBounds(Int32, Int32, void*, void* boxRecord)
{
    ++run->calls;
    fuzz::Input& in = *run->input;
    const GSErr result = Result(in.Take<uint8_t>(), APIERR_GENERAL);
    API_Box3D* box = static_cast<API_Box3D*>(boxRecord);
    *box = API_Box3D{in.Coordinate(), in.Coordinate(), in.Coordinate(),
                     in.Coordinate(), in.Coordinate(), in.Coordinate()};
    return result;
}

GSErr ACAPI_CALL FakeEdit(Int32, GSHandle list, Int32 count, const API_EditPars* editPars)
{
    ++run->calls;
    const size_t drag = (size_t)run->drags++;
    const size_t held = run->entries.size() / sizeof(API_Neig);
    if (drag >= held || (Int32)drag >= run->nElemEdit)
        fuzz::Fatal("drag " + std::to_string(drag + 1) + " with " + std::to_string(held) + " entries held and " +
                    "sel_nElemEdit " + std::to_string(run->nElemEdit));
    if (count != 1 || bmManager.HandleSize(list) != (GSSize)sizeof(API_Neig))
        fuzz::Fatal("the drag's list is not one entry");
    // The entry dragged is one of those selected, its first ten bytes copied
    // and the rest zero.
    const uint8_t* listed = reinterpret_cast<const uint8_t*>(*list);
    bool found = false;
    for (size_t i = drag; i < held && !found; ++i)
        found = memcmp(listed, &run->entries[i * sizeof(API_Neig)], 10) == 0;
    if (!found)
        fuzz::Fatal("the drag's entry is none of the selection entries left");
    for (size_t i = 10; i < sizeof(API_Neig); ++i)
        if (listed[i] != 0)
            fuzz::Fatal("byte " + std::to_string(i) + " of the drag's entry is not 0");

    if (editPars->editKind != APIEdit_Drag || editPars->withDelete != 1)
        fuzz::Fatal("the edit record is not a drag that moves the element");
    const API_Coord3D& from = editPars->fromPoint;
    const API_Coord3D& to = editPars->toPoint;
    if (from.x != 0 || from.y != 0 || from.z != 0 || to.z != 0)
        fuzz::Fatal("the drag does not start at the origin or leaves the plane");
    if (!std::isfinite(to.x) || !std::isfinite(to.y))
        fuzz::Fatal("drag by (" + std::to_string(to.x) + ", " + std::to_string(to.y) + "): not a finite displacement");
    if (run->direction == 1 && to.y != 0)
        fuzz::Fatal("a vertical align moved an element along y");
    if (run->direction == 2 && to.x != 0)
        fuzz::Fatal("a horizontal align moved an element along x");
    return Result(run->input->Take<uint8_t>(), APIERR_NOTEDITABLE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static API_HostEntry table[API_HostTableSize] = {};
    static bool ready = false;
    if (!ready) {
        api::Install<API_OpenUndoableEntry>(table, &FakeOpen);
        api::Install<API_CloseUndoableEntry>(table, &FakeClose);
        api::Install<API_FlagSelectorEntry>(table, &FakeFlag);
        api::Install<API_InterfaceEntry>(table, &FakeInterface);
        api::Install<API_SelectionGetEntry>(table, &FakeSelection);
        api::Install<API_NeigSelectorEntry>(table, &FakeNeigToElem);
        api::Install<API_ElementGetEntry>(table, &FakeElementGet);
        api::Install<API_BoundsSelectorEntry>(table, &FakeBounds);
        api::Install<API_ElementEditEntry>(table, &FakeEdit);
        fuzz::HandTable(table);
        ready = true;
    }
    fuzz::InstallSinks();

    fuzz::Input input(data, size);
    Run thisRun;
    thisRun.input = &input;
    run = &thisRun;
    const uint8_t anchorChoice = input.Take<uint8_t>();
    const Int32 anchorNumber = anchorChoice < 240 ? anchorChoice % 11 : input.Take<Int32>();
    const uint8_t directionChoice = input.Take<uint8_t>();
    const Int32 alignDirection = directionChoice < 240 ? directionChoice % 5 : input.Take<Int32>();
    thisRun.direction = alignDirection;
    const uint8_t options = input.Take<uint8_t>();
    gsroot::FailAllocations((options & 1) != 0 ? 1 : 0);
    const size_t liveBefore = fuzz::LiveHandles();

    AlignElements(anchorNumber, alignDirection);

    gsroot::FailAllocations(0);
    const bool aDirection = alignDirection >= 1 && alignDirection <= 3;
    if (!aDirection && thisRun.calls != 0)
        fuzz::Fatal("direction " + std::to_string(alignDirection) + " called the host");
    if (aDirection && (thisRun.opened != 1 || thisRun.closed != 1))
        fuzz::Fatal("the named change was not opened and closed once");
    fuzz::ExpectLiveHandles(liveBefore, "after the command");
    run = nullptr;
    return 0;
}
