// The align command against a host the test plays itself: what a host of
// the scenarios cannot easily be made to do (entries handles that disagree
// with the count, a selection record left unfilled, a failed allocation,
// element fetches failing), and the exact records of one worked example.
#include "TestHost.h"

#include "GSRootControl.h"
#include "align/AlignCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs AlignElements against a host made of plain functions that answer from one FakeHost record
// and log their calls in it. A test fills in the line's two points, the selected entries and their
// boxes, runs the command, and then compares the call log, the trace text and the recorded drags.
// The command is expected to open an undoable change, read the line, fetch the selection, look up
// and drag the elements one at a time, and close the change. The fixture also counts live handles
// around the run, so a handle the command fails to release makes the test fail.
struct Drag {
    // Copied out during the edit call, because the command has released its list by the time a
    // test looks at the drag.
    std::vector<UInt8> listBytes;  // the whole list handle's block
    Int32              count;
    API_EditPars       editPars;
};

// The host's side of a run: what the user enters, what is selected, and
// everything the command asked for.
struct FakeHost {
    // Each input takes one point from the front. Once the queue is empty the next input answers
    // APIERR_CANCEL, so a test that runs the command again must refill it.
    std::deque<API_Coord3D> points;      // answers of the point and line inputs, in order
    GSErr                   selectionResult = NoError;
    // When false, the selection call leaves both the record and the handle variable as the command
    // passed them.
    bool                    fillSelection = true;
    // Kept apart from entries.size() so that a test can make the reported count disagree with the
    // handle.
    Int32                   nElemEdit = 0;
    std::vector<API_Neig>   entries;
    bool                    nullEntries = false;
    std::map<Int32, API_Box3D> boxes;     // by element index
    // An element that has no entry here succeeds. {API_ElementGetEntry, 2} set to an error makes
    // just the fetch of element 2 fail.
    std::map<std::pair<int, Int32>, GSErr> failures;  // (host entry, element index): its answer

    std::vector<std::string> calls;
    // The two input records as the command sent them, saved before the answer is written in.
    API_GetPointType         pointInfo;
    API_GetLineType          lineInfo;
    std::vector<Drag>        drags;
};

// The host entries are plain functions without a context argument, so they reach the running
// test's state through this pointer. SetUp sets it and TearDown clears it.
FakeHost* fake = nullptr;

// Looks up the planned answer by host entry and element index. NoError is what lets the callers
// test the result directly in an if and carry on.
GSErr FailureFor(int entry, Int32 elemIndex)
{
    auto found = fake->failures.find({entry, elemIndex});
    return found != fake->failures.end() ? found->second : NoError;
}

GSErr ACAPI_CALL FakeOpen(Int32, const char* title)
{
    fake->calls.push_back(std::string("open ") + title);
    return NoError;
}

GSErr ACAPI_CALL FakeClose(Int32)
{
    fake->calls.push_back("close");
    return NoError;
}

GSErr ACAPI_CALL FakeFlag(Int32, Int32 code, void* flag, void* reserved)
{
    EXPECT_EQ(code, APISel_Flag);
    EXPECT_EQ(reserved, nullptr);
    *static_cast<bool*>(flag) = true;
    fake->calls.push_back("ISSG");
    return NoError;
}

// Serves both the point and the line input, told apart by the code. The record is copied before
// pos is written, so the saved copy shows what the command filled in and not the answer.
GSErr ACAPI_CALL FakeInterface(Int32, Int32 code, void* input, void* reserved)
{
    EXPECT_EQ(reserved, nullptr);
    // This return comes before the logging, so a cancelled input leaves no "IPOI" or "ILIN" in the
    // call log.
    if (fake->points.empty())
        return APIERR_CANCEL;
    API_Coord3D point = fake->points.front();
    fake->points.pop_front();
    if (code == APIIo_GetPointID) {
        fake->calls.push_back("IPOI");
        std::memcpy(&fake->pointInfo, input, sizeof fake->pointInfo);
        static_cast<API_GetPointType*>(input)->pos = point;
    } else {
        EXPECT_EQ(code, APIIo_GetLineID);
        fake->calls.push_back("ILIN");
        std::memcpy(&fake->lineInfo, input, sizeof fake->lineInfo);
        static_cast<API_GetLineType*>(input)->pos = point;
    }
    return NoError;
}

