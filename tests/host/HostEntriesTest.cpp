// The host entries driven straight through the host table, as a module would
// call them, without a module: the paths the real module never takes.
#include "entries/EntryTable.h"
#include "HostTable.h"
#include "session/HostSession.h"
#include "session/SessionScope.h"

#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

using host::Element;
using host::HostSession;

// No text (nullopt) and an empty text are different elements: the first gives a memo without a
// text handle, the second one with it. The box is fixed at x 1 to 11 and y 2 to 7, and tests below
// rely on these numbers, such as a width of 10 or an xMin of 3.5 after a drag by 2.5.
Element Make(const std::string& id, Int32 typeID, std::optional<std::string> text = std::nullopt)
{
    Element element;
    element.id = id;
    element.typeID = typeID;
    element.text = std::move(text);
    element.labelKind = API_LabelKind_Text;
    element.box = {1, 2, 11, 7};
    return element;
}

// Holds one running session with the hooks that catch handle faults. A test calls Start() first,
// then fetches typed entries with Entry() and calls them with the token. What the entries object
// to is read through ProblemTexts(); what the handle manager objects to lands in gsrootProblems.
// Elements are addressed by their position in the list given to Start(), counted from 1 across the
// types.
class HostEntries : public ::testing::Test {
protected:
    const Int32 token = HostSession::HostToken;

    // A session over elements; its table holds entries (the host's own unless given).
    void Start(const std::vector<Element>& elements, const std::vector<std::string>& selection,
               host::Faults faults = {}, const std::vector<host::SessionEntry>& entries = host::ImplementedEntries())
    {
        host::Plan plan;
        for (const Element& element : elements)
            plan.Add(element);
        plan.SetSelection(selection);
        session = std::make_unique<HostSession>(std::move(plan), std::move(faults), entries);
        // The current-session scope and the hooks both refer to *session, so the session must
        // exist before either is set up. For the same reason a test that starts a second session
        // has to call End() first: assigning a new session here would destroy the old one while
        // the scope still refers to it.
        current.emplace(*session);
        session->SetPhase(host::Phase::Running);
        gsroot::HostHooks hooks;
        hooks.problem = [this](const std::string& problem) { gsrootProblems.push_back(problem); };
        gsrootHooks.emplace(host::SessionScope::WithTagText(*session, std::move(hooks)));
    }

    void TearDown() override
    {
        // Counted before End(), so a handle that a test forgot to free fails that test and is not
        // blamed on a later one.
        EXPECT_EQ(gsroot::LiveHandleCount(), 0u) << "a test left handles behind";
        End();
    }

    void End()
    {
        // The scope that refers to the session goes before the session itself. The hooks go last,
        // so a handle fault during the session's destruction still reaches gsrootProblems.
        // Resetting empty members does nothing, so a test may call End() itself and TearDown() may
        // call it again. gsrootProblems is not cleared here.
        current.reset();
        session.reset();
        gsrootHooks.reset();
    }

    // The session's entry, as the entry's declared type.
    template <int Number>
    api::EntryProc<Number> Entry()
    {
        return api::EntryIn<Number>(session->Table());
    }

    std::vector<std::string> ProblemTexts()
    {
        // The texts keep the order in which the problems were noted, which is why the tests can
        // compare them by index or as a whole list.
        std::vector<std::string> texts;
        for (const host::Problem& problem : session->problems().All())
            texts.push_back(problem.text);
        return texts;
    }

    // What a careful module does with a memo.
    static void Dispose(API_ElementMemo* memo)
    {
        // The parameter arrays can be reached only through the params block, so they are freed
        // first and the block itself goes with the other memo handles below.
        if (memo->params != nullptr) {
            auto* records = reinterpret_cast<API_AddParType*>(*memo->params);
            // The division rounds down on purpose: the block ends in part of a record, which must
            // not be read as a parameter.
            for (GSSize i = 0; i < bmManager.HandleSize(memo->params) / (GSSize)sizeof(API_AddParType); ++i) {
                if (records[i].typeMod == API_AddParOwnsArray)
                    bmManager.FreeHandle(&records[i].arrayValue);
            }
        }
        // Runs over every handle field of the memo, the null ones included. Freeing a null field
        // is no fault here: the memo test disposes memos whose other fields are null and expects
        // no gsroot problem.
        for (const API_MemoHandleField& handle : API_ElementMemoHandles)
            bmManager.FreeHandle(&(memo->*handle.field));
    }

    // Members are destroyed from the last to the first, so the hooks and the scope are gone before
    // the session even if End() was never reached. A new member that refers to the session belongs
    // below it.
    std::unique_ptr<HostSession> session;
    std::optional<host::CurrentSession> current;  // the session's, from Start() on
    std::vector<std::string>     gsrootProblems;
    std::optional<gsroot::HookScope> gsrootHooks;  // from Start() on
};

TEST_F(HostEntries, MemoHandsOutTaggedHandlesAndTheTextExactly)
{
    // The four texts cover each form a block can take: ended by a NUL, not ended by one, no text
    // at all, and an empty text without a NUL, whose block holds 0 bytes but still has a handle.
    Element unterminated = Make("t2", API_TextID, "Room");
    unterminated.unterminated = true;
    Element emptyUnterminated = Make("t4", API_TextID, "");
    emptyUnterminated.unterminated = true;
    Start({Make("t1", API_TextID, "Room"), unterminated, Make("t3", API_TextID), emptyUnterminated}, {});
    auto getMemo = Entry<API_ElementGetMemoEntry>();

    struct TextCase {
        Int32       index;
        bool        hasText;
        std::string bytes;
    };
    // "Room" with its NUL is 5 bytes, so the string is built with its length; from the bare
    // literal it would stop at 4. Element 2 has the same letters and no NUL, so its block is 4
    // bytes, and a reader that looks for the NUL would run past it.
    const TextCase cases[] = {{1, true, std::string("Room\0", 5)}, {2, true, "Room"}, {3, false, ""}, {4, true, ""}};
    for (const TextCase& c : cases) {
        API_ElementMemo memo;
        std::memset(&memo, 0, sizeof memo);
        ASSERT_EQ(getMemo(token, API_TextID, c.index, &memo), NoError);
        ASSERT_EQ(memo.textContent != nullptr, c.hasText) << "element " << c.index;
        if (c.hasText) {
            ASSERT_EQ(bmManager.HandleSize(memo.textContent), (GSSize)c.bytes.size()) << "element " << c.index;
            EXPECT_EQ(std::string(*memo.textContent, c.bytes.size()), c.bytes);
            // A find result of 0 means that the tag begins with this text, so the element's id may
            // follow it.
            EXPECT_EQ(gsroot::FindHandle(memo.textContent)->tag.find("memo textContent of t"), 0u);
        }
        // A text's memo holds what a text needs: its text and its parameters.
        for (const API_MemoHandleField& handle : API_ElementMemoHandles) {
            // The fields are told apart by comparing member pointers. Any other handle field must
            // not be a live handle, so a memo that hands out more than it should fails here under
            // the field's name.
            const bool made = handle.field == &API_ElementMemo::params ||
                              (handle.field == &API_ElementMemo::textContent && c.hasText);
            EXPECT_EQ(gsroot::FindHandle(memo.*handle.field).has_value(), made) << handle.name;
        }

        const auto* records = reinterpret_cast<const API_AddParType*>(*memo.params);
        const GSSize count = bmManager.HandleSize(memo.params) / (GSSize)sizeof(API_AddParType);
        ASSERT_GE(count, 2);
        int owning = 0, notOwning = 0;
        for (GSSize i = 0; i < count; ++i) {
            // Ownership and liveness must agree record by record: an owning record holds a live
            // handle, and any other record holds something in arrayValue that is not one.
            const bool live = gsroot::FindHandle(records[i].arrayValue).has_value();
            EXPECT_EQ(live, records[i].typeMod == API_AddParOwnsArray) << "record " << i;
            (records[i].typeMod == API_AddParOwnsArray ? owning : notOwning)++;
        }
        // Without at least one record of each kind the loop above would pass without having tested
        // the difference.
        EXPECT_GT(owning, 0);
        EXPECT_GT(notOwning, 0);
        Dispose(&memo);
    }
    EXPECT_TRUE(gsrootProblems.empty());
}

