// The decoded form of every entry the host implements and of every record
// it passes: a call's arguments and records in, its compact line out. One
// table; each row makes the call on a tape as the recorded entry does.
#include "entries/EntryTable.h"
#include "session/HostSession.h"
#include "session/Problems.h"
#include "calls/CallText.h"
#include "calls/EntryForms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace host {
namespace calls {
namespace {

// A block and its slot, as GSRoot's handles are: the slot's address is the handle.
struct FakeHandle {
    std::vector<char> block;
    // Declared after block because members are built in this order and slot takes its value from
    // block.data(). It points into this object's own bytes, so a copied FakeHandle would still
    // point at the first one's block.
    char*             slot;
    explicit FakeHandle(const void* bytes, size_t size)
        : block(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size), slot(block.data())
    {
    }
    // The handle is the address of a member, so it holds good only while this object stays where
    // it is. Even an empty block gives a handle that is not null, which keeps a handle of 0 bytes
    // apart from no handle.
    GSHandle handle() { return &slot; }
};

// Entry arguments travel as 32-bit words, so a record is passed as the number of its address and
// must live until the call has ended.
UInt32 Raw(const void* address)
{
    return (UInt32) reinterpret_cast<uintptr_t>(address);
}

struct Row {
    const char*                               what;
    // Makes the call on tape: its records, Begin, what the host fills, End.
    std::function<void(CallTape& tape)>       call;
    const char*                               expected;  // the compact line of the tape's last entry call
};

// One entry call: args as given, fill() as the host works, result answered.
void Call(CallTape& tape, int entry, std::vector<UInt32> args, GSErr result, const std::function<void()>& fill = {})
{
    // Input records are set before Begin; output records are written by fill, between Begin and
    // End. Handles made inside fill are listed as new with this call: the memo row ends in "new
    // h1(8) h2(4) h3(8) h4(0)", while the change row makes h5 beforehand and its line has no such
    // list.
    const size_t call = tape.Begin(entry, args.data(), (int)args.size());
    if (fill)
        fill();
    tape.End(call, result, args.data(), (int)args.size());
}

// Passed first to the entries that take a token; the decoded line leaves it out, so closing a
// named change with the token alone reads "0 56 = NoError". Menu registration takes its record
// without one.
const UInt32 token = (UInt32)HostSession::HostToken;

TEST(CallText, EveryEntryAndRecordDecodes)
{
    // Kept alive for the whole table: the tape holds their addresses' numbers.
    static std::vector<std::unique_ptr<FakeHandle>> handles;
    auto make = [](CallTape& tape, const void* bytes, size_t size) {
        // The list may move its pointers as it grows, but the FakeHandle itself stays put, so the
        // slot's address given to the tape remains valid.
        handles.push_back(std::make_unique<FakeHandle>(bytes, size));
        tape.Allocated(handles.back()->handle(), (GSSize)size, false);
        return handles.back()->handle();
    };

    // The rows share one tape and run in order, so handle numbers carry on from row to row: memo
    // makes h1 to h4, change h5, drag h6, selection h7 and h8. A row that makes a handle, put in
    // or moved, shifts the numbers expected by the rows after it.
    const Row rows[] = {
        {"menu registration",
         [](CallTape& tape) {
             API_MenuRegistration menu{};
             menu.menuStrResID = 32500;
             menu.promptStrResID = 32600;
             menu.menuPlacement = 5;
             Call(tape, API_RegisterMenuEntry, {Raw(&menu)}, NoError);
         },
         "0 10 menu={menuStrResID=32500, promptStrResID=32600, menuPlacement=5, menuFlags=0} = NoError"},
        {"menu handler", [](CallTape& tape) { Call(tape, API_InstallMenuHandlerEntry, {token, 32500, 0x1234}, NoError); },
         "0 31 menuStrResID=32500, handler=set = NoError"},
        {"palette registration",
         [](CallTape& tape) {
             API_PaletteRegistration registration{};
             registration.dialogId = 32400;
             // A callback is shown as "set" and not by its number, so the value here only has to
             // be other than zero.
             registration.controlCallback = reinterpret_cast<APIPaletteControlCallBackProc>(0x1234);
             registration.flags = 3;
             Call(tape, API_RegisterPaletteEntry, {token, Raw(&registration)}, NoError);
         },
         "0 53 registration={dialogId=32400, controlCallback=set, flags=3} = NoError"},
        {"palette unregistered", [](CallTape& tape) { Call(tape, API_UnregisterPaletteEntry, {token, 32400}, APIERR_BADID); },
         "0 54 dialogId=32400 = APIERR_BADID"},
        {"named change opened",
         [](CallTape& tape) { Call(tape, API_OpenUndoableEntry, {token, Raw("To \"Upper\"case")}, NoError); },
         "0 55 title=\"To \\\"Upper\\\"case\" = NoError"},
        {"named change closed", [](CallTape& tape) { Call(tape, API_CloseUndoableEntry, {token}, NoError); },
         "0 56 = NoError"},
        {"bounds",
         [](CallTape& tape) {
             API_Element element{};
             element.header.typeID = API_TextID;
             element.header.index = 2;
             API_Box3D box{};
             Call(tape, API_BoundsSelectorEntry, {token, (UInt32)APISel_BoundingBox, Raw(&element), Raw(&box)}, NoError,
                  [&] {
                      // The third and sixth values, 50 and 300, are there to be left out: the line
                      // shows just xMin=1, yMin=-2.5, xMax=3 and yMax=4.
                      box = {1, -2.5, 50, 3, 4, 300};
                      // Marks the record as written by the host. Without this the line says "not
                      // filled", whatever the record holds, as the next row shows.
                      tape.Filled(&box);
                  });
         },
         "0 70 code='CABO', element={typeID=text, index=2}, box={xMin=1, yMin=-2.5, xMax=3, yMax=4} = NoError"},
        {"bounds, faulted: the caller's box is never read",
         [](CallTape& tape) {
             API_Element element{};
             element.header.typeID = API_TextID;
             element.header.index = 2;
             API_Box3D box;
             std::memset(&box, 0xFF, sizeof box);  // the caller's: not the host's to show
             Call(tape, API_BoundsSelectorEntry, {token, (UInt32)APISel_BoundingBox, Raw(&element), Raw(&box)},
                  APIERR_GENERAL);
         },
         "0 70 code='CABO', element={typeID=text, index=2}, box=not filled = APIERR_GENERAL"},
        {"flag",
         [](CallTape& tape) {
             UInt8 flag = 0;
             Call(tape, API_FlagSelectorEntry, {token, (UInt32)APISel_Flag, Raw(&flag), 0}, NoError, [&] {
                 flag = 1;
                 tape.Filled(&flag);
             });
         },
         "0 71 code='ISSG', flag=1, par2=null = NoError"},
        {"point input",
         [](CallTape& tape) {
             API_GetPointType point{};
             std::strcpy(point.prompt, "Click the first point");
             Call(tape, API_InterfaceEntry, {token, (UInt32)APIIo_GetPointID, Raw(&point), 0}, NoError,
                  [&] {
                      // One record serves both ways: the prompt, set before Begin, stands left of
                      // the arrow and pos, filled here, right of it. The third coordinate is
                      // dropped, so {0.1, 2, 0} reads "(0.1, 2)".
                      point.pos = {0.1, 2, 0};
                      tape.Filled(&point);
                  });
         },
         "0 72 code='IPOI', input={prompt=\"Click the first point\"} -> {pos=(0.1, 2)}, par2=null = NoError"},
        {"line input, cancelled",
         [](CallTape& tape) {
             API_GetLineType line{};
             std::strcpy(line.prompt, "Line end");
             // An input field, so it is shown although the call is cancelled; the side after the
             // arrow then says "not filled".
             line.startCoord = {1, 1, 0};
             Call(tape, API_InterfaceEntry, {token, (UInt32)APIIo_GetLineID, Raw(&line), 0}, APIERR_CANCEL);
         },
         "0 72 code='ILIN', input={prompt=\"Line end\", startCoord=(1, 1)} -> not filled, par2=null = APIERR_CANCEL"},
        {"entry kind to type",
         [](CallTape& tape) {
             // kind goes in and type comes out. Type starts at 0, so "typeID=label" can come only
             // from what the fill writes.
             Int32 kind = EntryKindOfType(API_LabelID), type = 0;
             Call(tape, API_NeigSelectorEntry, {token, (UInt32)APISel_NeigToElem, Raw(&kind), Raw(&type)}, NoError,
                  [&] {
                      type = API_LabelID;
                      tape.Filled(&type);
                  });
         },
         "0 73 code='NTOE', neigKind=label, typeID=label = NoError"},
        {"element of a label",
         [](CallTape& tape) {
             API_Element element{};
             element.header.typeID = API_LabelID;
             element.header.index = 3;
             Call(tape, API_ElementGetEntry, {token, Raw(&element)}, NoError, [&] {
                 // After the arrow stand the fields that belong to a label; typeID and index,
                 // already shown as input, are not repeated.
                 element.label.labelKind = API_LabelKind_Text;
                 element.label.testField = 7;
                 tape.Filled(&element);
             });
         },
         "0 143 element={typeID=label, index=3} -> {labelKind='TEXT', testField=7} = NoError"},
        {"element of another index, refused",
         [](CallTape& tape) {
             API_Element element{};
             element.header.typeID = API_TextID;
             element.header.index = 99;
             Call(tape, API_ElementGetEntry, {token, Raw(&element)}, APIERR_BADINDEX);
         },
         "0 143 element={typeID=text, index=99} -> not filled = APIERR_BADINDEX"},
        {"memo",
         [make](CallTape& tape) {
             API_ElementMemo memo{};
             Call(tape, API_ElementGetMemoEntry, {token, (UInt32)API_TextID, 2, Raw(&memo)}, NoError, [&] {
                 // The order of these four calls sets the numbers. The line names params and
                 // textContent by themselves and folds the other handles into a range,
                 // "others=h1-h2".
                 memo.polyCoords = make(tape, "12345678", 8);
                 memo.polyEnds = make(tape, "1234", 4);
                 // The size counts the closing zero: seven characters and one more make 8. The
                 // text is shown without it, with its line break escaped.
                 memo.textContent = make(tape, "Room\n12", 8);
                 // An empty handle still gets a number, h4(0), where a field left unset reads
                 // "params=null", as in the change row.
                 memo.params = make(tape, "", 0);
                 tape.Filled(&memo);
             });
         },
         "0 144 typeID=text, index=2, memo={params=h4, textContent=h3 \"Room\\n12\", others=h1-h2} = NoError new h1(8) h2(4) h3(8) h4(0)"},
        {"change",
         [make](CallTape& tape) {
             API_Element element{};
             element.header.typeID = API_TextID;
             element.header.index = 2;
             API_ElementMemo memo{};
             // Made before Begin, since here the memo is input. It is decoded without a call to
             // Filled, which output records need.
             memo.textContent = make(tape, "ROOM", 5);
             Call(tape, API_ElementChangeEntry, {token, Raw(&element), 0, Raw(&memo), 0, 1}, NoError);
         },
         "0 152 element={typeID=text, index=2}, mask=null, memo={params=null, textContent=h5 \"ROOM\"}, reserved=0, withDel=1 = NoError"},
        {"drag",
         [make](CallTape& tape) {
             API_Neig neig{};
             neig.neigKind = EntryKindOfType(API_TextID);
             neig.elemIndex = 2;
             // Takes the number h6, though the line shows the list's content and not its handle.
             // The selection row therefore starts at h7.
             GSHandle list = make(tape, &neig, sizeof neig);
             API_EditPars edit{};
             edit.editKind = APIEdit_Drag;
             edit.withDelete = 1;
             edit.toPoint = {0, -41.8, 0};
             Call(tape, API_ElementEditEntry, {token, Raw(list), 1, Raw(&edit)}, NoError);
         },
         "0 156 elems=[{neigKind=text, elemIndex=2}], count=1, editPars={editKind='DRAG', withDelete=1, "
         "fromPoint=(0, 0), toPoint=(0, -41.8)} = NoError"},
        {"selection",
         [make](CallTape& tape) {
             API_SelectionInfo info{};
             GSHandle entries = nullptr;
             Call(tape, API_SelectionGetEntry, {token, Raw(&info), Raw(&entries), 1}, NoError, [&] {
                 // Ten entries, two more than the line spells out: it shows the first eight and
                 // then "+2".
                 std::vector<API_Neig> neigs(10);
                 for (size_t i = 0; i < neigs.size(); ++i) {
                     neigs[i].neigKind = EntryKindOfType(i == 0 ? API_LabelID : API_TextID);
                     neigs[i].elemIndex = (Int32)i + 1;
                 }
                 info.typeID = 1;
                 info.sel_nElem = 11;
                 info.sel_nElemEdit = 10;
                 const char marquee[32] = {};
                 info.marquee = make(tape, marquee, sizeof marquee);
                 // Ten entries of 16 bytes give the h8(160) of the expected line. The marquee is
                 // made first and so has h7.
                 entries = make(tape, neigs.data(), neigs.size() * sizeof(API_Neig));
                 tape.Filled(&info);
                 tape.Filled(&entries);
             });
         },
         "0 190 info={typeID=1, sel_nElem=11, sel_nElemEdit=10, marquee=h7}, entries=h8 [{neigKind=label, elemIndex=1}, "
         "{neigKind=text, elemIndex=2}, {neigKind=text, elemIndex=3}, {neigKind=text, elemIndex=4}, {neigKind=text, "
         "elemIndex=5}, {neigKind=text, elemIndex=6}, {neigKind=text, elemIndex=7}, {neigKind=text, elemIndex=8}, +2], "
         "onlyEditable=1 = NoError new h7(32) h8(160)"},
        {"selection, none",
         [](CallTape& tape) {
             API_SelectionInfo info{};
             GSHandle entries = nullptr;
             Call(tape, API_SelectionGetEntry, {token, Raw(&info), Raw(&entries), 1}, APIERR_NOSEL, [&] {
                 // The zeroed record and the null handle are marked as filled although the call
                 // answers an error. The line then shows their values, so "not filled" depends on
                 // this mark and not on the result.
                 tape.Filled(&info);
                 tape.Filled(&entries);
             });
         },
         "0 190 info={typeID=0, sel_nElem=0, sel_nElemEdit=0, marquee=null}, entries=null, onlyEditable=1 = APIERR_NOSEL"},
    };

    Problems problems;
    CallTape tape(problems, HostEntryForms());
    // One flag for each entry number, set as rows run and read by the loop at the end, which finds
    // entries that no row has called.
    std::vector<bool> covered(API_HostTableSize, false);
    for (const Row& row : rows) {
        row.call(tape);
        // Looked up afresh after each row. Calls with a negative entry number are passed over,
        // since a tape also holds handle events that are no entry calls.
        const TapeCall* last = nullptr;
        for (const TapeCall& call : tape.Calls())
            if (call.entry >= 0)
                last = &call;
        ASSERT_NE(last, nullptr) << row.what;
        // By now the row's own records are gone, so the text has to come from what the tape took
        // down during the call.
        EXPECT_EQ(CompactCall(tape, *last), row.expected) << row.what;
        covered[(size_t)last->entry] = true;
    }
    // Every entry the host implements has a form of its declared type's
    // parameters, and a row here.
    for (const SessionEntry& entry : ImplementedEntries()) {
        const EntryForm* form = HostEntryForms()[(size_t)entry.number];
        ASSERT_NE(form, nullptr) << entry.number;
        // A parameter added to or dropped from an entry's declared type fails here until its form
        // follows.
        EXPECT_EQ(form->count, DeclaredParameterCount(entry.number)) << entry.number;
        EXPECT_TRUE(covered[(size_t)entry.number]) << "no row for entry " << entry.number;
    }
}

// Handle events outside an entry get lines of their own, while one inside an entry is told in that
// entry's line. The test then checks that the compact line is enough to rebuild the readable one.
TEST(CallText, HandleEventsNumberEachHandleInOrder)
{
    Problems problems;
    // Steps count from 1 here and in the compact line, but from 0 in the readable path: step 3 is
    // written "/steps/2".
    problems.SetStep(3);
    CallTape tape(problems, HostEntryForms());
    const char zeros[16] = {};
    FakeHandle one("abcd", 4), two(zeros, sizeof zeros);
    tape.Allocated(one.handle(), 4, true);
    // A failed allocation gets a line but uses up no number, so the next handle made is h2.
    tape.Allocated(nullptr, 64, true);  // AllocateHandle answered none
    const UInt32 args[] = {token};
    const size_t call = tape.Begin(API_CloseUndoableEntry, args, 1);
    // Falls between Begin and End and is not the module's own, so it shows as "new h2(16)" in the
    // entry's line.
    tape.Allocated(two.handle(), 16, false);
    tape.End(call, NoError, args, 1);
    tape.Freed(one.handle());
    // Its address was never told to the tape as a handle, so freeing it reads "not-a-handle" and
    // takes no number.
    char stray = 0;
    tape.Freed(reinterpret_cast<GSHandle>(&stray));

    std::vector<std::string> lines;
    for (const TapeCall& each : tape.Calls())
        lines.push_back(ReadableCall(tape, each));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "/steps/2 GSRoot AllocateHandle(size=4) = h1",
                         "/steps/2 GSRoot AllocateHandle(size=64) = null",
                         "/steps/2 56 ACAPI_CloseUndoableSession() = NoError new h2(16)",
                         "/steps/2 GSRoot FreeHandle(h1)",
                         "/steps/2 GSRoot FreeHandle(not-a-handle)",
                     }));
    // Index 2 because the two allocations before the entry call, the failed one included, hold
    // places 0 and 1.
    EXPECT_EQ(CompactCall(tape, tape.Calls()[2]), "3 56 = NoError new h2(16)");
    EXPECT_EQ(ReadableFromCompact(CompactCall(tape, tape.Calls()[2])), lines[2]);
    EXPECT_EQ(ReadableFromCompact(CompactCall(tape, tape.Calls()[0])), lines[0]);
    EXPECT_EQ(HandleSourceText(tape, 2), "h2, 16 bytes, made by /steps/2 56 ACAPI_CloseUndoableSession");
    // Asked after h1 was freed: the tape still knows its size and where it came from.
    EXPECT_EQ(HandleSourceText(tape, 1), "h1, 4 bytes, made by /steps/2 GSRoot AllocateHandle (the module's own)");
}

}  // namespace
}  // namespace calls
}  // namespace host