// Hands over two new handles, the marquee and the entries, which the command has to release; the
// count in TearDown catches one left behind. The result code is returned whether or not the record
// was filled.
GSErr ACAPI_CALL FakeSelection(Int32, API_SelectionInfo* info, GSHandle* entries, Int32 onlyEditable)
{
    EXPECT_EQ(onlyEditable, 1);
    fake->calls.push_back("selection");
    if (!fake->fillSelection)
        return fake->selectionResult;
    std::memset(info, 0, sizeof *info);
    info->sel_nElemEdit = fake->nElemEdit;
    // The content does not matter here. The handle exists so that a command which forgets the
    // marquee is noticed.
    info->marquee = gsroot::NewHandle("m", 1, "marquee");
    *entries = fake->nullEntries ? nullptr
                                 : gsroot::NewHandle(fake->entries.data(), fake->entries.size() * sizeof(API_Neig),
                                                     "selection entries");
    return fake->selectionResult;
}

// Gives the element its type from the selection entry, after checking that the command has already
// set the index.
GSErr ACAPI_CALL FakeNeigToElem(Int32, Int32 code, void* input, void* output)
{
    EXPECT_EQ(code, APISel_NeigToElem);
    const API_Neig* entry = static_cast<const API_Neig*>(input);
    API_Element* element = static_cast<API_Element*>(output);
    EXPECT_EQ(element->header.index, entry->elemIndex) << "the index is set before the type is asked for";
    fake->calls.push_back("NTOE " + std::to_string(entry->elemIndex));
    // The call is logged before the failure is answered, so a failed step still appears in the
    // expected call lists.
    if (GSErr failure = FailureFor(API_NeigSelectorEntry, entry->elemIndex))
        return failure;
    // Kind 1 becomes a text and any other kind a line. SelectElements gives kind 1 to its first
    // element and 2 to the rest, so a larger selection mixes both types.
    element->header.typeID = entry->neigKind == 1 ? API_TextID : API_LineID;
    return NoError;
}

GSErr ACAPI_CALL FakeElementGet(Int32, API_Element* element)
{
    fake->calls.push_back("get " + std::to_string(element->header.index));
    if (GSErr failure = FailureFor(API_ElementGetEntry, element->header.index))
        return failure;
    // Puts nonzero bytes in the body and leaves the header alone, since FakeBounds finds the box
    // by header.index.
    std::memset(element->raw, 0x3C, sizeof element->raw);
    return NoError;
}

// Answers with the box stored for the element's index. The lookup uses at(), which throws for an
// index without a box, so a test must give a box to each element that gets this far.
GSErr ACAPI_CALL FakeBounds(Int32, Int32 code, void* elementRecord, void* boxRecord)
{
    EXPECT_EQ(code, APISel_BoundingBox);
    const API_Element* element = static_cast<const API_Element*>(elementRecord);
    fake->calls.push_back("CABO " + std::to_string(element->header.index));
    if (GSErr failure = FailureFor(API_BoundsSelectorEntry, element->header.index))
        return failure;
    *static_cast<API_Box3D*>(boxRecord) = fake->boxes.at(element->header.index);
    return NoError;
}

// Records the drag and moves nothing. The list is dereferenced before anything else, so it must
// hold at least one entry.
GSErr ACAPI_CALL FakeEdit(Int32, GSHandle list, Int32 count, const API_EditPars* editPars)
{
    const API_Neig* entry = reinterpret_cast<const API_Neig*>(*list);
    fake->calls.push_back("edit " + std::to_string(entry->elemIndex));
    Drag drag;
    // The length comes from the handle and not from count, so a list block larger than one entry
    // would show up in the size check.
    drag.listBytes.assign(*list, *list + bmManager.HandleSize(list));
    drag.count = count;
    drag.editPars = *editPars;
    fake->drags.push_back(drag);
    return NoError;
}