TEST_F(HostEntries, FreeingANonOwnedParameterArrayIsReported)
{
    Start({Make("t1", API_TextID, "Room")}, {});
    API_ElementMemo memo;
    std::memset(&memo, 0, sizeof memo);
    ASSERT_EQ(Entry<API_ElementGetMemoEntry>()(token, API_TextID, 1, &memo), NoError);
    auto* records = reinterpret_cast<API_AddParType*>(*memo.params);
    for (GSSize i = 0; i < bmManager.HandleSize(memo.params) / (GSSize)sizeof(API_AddParType); ++i)
        bmManager.FreeHandle(&records[i].arrayValue);  // the module's fault: frees every record's array
    EXPECT_FALSE(gsrootProblems.empty());
    // The loop above has already freed the arrays the records own, so Dispose(), which would free
    // them again, cannot be used. What is left is the params block and the text, and TearDown()
    // fails unless both are freed.
    for (const API_MemoHandleField& handle : API_ElementMemoHandles)
        bmManager.FreeHandle(&(memo.*handle.field));
}

TEST_F(HostEntries, AReaderOfOneParameterRecordPastTheListIsReported)
{
    // The block holds less than a whole record after the list: counted by
    // whole records it is not there; read as one more record (i <= count),
    // it owns a handle that is none, and freeing that is reported.
    Start({Make("t1", API_TextID, "Room")}, {});
    // The first round reads the list correctly and must raise nothing; the second reads one record
    // too many. Running both on the same element shows that the extra read alone causes the
    // report.
    for (const bool pastTheEnd : {false, true}) {
        // The hook appends to one list for the whole test, so each round starts from an empty one
        // to make its count exact.
        gsrootProblems.clear();
        API_ElementMemo memo;
        std::memset(&memo, 0, sizeof memo);
        ASSERT_EQ(Entry<API_ElementGetMemoEntry>()(token, API_TextID, 1, &memo), NoError);
        const GSSize size = bmManager.HandleSize(memo.params);
        const GSSize count = size / (GSSize)sizeof(API_AddParType);
        EXPECT_EQ(count, 4);
        // The block is 4 whole records and 316 bytes of a fifth. Those bytes reach up to and
        // include arrayValue, so the read of records[4] in the second round stays inside the block
        // and finds a typeMod that claims ownership.
        EXPECT_EQ(size - count * (GSSize)sizeof(API_AddParType), 316) << "up to and with arrayValue";
        auto* records = reinterpret_cast<API_AddParType*>(*memo.params);
        for (GSSize i = 0; pastTheEnd ? i <= count : i < count; ++i)
            if (records[i].typeMod == API_AddParOwnsArray)
                bmManager.FreeHandle(&records[i].arrayValue);
        for (const API_MemoHandleField& handle : API_ElementMemoHandles)
            bmManager.FreeHandle(&(memo.*handle.field));
        // Exactly one report is expected: records 0 to 3 are freed properly in both rounds, and
        // just the fifth holds a value that is no handle.
        EXPECT_EQ(gsrootProblems.size(), pastTheEnd ? 1u : 0u) << (pastTheEnd ? "i <= count" : "i < count");
        if (pastTheEnd && !gsrootProblems.empty()) {
            EXPECT_NE(gsrootProblems[0].find("is not a handle"), std::string::npos) << gsrootProblems[0];
        }
    }
    EXPECT_EQ(gsroot::LiveHandleCount(), 0u);
}

TEST_F(HostEntries, ChangeReadsTheTextUpToItsNulAndNeverPastTheBlock)
{
    Element locked = Make("t3", API_TextID, "Locked");
    locked.editable = false;
    Start({Make("t1", API_TextID, "a"), Make("t2", API_TextID, "b"), locked, Make("w1", API_WallID)}, {});
    auto change = Entry<API_ElementChangeEntry>();
    auto open = Entry<API_OpenUndoableEntry>();
    auto close = Entry<API_CloseUndoableEntry>();

    // Calls the change entry with the given bytes as the text. The block is exactly as long as the
    // bytes, with no NUL added, so a host that reads on to find one would leave it. The handle
    // stays the caller's and is freed here whether the change was accepted or refused.
    auto changeText = [&](Int32 typeID, Int32 index, const std::string& bytes, Int32 reserved = 0, Int32 withDel = 1) {
        API_Element element;
        std::memset(&element, 0, sizeof element);
        element.header.typeID = typeID;
        element.header.index = index;
        API_ElementMemo memo;
        std::memset(&memo, 0, sizeof memo);
        memo.textContent = gsroot::NewHandle(bytes.data(), bytes.size(), "test text");
        GSErr result = change(token, &element, nullptr, &memo, reserved, withDel);
        bmManager.FreeHandle(&memo.textContent);
        return result;
    };

    ASSERT_EQ(open(token, "Edit"), NoError);
    // The block holds A, B, NUL, C, D. The text ends at the NUL, so the plan gets "AB" and the
    // last two bytes are ignored.
    EXPECT_EQ(changeText(API_TextID, 1, std::string("AB\0CD", 5)), NoError);
    EXPECT_EQ(changeText(API_TextID, 2, "XYZ"), NoError);  // no NUL: the whole block
    EXPECT_EQ(changeText(API_TextID, 3, "NEW"), APIERR_NOTEDITABLE);
    // Element 1 exists but is a text, so asking for it as a label gives BADID. Index 9 is past the
    // four elements and gives BADINDEX. The last call is refused for its two closing arguments,
    // which must be 0 and 1.
    EXPECT_EQ(changeText(API_LabelID, 1, "NEW"), APIERR_BADID);
    EXPECT_EQ(changeText(API_TextID, 9, "NEW"), APIERR_BADINDEX);
    EXPECT_EQ(changeText(API_TextID, 1, "NEW", 0, 0), APIERR_BADPARS);
    ASSERT_EQ(close(token), NoError);

    host::Plan& plan = session->plan();
    EXPECT_EQ(*plan.FindById("t1")->text, "AB");
    EXPECT_EQ(*plan.FindById("t2")->text, "XYZ");
    EXPECT_EQ(*plan.FindById("t3")->text, "Locked");
    EXPECT_EQ(plan.FindById("t3")->refusedWrites, 1);
    ASSERT_EQ(session->undo().Closed().size(), 1u);
    const host::NamedChange& edit = session->undo().Closed()[0];
    // Six changes were tried while "Edit" was open. Just the two accepted ones are in the undo
    // record, each with its text before and after; a refused one leaves no entry.
    ASSERT_EQ(edit.changes.size(), 2u);
    EXPECT_EQ(edit.changes[0].Id(session->plan()), "t1");
    EXPECT_EQ(*edit.changes[0].before(), "a");
    EXPECT_EQ(*edit.changes[0].after(), "AB");

    // A text not in a live handle is refused; a change outside a named change is noted.
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = API_TextID;
    element.header.index = 1;
    // The address of a null pointer has the shape of a handle but was not made by the handle
    // manager. The host has to find that out before it reads any text through it.
    char* notAHandle = nullptr;
    API_ElementMemo memo;
    std::memset(&memo, 0, sizeof memo);
    memo.textContent = &notAHandle;
    EXPECT_EQ(change(token, &element, nullptr, &memo, 0, 1), APIERR_BADPARS);
    // "Edit" was closed above, so this change belongs to no named change. It is still carried out,
    // and the host notes a problem beside it.
    EXPECT_EQ(changeText(API_TextID, 1, "OUT"), NoError);
    EXPECT_EQ(*plan.FindById("t1")->text, "OUT");

    const std::vector<std::string> problems = ProblemTexts();
    // The refusals for a locked element, a wrong type and a wrong index are ordinary answers and
    // note nothing. Wrong closing arguments, a text that is no handle, and a change outside a
    // named change are the three that do.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("not 0 and 1"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("not a live handle"), std::string::npos) << problems[1];
    EXPECT_EQ(problems[2], "element t1 changed outside a named change");
}