// Builds a selection entry whose unused bytes hold a recognisable filler. Copying the whole entry
// into the drag list would carry 0xEE along, which the first worked example checks for.
API_Neig Entry(Int32 kind, Int32 elemIndex)
{
    API_Neig entry;
    std::memset(&entry, 0xEE, sizeof entry);  // bytes 10-15 are not the command's to pass on
    entry.neigKind = kind;
    entry.elemIndex = elemIndex;
    entry.subIndex = 7;
    return entry;
}

// The alignment works in x and y, so the tests choose those four and the z range is fixed at -1 to
// 1.
API_Box3D Box(double xMin, double yMin, double xMax, double yMax)
{
    return API_Box3D{xMin, yMin, -1.0, xMax, yMax, 1.0};
}

// A host with every entry the command uses, a user who draws the line from
// (1, 3) to (4, 9), and nothing selected until a test says so.
class AlignCommand : public ::testing::Test {
protected:
    // The handle count is taken first, before anything here could create one. The fake pointer
    // refers to the state member itself, so a test may assign a fresh FakeHost to state and the
    // host functions will see it.
    void SetUp() override
    {
        liveBefore = gsroot::LiveHandleCount();
        fake = &state;
        // The line y = 2x + 1, from which the expected displacements are worked out. The z values
        // differ from zero and from each other, so a start point that lost its z or came from the
        // wrong input is noticed.
        state.points = {{1, 3, 0.5}, {4, 9, 0.25}};
        host.Set<API_OpenUndoableEntry>(&FakeOpen);
        host.Set<API_CloseUndoableEntry>(&FakeClose);
        host.Set<API_FlagSelectorEntry>(&FakeFlag);
        host.Set<API_InterfaceEntry>(&FakeInterface);
        host.Set<API_SelectionGetEntry>(&FakeSelection);
        host.Set<API_NeigSelectorEntry>(&FakeNeigToElem);
        host.Set<API_ElementGetEntry>(&FakeElementGet);
        host.Set<API_BoundsSelectorEntry>(&FakeBounds);
        host.Set<API_ElementEditEntry>(&FakeEdit);
    }

    void TearDown() override
    {
        EXPECT_EQ(gsroot::LiveHandleCount(), liveBefore) << "the command left handles behind";
        // gtest evaluates the streamed part only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        // Ends an allocation failure a test has asked for, which would otherwise reach into the
        // next test.
        gsroot::FailAllocations(0);
        fake = nullptr;
    }

    // Selects elements with indexes 1 to count, each with the box of the
    // first worked example moved right by 100 per index.
    void SelectElements(int count)
    {
        for (Int32 i = 1; i <= count; ++i) {
            // For index 3 the box runs from x 210 to 214 and from y 20 to 26. Different x ranges
            // make it visible when one element's box is used for another.
            state.entries.push_back(Entry(i == 1 ? 1 : 2, i));
            state.boxes[i] = Box(10 + 100.0 * (i - 1), 20, 14 + 100.0 * (i - 1), 26);
        }
        // Set last, so a test that wants a different count must change it after this call.
        state.nElemEdit = count;
    }

    // Reads the index back from the list bytes given to the edit call, in the order of the drags,
    // so it tells which entries were really passed on.
    std::vector<Int32> DraggedIndexes() const
    {
        std::vector<Int32> indexes;
        for (const Drag& drag : state.drags)
            indexes.push_back(reinterpret_cast<const API_Neig*>(drag.listBytes.data())->elemIndex);
        return indexes;
    }

    // Must stay declared above problems, which binds to a member of it when the fixture is built.
    TestHost                 host;
    FakeHost                 state;
    size_t                   liveBefore = 0;
    std::vector<std::string>& problems = host.problems;  // what GSRoot reported
};

// What the command traces before it asks for the selection, for direction 1 and the points of
// SetUp. The angle is that from the second point back to the first: (1, 3) minus (4, 9) is (-3,
// -6), which lies at -116.565051 degrees.
const std::string inputLines =
    "alignDirection is 1\n"
    "ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned 0\n"
    "ACAPI_Interface (APIIo_GetLineID, &lineInfo, nil) returned 0\n"
    "angle is -116.565051\n"
    "angle ok\n";

}  // namespace

// Directions outside 1 to 3 must be turned away before the undoable change is opened, so both the
// call log and the trace stay empty.
TEST_F(AlignCommand, NoDirectionDoesNothingAtAll)
{
    for (Int32 direction : {0, 4, -1}) {
        AlignElements(1, direction);
        EXPECT_TRUE(state.calls.empty()) << direction;
        EXPECT_EQ(host.TakeTrace(), "") << direction;
    }
}

// Anchor 4 is the middle of the left edge, here (10, 23). Direction 1 moves along x: the line
// reaches y = 23 at x = (23 - 1) / 2 = 11, so the displacement is (1, 0).
TEST_F(AlignCommand, FirstWorkedExampleTracesAndDragsExactly)
{
    SelectElements(1);
    AlignElements(4, 1);

    EXPECT_EQ(host.TakeTrace(), inputLines +
                                    "selectionInfo.sel_nElemEdit is 1\n"
                                    "bounds are (10.000000, 20.000000) (14.000000, 26.000000)\n"
                                    "1.000000, 0.000000\n"
                                    "ACAPI_Element_Edit returned ???, 0\n");
    // The order matters: the change is open before the first input and closed after the last edit,
    // and an element's type, data and box are fetched in that order before it is dragged.
    EXPECT_EQ(state.calls, (std::vector<std::string>{"open Align Vertical", "ISSG", "IPOI", "ILIN", "selection",
                                                      "NTOE 1", "get 1", "CABO 1", "edit 1", "close"}));

    // The inputs: cleared records with their prompts, the line from the point entered.
    EXPECT_STREQ(state.pointInfo.prompt, "Enter First Point on the align line.");
    EXPECT_STREQ(state.lineInfo.prompt, "Complete align line.");
    const UInt8* point = reinterpret_cast<const UInt8*>(&state.pointInfo);
    const UInt8* line = reinterpret_cast<const UInt8*>(&state.lineInfo);
    // sizeof counts the terminating zero, so the loop starts at the first byte after the prompt.
    // Stray stack bytes in the rest of the record would fail here.
    for (size_t i = sizeof "Enter First Point on the align line."; i < sizeof state.pointInfo; ++i)
        ASSERT_EQ(point[i], 0) << "pointInfo byte " << i;
    for (size_t i = sizeof "Complete align line."; i < sizeof state.lineInfo; ++i) {
        // Bytes 336 to 359 are the three doubles of startCoord, which are meant to be nonzero and
        // are checked by value below.
        if (i < 336 || i >= 360) {
            ASSERT_EQ(line[i], 0) << "lineInfo byte " << i;
        }
    }
    EXPECT_EQ(state.lineInfo.startCoord.x, 1.0);
    EXPECT_EQ(state.lineInfo.startCoord.y, 3.0);
    EXPECT_EQ(state.lineInfo.startCoord.z, 0.5);

    // The drag: the one-entry list holds bytes 0-9 of the entry and zeros.
    ASSERT_EQ(state.drags.size(), 1u);
    const Drag& drag = state.drags[0];
    ASSERT_EQ(drag.listBytes.size(), 16u);
    API_Neig expectedEntry = Entry(1, 1);
    // The comparison stops after ten bytes because the filler in expectedEntry begins there, while
    // the command's list must hold zeros.
    EXPECT_EQ(std::memcmp(drag.listBytes.data(), &expectedEntry, 10), 0);
    for (size_t i = 10; i < 16; ++i)
        EXPECT_EQ(drag.listBytes[i], 0) << "list byte " << i;
    EXPECT_EQ(drag.count, 1);

    API_EditPars expected;
    // Clearing the whole record first gives the comparison below a defined value for each byte,
    // including the fields not named here and any padding.
    std::memset(&expected, 0, sizeof expected);
    expected.editKind = APIEdit_Drag;
    expected.withDelete = 1;
    expected.toPoint = {1, 0, 0};
    EXPECT_EQ(drag.editPars.editKind, (Int32)0x44524147);
    EXPECT_EQ(std::memcmp(&drag.editPars, &expected, sizeof expected), 0)
        << "the drag record is 'DRAG', flag 1, from (0, 0, 0) to (1, 0, 0) and zero elsewhere";
}