TEST_F(HostEntries, SelectionHandsOutTheEditableElementsOrAllInSelectionOrder)
{
    // The label is the second of three elements and the one that is not editable, so with the wall
    // and the text also selected the counts are 3 selected and 2 editable.
    Element locked = Make("l1", API_LabelID, "x");
    locked.editable = false;
    Start({Make("t1", API_TextID, "a"), locked, Make("w1", API_WallID)}, {});
    auto get = Entry<API_SelectionGetEntry>();
    auto selector = Entry<API_NeigSelectorEntry>();

    struct Case {
        std::vector<std::string> selection;
        Int32                    onlyEditable;
        GSErr                    result;
        Int32                    nElem, nElemEdit;
        std::vector<Int32>       types, indexes;  // the entries handed out
    };
    // Selecting w1, l1, t1 with flag 1 leaves out the label and gives the wall (3) and then the
    // text (1), in selection order rather than plan order. With flag 0 the label (2) stands
    // between them. A selection of just the label has no editable element, so flag 1 answers NOSEL
    // although sel_nElem is still 1.
    const Case cases[] = {
        {{"w1", "l1", "t1"}, 1, NoError, 3, 2, {API_WallID, API_TextID}, {3, 1}},
        {{"w1", "l1", "t1"}, 0, NoError, 3, 2, {API_WallID, API_LabelID, API_TextID}, {3, 2, 1}},
        {{"l1"}, 1, APIERR_NOSEL, 1, 0, {}, {}},
        {{"l1"}, 0, NoError, 1, 0, {API_LabelID}, {2}},
        {{}, 1, APIERR_NOSEL, 0, 0, {}, {}},
        {{"t1"}, 2, APIERR_BADPARS, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selection.size() << " selected, flag " << c.onlyEditable);
        session->plan().SetSelection(c.selection);
        API_SelectionInfo info;
        // The record starts with a pattern that is not 0, so a count or handle the host fails to
        // write shows up in the checks below.
        std::memset(&info, 0xA5, sizeof info);
        GSHandle entries = reinterpret_cast<GSHandle>(&info);  // a stale value the host must replace
        ASSERT_EQ(get(token, &info, &entries, c.onlyEditable), c.result);
        EXPECT_EQ(info.sel_nElem, c.nElem);
        EXPECT_EQ(info.sel_nElemEdit, c.nElemEdit);
        if (c.types.empty()) {
            // When nothing is handed out both handles must be null, so a caller that frees them
            // regardless of the answer does not touch a stale value.
            EXPECT_EQ(entries, nullptr);
            EXPECT_EQ(info.marquee, nullptr);
            continue;
        }
        EXPECT_EQ(bmManager.HandleSize(info.marquee), 32);
        ASSERT_EQ(bmManager.HandleSize(entries), (GSSize)(c.types.size() * sizeof(API_Neig)));
        const auto* neigs = reinterpret_cast<const API_Neig*>(*entries);
        for (size_t i = 0; i < c.types.size(); ++i) {
            // An entry carries a kind, not a type. The selector entry translates it, the way a
            // module has to before it can look the element up.
            Int32 kind = neigs[i].neigKind, type = 0;
            ASSERT_EQ(selector(token, APISel_NeigToElem, &kind, &type), NoError);
            EXPECT_EQ(type, c.types[i]) << "entry " << i;
            EXPECT_EQ(neigs[i].elemIndex, c.indexes[i]) << "entry " << i;
            EXPECT_EQ(neigs[i].subIndex, 0);
        }
        bmManager.FreeHandle(&info.marquee);
        bmManager.FreeHandle(&entries);
    }
    const std::vector<std::string> problems = ProblemTexts();
    // NOSEL is an ordinary answer. Just the flag value 2, which is neither 0 nor 1, is noted as a
    // problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("entry 190: the last argument is 2"), std::string::npos) << problems[0];
}

TEST_F(HostEntries, LookUpsAndSelectorsLeaveTheRecordAloneOnError)
{
    Element label = Make("l1", API_LabelID, "x");
    label.labelKind = FourCC("ARRW");
    label.testField = 1;
    Start({Make("t1", API_TextID, "a"), label}, {});
    auto get = Entry<API_ElementGetEntry>();
    auto selector = Entry<API_NeigSelectorEntry>();

    API_Element element;
    // After a good look-up no byte of this pattern may remain in the fields checked below,
    // including the reserved one that no module has a reason to read.
    std::memset(&element, 0xA5, sizeof element);
    element.header.typeID = API_LabelID;
    element.header.index = 2;
    ASSERT_EQ(get(token, &element), NoError);
    EXPECT_EQ(element.header.typeID, API_LabelID);
    EXPECT_EQ(element.header.index, 2);
    EXPECT_EQ(element.header.lockOwner, 0);
    EXPECT_EQ(element.label.labelKind, FourCC("ARRW"));
    EXPECT_EQ(element.label.testField, 1);
    EXPECT_EQ(element.label.reserved3[0], 0) << "the whole record is filled";

    element.header.typeID = API_TextID;
    element.header.index = 1;
    ASSERT_EQ(get(token, &element), NoError);
    // The place and width come from the box: locX is xMin, 1, and width is xMax less xMin, 11 - 1
    // = 10.
    EXPECT_EQ(element.text.locX, 1);
    EXPECT_EQ(element.text.width, 10);

    // Indexes run from 1 to 2 here, so both 3 and 0 are out of range. Element 1 exists as a text,
    // so asking for it as a label is a wrong type, not a wrong index.
    for (auto [type, index, error] : {std::tuple<Int32, Int32, GSErr>{API_TextID, 3, APIERR_BADINDEX},
                                      {API_TextID, 0, APIERR_BADINDEX},
                                      {API_LabelID, 1, APIERR_BADID}}) {
        API_Element untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        untouched.header.typeID = type;
        untouched.header.index = index;
        // The copy is taken after the header is filled in, so the comparison covers the whole
        // record: a failed look-up may write nothing, not even a cleared field.
        API_Element copy = untouched;
        EXPECT_EQ(get(token, &untouched), error);
        EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
    }

    Int32 kind = 12345, type = 77;
    // An unknown kind is BADID and leaves the output at 77. A selector code that belongs to
    // another entry is BADPARS.
    EXPECT_EQ(selector(token, APISel_NeigToElem, &kind, &type), APIERR_BADID);
    EXPECT_EQ(type, 77);
    EXPECT_EQ(selector(token, APISel_BoundingBox, &kind, &type), APIERR_BADPARS);
}