// The command may visit the smaller of the reported count and the entries the handle has room for,
// and none when the count is negative or the handle null. A count of 5 with two entries gives two
// drags; a count of 1 with three gives one.
TEST_F(AlignCommand, VisitsNoMoreEntriesThanTheHandleHolds)
{
    struct Case {
        const char* what;
        Int32       count;       // sel_nElemEdit as the host gives it
        int         held;        // entries in the handle
        bool        nullHandle;
        std::vector<Int32> dragged;
    };
    const Case cases[] = {
        {"count above the handle's entries", 5, 2, false, {1, 2}},
        {"count below the handle's entries", 1, 3, false, {1}},
        {"null handle with a positive count", 3, 0, true, {}},
        {"negative count", -2, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the calls, drags and entries of the previous case. It empties the points too, so
        // they are set again below; without them the first input would be cancelled.
        state = FakeHost();
        state.points = {{1, 3, 0}, {4, 9, 0}};
        SelectElements(c.held);
        // Has to follow SelectElements, which sets the count to the number of entries.
        state.nElemEdit = c.count;
        state.nullEntries = c.nullHandle;
        AlignElements(4, 1);
        EXPECT_EQ(DraggedIndexes(), c.dragged);
        std::string trace = host.TakeTrace();
        // The trace shows the count as the host reported it, even where fewer entries are visited.
        EXPECT_NE(trace.find("selectionInfo.sel_nElemEdit is " + std::to_string(c.count) + "\n"), std::string::npos);
        EXPECT_EQ(state.calls.back(), "close");
    }
}

TEST_F(AlignCommand, ASelectionRecordLeftUnfilledReleasesNothingStray)
{
    // The host answers without writing the record or the handle variable;
    // for the missing entry the call answers APIERR_NOTSUPPORTED and ends
    // the command. Either way nothing but null handles is released (a
    // stray release would reach the problem sink).
    state.fillSelection = false;
    // The error does not keep the count from being traced. It reads 0 because the command clears
    // its record before the call, which the fake leaves untouched.
    state.selectionResult = APIERR_NOSEL;
    AlignElements(4, 1);
    EXPECT_EQ(host.TakeTrace(), inputLines + "selectionInfo.sel_nElemEdit is 0\n");
    EXPECT_EQ(state.calls.back(), "close");

    state.calls.clear();
    state.points = {{1, 3, 0}, {4, 9, 0}};
    // Here there is no function to call at all. The command stops before it traces a count, and
    // "selection" is absent from the call log, but the undoable change is still closed.
    host.table[API_SelectionGetEntry] = nullptr;
    SetImportedFuncAddrs(host.table);
    AlignElements(4, 1);
    EXPECT_EQ(host.TakeTrace(), inputLines);
    EXPECT_EQ(state.calls, (std::vector<std::string>{"open Align Vertical", "ISSG", "IPOI", "ILIN", "close"}));
}

TEST_F(AlignCommand, WithoutTheOneEntryListNothingIsDragged)
{
    SelectElements(2);
    // The selection is fetched and its count traced, but without a list to pass to the edit call
    // no element is looked up, and the command goes straight to closing the change.
    gsroot::FailAllocations(1);
    AlignElements(4, 1);
    EXPECT_EQ(host.TakeTrace(), inputLines + "selectionInfo.sel_nElemEdit is 2\n");
    EXPECT_EQ(state.calls, (std::vector<std::string>{"open Align Vertical", "ISSG", "IPOI", "ILIN", "selection",
                                                      "close"}));
    // TearDown: the entries handle and the marquee were released.
}

// One element fails at each of the three lookup steps in turn. The failure must end the work on
// that element alone: its later steps are not called, it is not dragged, and the loop goes on to
// the next.
TEST_F(AlignCommand, AnElementWithoutItsBoxIsSkippedAndTheOthersDragged)
{
    struct Case {
        int         entry;
        const char* name;
        std::vector<std::string> callsOfSecond;
    };
    const Case cases[] = {
        {API_NeigSelectorEntry, "selector 'NTOE'", {"NTOE 2"}},
        {API_ElementGetEntry, "ACAPI_Element_Get", {"NTOE 2", "get 2"}},
        {API_BoundsSelectorEntry, "selector 'CABO'", {"NTOE 2", "get 2", "CABO 2"}},
    };
    // The trace prints the error as a signed 32-bit number, so it is converted to Int32 before
    // being turned into text.
    const std::string badIndex = std::to_string((Int32)APIERR_BADINDEX);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = FakeHost();
        state.points = {{1, 3, 0}, {4, 9, 0}};
        SelectElements(3);
        state.failures[{c.entry, 2}] = APIERR_BADINDEX;
        AlignElements(4, 1);

        EXPECT_EQ(DraggedIndexes(), (std::vector<Int32>{1, 3}));
        // The third box has its left edge at 210 and the line is at x = 11, which gives 11 - 210 =
        // -199. A box left over from the second element would have given 11 - 110 = -99.
        EXPECT_EQ(state.drags[1].editPars.toPoint.x, -199.0);  // the third element's own box, not the second's
        std::vector<std::string> expectedCalls = {"open Align Vertical", "ISSG", "IPOI", "ILIN", "selection",
                                                  "NTOE 1", "get 1", "CABO 1", "edit 1"};
        // The second element adds its calls up to and including the one that failed, and no edit.
        expectedCalls.insert(expectedCalls.end(), c.callsOfSecond.begin(), c.callsOfSecond.end());
        for (const char* call : {"NTOE 3", "get 3", "CABO 3", "edit 3", "close"})
            expectedCalls.push_back(call);
        EXPECT_EQ(state.calls, expectedCalls);

        EXPECT_EQ(host.TakeTrace(), inputLines +
                                        "selectionInfo.sel_nElemEdit is 3\n"
                                        "bounds are (10.000000, 20.000000) (14.000000, 26.000000)\n"
                                        "1.000000, 0.000000\n"
                                        "ACAPI_Element_Edit returned ???, 0\n" +
                                        c.name + " failed: APIERR_BADINDEX, " + badIndex +
                                        "; element not aligned\n"
                                        "bounds are (210.000000, 20.000000) (214.000000, 26.000000)\n"
                                        "-199.000000, 0.000000\n"
                                        "ACAPI_Element_Edit returned ???, 0\n");
    }
}