TEST_F(HostEntries, WrongTokensNestingAndFaults)
{
    host::Faults faults;
    // A nulled entry is missing from the table altogether, so a module would meet a null pointer.
    // The two rules below leave their entries in place and change just the answer.
    faults.NullEntry(API_ElementGetEntry);
    faults.Add({API_ElementGetMemoEntry, APIERR_MEMFULL, {"t1"}, 0, 0});
    faults.Add({API_SelectionGetEntry, APIERR_GENERAL, {}, 0, 0});
    Start({Make("t1", API_TextID, "a")}, {"t1"}, faults);
    EXPECT_EQ(session->Table()[API_ElementGetEntry], nullptr);
    EXPECT_EQ(session->Table()[57], nullptr) << "an entry the host does not implement";

    auto open = Entry<API_OpenUndoableEntry>();
    auto close = Entry<API_CloseUndoableEntry>();
    // The token is checked before any work: the call is refused and no named change is opened, so
    // the next open is the first that counts for nesting.
    EXPECT_EQ(open(token + 1, "T"), APIERR_NOTINIT);
    EXPECT_FALSE(session->undo().IsOpen());
    EXPECT_EQ(open(token, "T"), NoError);
    // The refused open leaves "T" open and does not open "U", so a single close ends it and the
    // second close finds nothing open.
    EXPECT_EQ(open(token, "U"), APIERR_NESTING);
    EXPECT_EQ(close(token), NoError);
    EXPECT_EQ(close(token), APIERR_GENERAL);

    API_ElementMemo memo;
    std::memset(&memo, 0x33, sizeof memo);
    API_ElementMemo copy = memo;
    // The fault answers before the memo is touched, so the pattern survives byte for byte. A
    // module must not free handles from a memo whose call failed.
    EXPECT_EQ(Entry<API_ElementGetMemoEntry>()(token, API_TextID, 1, &memo), APIERR_MEMFULL);
    EXPECT_EQ(std::memcmp(&memo, &copy, sizeof memo), 0) << "a faulted call leaves the memo as it was";

    API_SelectionInfo info;
    std::memset(&info, 0xA5, sizeof info);
    GSHandle entries = reinterpret_cast<GSHandle>(&info);
    // The selection entry differs from the memo entry: even when faulted it resets its outputs, so
    // the count is 0 and both handles are null instead of the patterns set above.
    EXPECT_EQ(Entry<API_SelectionGetEntry>()(token, &info, &entries, 1), APIERR_GENERAL);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(info.sel_nElem, 0);
    EXPECT_EQ(info.marquee, nullptr);

    const std::vector<std::string> problems = ProblemTexts();
    // The two faulted calls note no problem. The wrong token, the nested open and the surplus
    // close do, in the order they were made.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("entry 55 called with token"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("opened while \"T\" is open"), std::string::npos) << problems[1];
    EXPECT_EQ(problems[2], "named change closed while none is open");
    const std::map<int, int> counts = session->CallCounts();
    // Refused calls count too: one open with a wrong token, one for "T" and one for "U" make 3.
    EXPECT_EQ(counts.at(API_OpenUndoableEntry), 3);
    EXPECT_EQ(counts.at(API_CloseUndoableEntry), 2);
}

TEST_F(HostEntries, BoundsAndFlagSelectors)
{
    host::Faults faults;
    faults.Add({API_BoundsSelectorEntry, APIERR_MEMFULL, {"t2"}, 0, 0});
    Start({Make("t1", API_TextID, "a"), Make("t2", API_TextID, "b")}, {}, faults);
    auto bounds = Entry<API_BoundsSelectorEntry>();
    auto flag = Entry<API_FlagSelectorEntry>();

    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = API_TextID;
    element.header.index = 1;
    API_Box3D box;
    std::memset(&box, 0xA5, sizeof box);
    // The box was filled with a pattern first, so the four plan coordinates must have been written
    // by the host; they are the 1, 2, 11, 7 that Make() gives.
    ASSERT_EQ(bounds(token, APISel_BoundingBox, &element, &box), NoError);
    EXPECT_EQ(box.xMin, 1);
    EXPECT_EQ(box.yMin, 2);
    EXPECT_EQ(box.xMax, 11);
    EXPECT_EQ(box.yMax, 7);
    // The z extent is the host's own, never 0, so a reader that takes it for x or y shows.
    EXPECT_NE(box.zMin, 0);
    EXPECT_NE(box.zMax, 0);

    // Each failure leaves the box as it was.
    struct Case {
        Int32       code;
        Int32       typeID, index;
        GSErr       result;
        const char* why;
    };
    // The fault is limited to t2, which is index 2. The good call on index 1 above is therefore
    // not touched by it, and the last case meets it without any other mistake in the call.
    const Case cases[] = {
        {APISel_Flag, API_TextID, 1, APIERR_BADPARS, "another selector code"},
        {APISel_BoundingBox, API_TextID, 7, APIERR_BADINDEX, "no such element"},
        {APISel_BoundingBox, API_LabelID, 1, APIERR_BADID, "another type"},
        {APISel_BoundingBox, API_TextID, 2, APIERR_MEMFULL, "faulted for t2"},
    };
    for (const Case& c : cases) {
        element.header.typeID = c.typeID;
        element.header.index = c.index;
        std::memset(&box, 0x5A, sizeof box);
        API_Box3D copy = box;
        EXPECT_EQ(bounds(token, c.code, &element, &box), c.result) << c.why;
        EXPECT_EQ(std::memcmp(&box, &copy, sizeof box), 0) << c.why;
    }
    // The element is still t2 from the last case, whose calls are faulted with MEMFULL, yet the
    // answer is BADPARS: the missing box is found before the fault is applied.
    EXPECT_EQ(bounds(token, APISel_BoundingBox, &element, nullptr), APIERR_BADPARS);

    // The second byte stands guard: a host that wrote a wider value than one byte would change
    // 0x77.
    UInt8 isSet[2] = {0, 0x77};
    ASSERT_EQ(flag(token, APISel_Flag, isSet, nullptr), NoError);
    EXPECT_EQ(isSet[0], 1);
    EXPECT_EQ(isSet[1], 0x77) << "one byte only";
    EXPECT_EQ(flag(token, APISel_Flag, isSet, isSet), APIERR_BADPARS);
    EXPECT_EQ(flag(token, APISel_BoundingBox, isSet, nullptr), APIERR_BADPARS);

    const std::vector<std::string> problems = ProblemTexts();
    // Of the wrong calls above just two are noted, one for each entry. The last one, a foreign
    // selector code given to entry 71, is answered with BADPARS and adds no problem.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("entry 70:"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("entry 71: selector 'ISSG' takes no second parameter"), std::string::npos)
        << problems[1];
}

API_Coord3D Point(double x, double y, double z = 0)
{
    return API_Coord3D{x, y, z};
}

// Compares exactly, without a tolerance: coordinates here are handed through and not computed, so
// any difference is a fault.
bool SamePoint(const API_Coord3D& a, const API_Coord3D& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(HostEntries, PointAndLineInputsAskTheUserAndCheckTheRecord)
{
    host::Faults faults;
    // The rule counts points and lines together, since both go through this entry. The numbers in
    // the comments below are these counts, so an input added before step 6 would move the fault to
    // another step.
    faults.Add({API_InterfaceEntry, APIERR_GENERAL, {}, 6, 0});  // the 6th input
    Start({}, {}, faults);
    auto input = Entry<API_InterfaceEntry>();

    std::vector<host::InputRequest> asked;
    std::vector<host::InputAnswer> answers;
    // Stands for the user: it keeps each request and takes the next answer off the front of the
    // list. An input that asks while the list is empty would read front() of an empty vector, so
    // each step sets as many answers as it makes inputs that ask.
    session->SetInputProvider([&](const host::InputRequest& request) {
        asked.push_back(request);
        host::InputAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    auto pointRecord = [](const char* prompt) {
        API_GetPointType record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.prompt, prompt);
        return record;
    };
    auto lineRecord = [](const char* prompt, const API_Coord3D& start) {
        API_GetLineType record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.prompt, prompt);
        record.startCoord = start;
        return record;
    };

    // 1, 2: a point, then the line from it.
    answers = {{false, Point(1, 3)}, {false, Point(4, 9, 0.5)}};
    API_GetPointType point = pointRecord("Enter First Point on the align line.");
    ASSERT_EQ(input(token, APIIo_GetPointID, &point, nullptr), NoError);
    EXPECT_TRUE(SamePoint(point.pos, Point(1, 3)));
    API_GetLineType line = lineRecord("Complete align line.", point.pos);
    ASSERT_EQ(input(token, APIIo_GetLineID, &line, nullptr), NoError);
    EXPECT_TRUE(SamePoint(line.pos, Point(4, 9, 0.5)));
    EXPECT_TRUE(SamePoint(line.startCoord, Point(1, 3))) << "the start is the module's";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, host::InputRequest::Kind::Point);
    EXPECT_EQ(asked[0].prompt, "Enter First Point on the align line.");
    EXPECT_EQ(asked[1].kind, host::InputRequest::Kind::Line);
    EXPECT_EQ(asked[1].prompt, "Complete align line.");
    EXPECT_TRUE(SamePoint(asked[1].lineStart, Point(1, 3)));
    // The session keeps the finished line from the record's start to the point the user gave; the
    // point input alone adds no line.
    ASSERT_EQ(session->Lines().size(), 1u);
    EXPECT_TRUE(SamePoint(session->Lines()[0].from, Point(1, 3)));
    EXPECT_TRUE(SamePoint(session->Lines()[0].to, Point(4, 9, 0.5)));
    EXPECT_TRUE(ProblemTexts().empty());

    // 3, 4: a cancelled point and a cancelled line leave their records as they were
    // and draw no line.
    answers = {{true, Point(7, 7)}, {true, Point(8, 8)}};
    // The cancelled answers carry points as well, (7, 7) and (8, 8). They must not reach the
    // records, so each record is compared whole with a copy made before the call.
    API_GetPointType cancelled = pointRecord("P");
    API_GetPointType copy = cancelled;
    EXPECT_EQ(input(token, APIIo_GetPointID, &cancelled, nullptr), APIERR_CANCEL);
    EXPECT_EQ(std::memcmp(&cancelled, &copy, sizeof copy), 0);
    API_GetLineType cancelledLine = lineRecord("L", Point(0, 0));
    API_GetLineType lineCopy = cancelledLine;
    EXPECT_EQ(input(token, APIIo_GetLineID, &cancelledLine, nullptr), APIERR_CANCEL);
    EXPECT_EQ(std::memcmp(&cancelledLine, &lineCopy, sizeof lineCopy), 0);
    EXPECT_EQ(session->Lines().size(), 1u);
    EXPECT_TRUE(ProblemTexts().empty()) << "no point was entered last, so any start will do";

    // 5: a record with every fault a careless module could make: still asked.
    answers = {{false, Point(2, 2)}};
    API_GetPointType careless;
    // Filling the record with 'x' leaves no NUL in the prompt. The host must stop at the field's
    // 256 bytes and pass on that many, and it notes the missing NUL and the changeFilter of 2; a
    // changePlane of 1 is valid and is not noted.
    std::memset(&careless, 'x', sizeof careless);
    careless.changeFilter = 2;
    careless.changePlane = 1;
    ASSERT_EQ(input(token, APIIo_GetPointID, &careless, nullptr), NoError);
    EXPECT_EQ(asked.back().prompt, std::string(256, 'x'));

    // 6: faulted: nobody is asked and nothing is written.
    const size_t askedBefore = asked.size();
    API_GetLineType faulted = lineRecord("L", Point(2, 2));
    API_GetLineType faultedCopy = faulted;
    EXPECT_EQ(input(token, APIIo_GetLineID, &faulted, nullptr), APIERR_GENERAL);
    EXPECT_EQ(asked.size(), askedBefore);
    EXPECT_EQ(std::memcmp(&faulted, &faultedCopy, sizeof faulted), 0);

    // 7: a line that does not start at the point entered last (2, 2).
    answers = {{false, Point(5, 5)}};
    // Step 5 entered (2, 2) and the faulted step 6 entered nothing, so (2, 2) is still the last
    // point. A start of (2, 2.5) is noted as a problem, but the input is asked and the line is
    // drawn all the same.
    API_GetLineType astray = lineRecord("L", Point(2, 2.5));
    ASSERT_EQ(input(token, APIIo_GetLineID, &astray, nullptr), NoError);
    EXPECT_TRUE(SamePoint(session->Lines().back().from, Point(2, 2.5))) << "drawn from the record's start";

    // Wrong calls: answered at once, nobody asked.
    EXPECT_EQ(input(token, APISel_Flag, &point, nullptr), APIERR_BADPARS);
    EXPECT_EQ(input(token, APIIo_GetPointID, &point, &point), APIERR_BADPARS);
    EXPECT_EQ(input(token, APIIo_GetLineID, nullptr, nullptr), APIERR_BADPARS);
    // Step 7 is the one input asked since the fault; neither the fault nor the three wrong calls
    // reached the user.
    EXPECT_EQ(asked.size(), askedBefore + 1);
    EXPECT_EQ(session->Inputs().size(), asked.size()) << "the session keeps every input asked";

    const std::vector<std::string> expected = {
        "entry 72: the prompt of APIIo_GetPointID has no NUL in its 256 bytes",
        "entry 72: APIIo_GetPointID: changeFilter (byte 257) is 2, not 0 or 1",
        "entry 72: the line starts at (2, 2.5, 0), not at the point entered last (2, 2, 0)",
        "entry 72: APIIo_GetPointID takes no second parameter",
        "entry 72: APIIo_GetLineID needs an input record",
    };
    EXPECT_EQ(ProblemTexts(), expected);

    // With nobody to answer, an input is cancelled.
    session->SetInputProvider({});
    API_GetPointType unanswered = pointRecord("P");
    EXPECT_EQ(input(token, APIIo_GetPointID, &unanswered, nullptr), APIERR_CANCEL);
}