// Anchors 0 and 10 lie just outside the valid range of 1 to 9. The command warns once for each
// axis and goes on with the anchor point at (0, 0).
TEST_F(AlignCommand, AnAnchorOutOfRangeWarnsAndDragsTheOriginOntoTheLine)
{
    for (Int32 anchor : {0, 10}) {
        // The state is not replaced as a whole here, so whatever the previous anchor used up or
        // added is reset by hand. The call log may grow, since this test does not read it.
        state.points = {{1, 3, 0}, {4, 9, 0}};
        state.drags.clear();
        state.entries.clear();
        SelectElements(2);
        AlignElements(anchor, 2);

        // Both warnings appear for each element, after its bounds and before its displacement.
        const std::string warnings = "horizontal warning !!! anchorNumber is " + std::to_string(anchor) +
                                     "\nvertical warning !!! anchorNumber is " + std::to_string(anchor) + "\n";
        EXPECT_EQ(host.TakeTrace(),
                  "alignDirection is 2\n"
                  "ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned 0\n"
                  "ACAPI_Interface (APIIo_GetLineID, &lineInfo, nil) returned 0\n"
                  "angle is -116.565051\n"
                  "angle ok\n"
                  "selectionInfo.sel_nElemEdit is 2\n"
                  "bounds are (10.000000, 20.000000) (14.000000, 26.000000)\n" + warnings +
                      "0.000000, 1.000000\n"
                      "ACAPI_Element_Edit returned ???, 0\n"
                      "bounds are (110.000000, 20.000000) (114.000000, 26.000000)\n" + warnings +
                      "0.000000, 1.000000\n"
                      "ACAPI_Element_Edit returned ???, 0\n")
            << "anchor " << anchor;
        // Every element takes the origin's displacement onto y = 2x + 1: (0, 1).
        ASSERT_EQ(state.drags.size(), 2u);
        for (const Drag& drag : state.drags) {
            EXPECT_EQ(drag.editPars.toPoint.x, 0.0);
            EXPECT_EQ(drag.editPars.toPoint.y, 1.0);
        }
    }
}