TEST_F(HostEntries, DragMovesEditableElementsAndRecordsEachMove)
{
    Element locked = Make("l1", API_LabelID, "x");
    locked.editable = false;
    host::Faults faults;
    faults.Add({API_ElementEditEntry, APIERR_MEMFULL, {"w1"}, 0, 0});
    Start({Make("t1", API_TextID, "a"), locked, Make("w1", API_WallID)}, {}, faults);
    auto edit = Entry<API_ElementEditEntry>();
    auto open = Entry<API_OpenUndoableEntry>();
    auto close = Entry<API_CloseUndoableEntry>();

    API_EditPars drag;
    // The move is toPoint less fromPoint: (3.5 - 1, 0 - 1) = (2.5, -1). Dragging t1 once therefore
    // takes its xMin from 1 to 3.5 and its yMin from 2 to 1.
    std::memset(&drag, 0, sizeof drag);
    drag.editKind = APIEdit_Drag;
    drag.withDelete = 1;
    drag.fromPoint = Point(1, 1);
    drag.toPoint = Point(3.5, 0, 9);  // moves by (2.5, -1); z is not the plan's
    // Makes a list with one filled entry of 16 bytes. The count is passed on separately, so a
    // caller can claim more entries than the block holds: a count of 2 needs 32 bytes and is
    // refused. The list stays the caller's and is freed whatever the answer.
    auto dragOne = [&](Int32 typeID, Int32 index, const API_EditPars& pars, Int32 count = 1, size_t bytes = 16) {
        std::vector<unsigned char> zero(bytes, 0);
        GSHandle list = gsroot::NewHandle(zero.data(), bytes, "test list");
        auto* neig = reinterpret_cast<API_Neig*>(*list);
        neig->neigKind = host::EntryKindOfType(typeID);
        neig->elemIndex = index;
        GSErr result = edit(token, list, count, &pars);
        bmManager.FreeHandle(&list);
        return result;
    };

    ASSERT_EQ(open(token, "Align Vertical"), NoError);
    // The five answers are a move, a locked label, a fault limited to the wall, an index past the
    // plan, and a text asked for as a label. Just the first changes a box.
    EXPECT_EQ(dragOne(API_TextID, 1, drag), NoError);
    EXPECT_EQ(dragOne(API_LabelID, 2, drag), APIERR_NOTEDITABLE);
    EXPECT_EQ(dragOne(API_WallID, 3, drag), APIERR_MEMFULL) << "faulted for its element";
    EXPECT_EQ(dragOne(API_TextID, 9, drag), APIERR_BADINDEX);
    EXPECT_EQ(dragOne(API_LabelID, 1, drag), APIERR_BADID);

    // Malformed calls: each thing wrong is a problem, nothing moves.
    API_EditPars other = drag;
    other.editKind = FourCC("MOVE");
    EXPECT_EQ(dragOne(API_TextID, 1, other), APIERR_BADPARS);
    EXPECT_EQ(dragOne(API_TextID, 1, drag, 0), APIERR_BADPARS);
    EXPECT_EQ(dragOne(API_TextID, 1, drag, 2), APIERR_BADPARS);
    // As with the memo's text, a pointer that has the shape of a handle but is not a live one must
    // be refused before the list is read.
    char* notAHandle = nullptr;
    EXPECT_EQ(edit(token, &notAHandle, 1, &drag), APIERR_BADPARS);
    EXPECT_EQ(dragOne(API_TextID, 1, drag, 1, 16), NoError) << "a second drag moves on from the first";
    ASSERT_EQ(close(token), NoError);
    // The named change is closed, so this drag is noted as a problem, but it still moves the
    // element.
    EXPECT_EQ(dragOne(API_TextID, 1, drag), NoError);

    host::Plan& plan = session->plan();
    const host::Box& moved = plan.FindById("t1")->box;
    // Three drags of t1 were accepted, two inside the named change and one after it. Its xMin is
    // therefore 1 + 7.5 = 8.5 and its yMin 2 - 3 = -1.
    EXPECT_EQ(moved.xMin, 1 + 3 * 2.5);
    EXPECT_EQ(moved.xMax, 11 + 3 * 2.5);
    EXPECT_EQ(moved.yMin, 2 - 3);
    EXPECT_EQ(moved.yMax, 7 - 3);
    EXPECT_EQ(plan.FindById("l1")->box.xMin, 1);
    EXPECT_EQ(plan.FindById("l1")->refusedWrites, 1);
    EXPECT_EQ(plan.FindById("w1")->box.xMin, 1);

    ASSERT_EQ(session->undo().Closed().size(), 1u);
    const auto& changes = session->undo().Closed()[0].changes;
    // The third drag came after the close and is not in the record. The two that are form a chain:
    // xMin goes from 1 to 3.5 in the first, and the second begins at 3.5.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].Id(session->plan()), "t1");
    ASSERT_TRUE(changes[0].boxBefore() && changes[0].boxAfter());
    EXPECT_EQ(changes[0].boxBefore()->xMin, 1);
    EXPECT_EQ(changes[0].boxAfter()->xMin, 3.5);
    EXPECT_EQ(changes[1].boxBefore()->xMin, 3.5);
    EXPECT_FALSE(changes[0].before() || changes[0].after()) << "a move changes no text";

    // The locked label, the fault, the wrong index and the wrong type are ordinary answers and
    // note nothing. Malformed calls and the drag outside a named change do.
    const std::vector<std::string> expected = {
        "entry 156: edit kind 'MOVE' is not 'DRAG'",
        "entry 156: element count 0 is not positive",
        "entry 156: the element list holds 16 bytes, fewer than the 32 of 2 entries",
        "entry 156: the element list is not a live handle",
        "element t1 moved outside a named change",
    };
    EXPECT_EQ(ProblemTexts(), expected);
}

TEST_F(HostEntries, ADragThatWouldLeaveABoxNotFiniteIsRefusedWhole)
{
    Element wide = Make("slab", API_SlabID);
    // Both ends are finite, but the slab is so wide that a finite drag by 1.7e308 takes xMax to
    // 3.4e308, past the largest double (about 1.8e308), where it becomes infinity. Testing just
    // the drag for finiteness would miss this.
    wide.box = {-1.7e308, 0, 1.7e308, 1};
    Start({Make("t1", API_TextID, "a"), wide}, {});
    auto edit = Entry<API_ElementEditEntry>();
    ASSERT_EQ(Entry<API_OpenUndoableEntry>()(token, "Align Vertical"), NoError);

    // The list names t1 and then the slab, so that a refusal must undo nothing.
    auto drag = [&](double dx, double dy) {
        // fromPoint stays 0 from the memset, so toPoint is the drag itself. Both entries must be
        // checked before either box is written: t1 comes first and may be movable when the slab is
        // not.
        std::vector<unsigned char> zero(2 * sizeof(API_Neig), 0);
        GSHandle list = gsroot::NewHandle(zero.data(), zero.size(), "test list");
        auto* neigs = reinterpret_cast<API_Neig*>(*list);
        neigs[0].neigKind = host::EntryKindOfType(API_TextID);
        neigs[0].elemIndex = 1;
        neigs[1].neigKind = host::EntryKindOfType(API_SlabID);
        neigs[1].elemIndex = 2;
        API_EditPars pars;
        std::memset(&pars, 0, sizeof pars);
        pars.editKind = APIEdit_Drag;
        pars.withDelete = 1;
        pars.toPoint = Point(dx, dy);
        GSErr result = edit(token, list, 2, &pars);
        bmManager.FreeHandle(&list);
        return result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double      dx, dy;
        const char* problem;
    };
    // In the first case t1 could move, as 11 + 1.7e308 is finite, so the slab is the element
    // named. In the other two t1 already leaves the plane and is named first. NaN spoils both x
    // values, and minus infinity both y values.
    const Case cases[] = {
        {"finite, past the largest double", 1.7e308, 0,
         "entry 156: a drag by (1.7e+308, 0) would move slab from [-1.7e+308, 0, 1.7e+308, 1] to "
         "[0, 0, inf, 1], off the plane"},
        {"not a number", nan, 0,
         "entry 156: a drag by (nan, 0) would move t1 from [1, 2, 11, 7] to [nan, 2, nan, 7], off the plane"},
        {"infinite", 0, -inf,
         "entry 156: a drag by (0, -inf) would move t1 from [1, 2, 11, 7] to [1, -inf, 11, -inf], off the plane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The problems of earlier cases are still in the list, so the count from before the call
        // is the index of the first new one.
        const size_t before = ProblemTexts().size();
        EXPECT_EQ(drag(c.dx, c.dy), APIERR_BADPARS);
        const std::vector<std::string> problems = ProblemTexts();
        ASSERT_GT(problems.size(), before);
        EXPECT_EQ(problems[before], c.problem);
        EXPECT_EQ(session->plan().FindById("t1")->box.xMin, 1) << "nothing moves";
        EXPECT_EQ(session->plan().FindById("slab")->box.xMax, 1.7e308) << "nothing moves";
    }
    // This shows that the slab's size alone does not block a drag. 1.7e308 + 0.5 rounds back to
    // 1.7e308, so its box keeps its numbers, yet the accepted move is recorded for it as well as
    // for t1.
    EXPECT_EQ(drag(0.5, 0), NoError) << "a move that keeps both on the plane";
    EXPECT_EQ(session->plan().FindById("t1")->box.xMin, 1.5);
    ASSERT_EQ(Entry<API_CloseUndoableEntry>()(token), NoError);
    ASSERT_EQ(session->undo().Closed().size(), 1u);
    EXPECT_EQ(session->undo().Closed()[0].changes.size(), 2u) << "only the accepted drag is recorded";
}

// Gives the registrations a real address; the test compares that address and does not look at what
// a call would return.
Int32 ACAPI_CALL ControlCallback(Int32, Int32)
{
    return 0;
}

TEST_F(HostEntries, PalettesAreRegisteredOnceUntilUnregistered)
{
    host::Faults faults;
    // The third registration call is the one for dialog 7: the first two are dialog -2 and its
    // repetition, which counts although it is refused.
    faults.Add({API_RegisterPaletteEntry, APIERR_GENERAL, {}, 3, 0});
    Start({}, {}, faults);
    auto registerPalette = Entry<API_RegisterPaletteEntry>();
    auto unregisterPalette = Entry<API_UnregisterPaletteEntry>();
    auto registration = [](Int32 dialogId, APIPaletteControlCallBackProc callback) {
        API_PaletteRegistration record;
        // The record must be zeroed because the host looks at its reserved bytes and notes any
        // that are not 0.
        std::memset(&record, 0, sizeof record);
        record.dialogId = dialogId;
        record.controlCallback = callback;
        record.flags = 3;
        return record;
    };

    API_PaletteRegistration first = registration(-2, ControlCallback);
    ASSERT_EQ(registerPalette(token, &first), NoError);
    EXPECT_EQ(registerPalette(token, &first), APIERR_BADPARS);
    API_PaletteRegistration faulted = registration(7, ControlCallback);
    EXPECT_EQ(registerPalette(token, &faulted), APIERR_GENERAL);
    API_PaletteRegistration uncleared = registration(8, ControlCallback);
    // The reserved bytes are 12 to 67 of the record, 56 in all, so index 55 is the last. A check
    // that stops one byte short would miss it. The registration is still accepted, with a problem
    // noted.
    uncleared.reserved[55] = 1;
    EXPECT_EQ(registerPalette(token, &uncleared), NoError);
    API_PaletteRegistration noCallback = registration(9, nullptr);
    EXPECT_EQ(registerPalette(token, &noCallback), APIERR_BADPARS);
    EXPECT_EQ(registerPalette(token, nullptr), APIERR_BADPARS);

    // Just dialogs -2 and 8 are registered: the repetition, the faulted call, the missing callback
    // and the missing record add nothing.
    ASSERT_EQ(session->Palettes().size(), 2u);
    EXPECT_EQ(session->Palettes()[0].dialogId, -2);
    EXPECT_EQ(session->Palettes()[0].callback, &ControlCallback);
    EXPECT_EQ(session->Palettes()[0].flags, 3);
    EXPECT_EQ(session->Palettes()[1].dialogId, 8);

    EXPECT_EQ(unregisterPalette(token, -2), NoError);
    // Once removed the dialog is unknown, so a second removal is BADID, and the later registration
    // of the same record is not taken for a repetition.
    EXPECT_EQ(unregisterPalette(token, -2), APIERR_BADID);
    EXPECT_EQ(unregisterPalette(token, 7), APIERR_BADID) << "a faulted registration registers nothing";
    ASSERT_EQ(session->Palettes().size(), 1u);
    EXPECT_EQ(session->Palettes()[0].dialogId, 8);
    EXPECT_EQ(registerPalette(token, &first), NoError) << "registered again after its unregistration";

    const std::vector<std::string> expected = {
        "entry 53: dialog -2 registered as a palette twice",
        "entry 53: bytes 12-67 of the registration record of dialog 8 are not all 0",
        "entry 53: no control callback for dialog 9",
        "entry 53: no palette registration record",
        "entry 54: dialog -2 is not registered as a palette",
        "entry 54: dialog 7 is not registered as a palette",
    };
    EXPECT_EQ(ProblemTexts(), expected);
}

// Every entry whose row says its calls name one element names it: a fault
// limited to that element answers for it alone, and the call's log names it.
// A new entry about one element needs its caller here.
TEST_F(HostEntries, TheEntriesThatNameOneElementNameIt)
{
    using Caller = std::function<GSErr(Int32 index)>;
    auto element = [](Int32 index) {
        API_Element record;
        std::memset(&record, 0, sizeof record);
        record.header.typeID = API_TextID;
        record.header.index = index;
        return record;
    };
    // One caller for each entry number, each making a call about the text at the given index that
    // is valid enough to reach the fault check. What the call answers when it is not faulted does
    // not matter, as long as it is not MEMFULL.
    const std::map<int, Caller> callers = {
        {API_BoundsSelectorEntry, [&, this](Int32 index) {
             API_Element record = element(index);
             API_Box3D box;
             return Entry<API_BoundsSelectorEntry>()(token, APISel_BoundingBox, &record, &box);
         }},
        {API_ElementGetEntry, [&, this](Int32 index) {
             API_Element record = element(index);
             return Entry<API_ElementGetEntry>()(token, &record);
         }},
        {API_ElementGetMemoEntry, [&, this](Int32 index) {
             API_ElementMemo memo;
             std::memset(&memo, 0, sizeof memo);
             const GSErr result = Entry<API_ElementGetMemoEntry>()(token, API_TextID, index, &memo);
             // The memo holds handles to free only when the call succeeded; on the faulted call it
             // is still as it was zeroed.
             if (result == NoError)
                 Dispose(&memo);
             return result;
         }},
        {API_ElementChangeEntry, [&, this](Int32 index) {
             API_Element record = element(index);
             // The memo is left null on purpose: for t2 the fault has to answer first, and for t1
             // any answer other than the fault's will do.
             return Entry<API_ElementChangeEntry>()(token, &record, nullptr, nullptr, 0, 1);
         }},
        {API_ElementEditEntry, [&, this](Int32 index) {
             API_Neig neig;
             std::memset(&neig, 0, sizeof neig);
             neig.neigKind = host::EntryKindOfType(API_TextID);
             neig.elemIndex = index;
             GSHandle list = gsroot::NewHandle(&neig, sizeof neig, "the test's list");
             API_EditPars drag;
             std::memset(&drag, 0, sizeof drag);
             drag.editKind = APIEdit_Drag;
             drag.toPoint.x = 1;
             const GSErr result = Entry<API_ElementEditEntry>()(token, list, 1, &drag);
             bmManager.FreeHandle(&list);
             return result;
         }},
    };
    // Comparing the two sets works both ways: a table row marked OneElement without a caller
    // fails, and so does a caller for an entry whose row is not marked so.
    std::set<int> naming;
    for (const host::entries::EntryRow& row : host::HostEntries())
        if (row.names == host::entries::Names::OneElement)
            naming.insert(row.number);
    std::set<int> called;
    for (const auto& [number, caller] : callers)
        called.insert(number);
    EXPECT_EQ(naming, called) << "each entry about one element, and only those, has its caller here";
    EXPECT_EQ(host::EntriesNamingOneElement(), "70, 143, 144, 152 and 156");

    for (const auto& [number, caller] : callers) {
        host::Faults faults;
        faults.Add({number, APIERR_MEMFULL, {"t2"}, 0, 0});
        Start({Make("t1", API_TextID, "a"), Make("t2", API_TextID, "b")}, {}, faults);
        // A change and a drag each note a problem when no named change is open, so one is opened
        // for whichever caller runs.
        session->undo().OpenChange("moves");
        // The faulted element is called first, so its call is number 0 in the log whether or not
        // the second call is kept.
        EXPECT_EQ(caller(2), APIERR_MEMFULL) << "entry " << number << " about t2";
        EXPECT_NE(caller(1), APIERR_MEMFULL) << "entry " << number << " about t1";
        // Both counted; the faulted one kept in the log, and the other only
        // if it answered an error.
        EXPECT_EQ(session->CallCounts()[number], 2) << number;
        ASSERT_GE(session->Calls().size(), 1u) << number;
        EXPECT_EQ(session->Calls()[0].elementIndex, 2) << number;
        EXPECT_TRUE(session->Calls()[0].faulted) << number;
        if (session->Calls().size() > 1)
            EXPECT_EQ(session->Calls()[1].elementIndex, 1) << number;
        // The next round starts a new session, so this one has to be taken down first, scope
        // before session.
        End();
    }
}

// A session on a table of its own: the work of the entries given, nothing else.
host::entries::EntryAnswer Throwing(host::entries::EntryCall&, Int32, const char*)
{
    throw std::runtime_error("out of paper");
}

host::entries::EntryAnswer AnsweringTwice(host::entries::EntryCall& call, Int32)
{
    call.Answer(NoError);
    // The second answer to one call is a mistake in the host's own code. The session reports it as
    // a failure of the host, just as it does the exception thrown above.
    return call.Answer(NoError);
}

TEST_F(HostEntries, WhatAnEntryThrowsIsAProblemAndTheCallAnswersGeneral)
{
    using host::entries::Implement;
    using host::entries::Names;
    using host::calls::ArgForm;
    // The forms follow the arguments of each entry: a token and a title to open, a token alone to
    // close.
    static const ArgForm open[] = {host::calls::Token(), host::calls::Text("title")};
    static const ArgForm close[] = {host::calls::Token()};
    const host::entries::EntryRow rows[] = {
        Implement<API_OpenUndoableEntry, Throwing>(Names::NoElement, "throws", open),
        Implement<API_CloseUndoableEntry, AnsweringTwice>(Names::NoElement, "answers twice", close),
    };
    std::vector<host::SessionEntry> table;
    // Start() takes a table in place of the host's own, so the two real entries are replaced by
    // the failing ones and any number left out of it is null.
    for (const host::entries::EntryRow& row : rows)
        table.push_back({row.number, row.address, row.recorded});
    Start({Make("t1", API_TextID, "a")}, {}, {}, table);
    EXPECT_EQ(session->Table()[API_ElementGetEntry], nullptr) << "an entry the fake table does not hold";

    // The exception must not pass through the entry into the calling module. It ends there: its
    // text becomes a problem and the caller gets GENERAL.
    EXPECT_EQ(Entry<API_OpenUndoableEntry>()(token, "Title"), APIERR_GENERAL);
    EXPECT_EQ(Entry<API_CloseUndoableEntry>()(token), APIERR_GENERAL);
    EXPECT_EQ(ProblemTexts(), (std::vector<std::string>{"entry 55: the host failed: out of paper",
                                                         "entry 56: the host failed: entry 56 answered twice"}));
    ASSERT_EQ(session->Calls().size(), 2u) << "each call logged once";
    EXPECT_EQ(session->Calls()[0].result, APIERR_GENERAL);
    // The log and the caller disagree here: the call was logged as NoError with its first answer,
    // while the caller got GENERAL from the failure that followed.
    EXPECT_EQ(session->Calls()[1].result, NoError) << "the first answer stands in the log";
}

}  // namespace