// Finite input can still give a result that is not finite, so the command has to check both the
// displacement and the moved box. The bad box goes to the second of three elements, which shows
// that the ones before and after it are still dragged.
TEST_F(AlignCommand, AnElementWithoutAFiniteDisplacementOrPlaceStaysWhereItIs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* const noDisplacement = "displacement is not finite; element not aligned\n";
    const char* const noPlace = "moved box is not finite; element not aligned\n";
    struct Case {
        const char* what;
        Int32       anchor, direction;
        API_Box3D   box;
        const char* traced;
    };
    // The centre of a box near the top of the number range overflows; a box
    // holding no number gives none. A box spanning the whole range has a
    // finite displacement (1.7e308 for its left edge onto the line) that
    // would carry its right edge past the largest double.
    const Case cases[] = {
        {"huge box, vertical", 2, 1, Box(1e308, 20, 1.5e308, 26), noDisplacement},
        {"huge box, horizontal", 2, 2, Box(1e308, 20, 1.5e308, 26), noDisplacement},
        {"infinite box, tangential", 1, 3, Box(-std::numeric_limits<double>::infinity(), 20, 0, 26), noDisplacement},
        {"box of NaN, vertical", 4, 1, Box(nan, nan, nan, nan), noDisplacement},
        {"box across the range, vertical", 4, 1, Box(-1.7e308, 0, 1.7e308, 1), noPlace},
        {"box across the range, horizontal", 7, 2, Box(0, -1.7e308, 1, 1.7e308), noPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = FakeHost();
        state.points = {{1, 3, 0}, {4, 9, 0}};
        SelectElements(3);
        // Replaces the box SelectElements gave to element 2, so it must come after that call.
        state.boxes[2] = c.box;
        AlignElements(c.anchor, c.direction);

        EXPECT_EQ(DraggedIndexes(), (std::vector<Int32>{1, 3}));
        for (const Drag& drag : state.drags) {
            // The neighbours' displacements must stay finite too: nothing of the second element's
            // result may carry over into the third.
            EXPECT_TRUE(std::isfinite(drag.editPars.toPoint.x));
            EXPECT_TRUE(std::isfinite(drag.editPars.toPoint.y));
        }
        const std::string trace = host.TakeTrace();
        EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
        EXPECT_EQ(state.calls.back(), "close");
    }
}

namespace {

// A host whose one-byte boolean for true is not 1.
GSErr ACAPI_CALL FakeFlagByteFive(Int32, Int32, void* flag, void*)
{
    *static_cast<UInt8*>(flag) = 5;
    return NoError;
}

}  // namespace

TEST_F(AlignCommand, AnyFlagByteButZeroIsTrue)
{
    // Takes the place of the FakeFlag that SetUp installed. A command that compared the byte with
    // 1 would read 5 as false; both selected elements must still be dragged.
    host.Set<API_FlagSelectorEntry>(&FakeFlagByteFive);
    SelectElements(2);
    AlignElements(4, 1);
    EXPECT_EQ(DraggedIndexes(), (std::vector<Int32>{1, 2}));
}
