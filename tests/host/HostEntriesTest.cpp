// The host entries driven straight through the host table, as a module would
// call them, without a module: the paths the real module never takes.
#include "HostSession.h"

#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using host::Element;
using host::HostSession;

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

class HostEntries : public ::testing::Test {
protected:
    const Int32 token = HostSession::HostToken;

    void Start(const std::vector<Element>& elements, const std::vector<std::string>& selection,
               host::Faults faults = {})
    {
        host::Plan plan;
        for (const Element& element : elements)
            plan.Add(element);
        plan.SetSelection(selection);
        session = std::make_unique<HostSession>(std::move(plan), std::move(faults));
        session->SetPhase(host::Phase::Running);
        gsroot::SetProblemSink([this](const std::string& problem) { gsrootProblems.push_back(problem); });
    }

    void TearDown() override
    {
        EXPECT_EQ(gsroot::LiveHandleCount(), 0u) << "a test left handles behind";
        session.reset();
        gsroot::SetProblemSink({});
    }

    template <typename Proc>
    Proc Entry(int number)
    {
        return reinterpret_cast<Proc>(session->Table()[number]);
    }

    std::vector<std::string> ProblemTexts()
    {
        std::vector<std::string> texts;
        for (const host::Problem& problem : session->problems().All())
            texts.push_back(problem.text);
        return texts;
    }

    // What a careful module does with a memo.
    static void Dispose(API_ElementMemo* memo)
    {
        if (memo->params != nullptr) {
            auto* records = reinterpret_cast<API_AddParType*>(*memo->params);
            for (GSSize i = 0; i < bmManager.HandleSize(memo->params) / (GSSize)sizeof(API_AddParType); ++i) {
                if (records[i].typeMod == API_AddParOwnsArray)
                    bmManager.FreeHandle(&records[i].arrayValue);
            }
        }
        for (GSHandle* field = &memo->polyCoords; field <= &memo->auxData; ++field)
            bmManager.FreeHandle(field);
    }

    std::unique_ptr<HostSession> session;
    std::vector<std::string>     gsrootProblems;
};

TEST_F(HostEntries, MemoHandsOutTaggedHandlesAndTheTextExactly)
{
    Element unterminated = Make("t2", API_TextID, "Room");
    unterminated.unterminated = true;
    Element emptyUnterminated = Make("t4", API_TextID, "");
    emptyUnterminated.unterminated = true;
    Start({Make("t1", API_TextID, "Room"), unterminated, Make("t3", API_TextID), emptyUnterminated}, {});
    auto getMemo = Entry<API_ElementGetMemoProc>(API_ElementGetMemoEntry);

    struct TextCase {
        Int32       index;
        bool        hasText;
        std::string bytes;
    };
    const TextCase cases[] = {{1, true, std::string("Room\0", 5)}, {2, true, "Room"}, {3, false, ""}, {4, true, ""}};
    for (const TextCase& c : cases) {
        API_ElementMemo memo;
        std::memset(&memo, 0, sizeof memo);
        ASSERT_EQ(getMemo(token, API_TextID, c.index, &memo), NoError);
        ASSERT_EQ(memo.textContent != nullptr, c.hasText) << "element " << c.index;
        if (c.hasText) {
            ASSERT_EQ(bmManager.HandleSize(memo.textContent), (GSSize)c.bytes.size()) << "element " << c.index;
            EXPECT_EQ(std::string(*memo.textContent, c.bytes.size()), c.bytes);
            EXPECT_EQ(gsroot::FindHandle(memo.textContent)->tag.find("memo textContent of t"), 0u);
        }
        for (GSHandle* field = &memo.polyCoords; field <= &memo.auxData; ++field) {
            if (field != &memo.textContent) {
                EXPECT_TRUE(gsroot::FindHandle(*field).has_value()) << "field at " << (char*)field - (char*)&memo;
            }
        }

        const auto* records = reinterpret_cast<const API_AddParType*>(*memo.params);
        const GSSize count = bmManager.HandleSize(memo.params) / (GSSize)sizeof(API_AddParType);
        ASSERT_GE(count, 2);
        int owning = 0, notOwning = 0;
        for (GSSize i = 0; i < count; ++i) {
            const bool live = gsroot::FindHandle(records[i].arrayValue).has_value();
            EXPECT_EQ(live, records[i].typeMod == API_AddParOwnsArray) << "record " << i;
            (records[i].typeMod == API_AddParOwnsArray ? owning : notOwning)++;
        }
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
    ASSERT_EQ(Entry<API_ElementGetMemoProc>(API_ElementGetMemoEntry)(token, API_TextID, 1, &memo), NoError);
    auto* records = reinterpret_cast<API_AddParType*>(*memo.params);
    for (GSSize i = 0; i < bmManager.HandleSize(memo.params) / (GSSize)sizeof(API_AddParType); ++i)
        bmManager.FreeHandle(&records[i].arrayValue);  // the module's fault: frees every record's array
    EXPECT_FALSE(gsrootProblems.empty());
    for (GSHandle* field = &memo.polyCoords; field <= &memo.auxData; ++field)
        bmManager.FreeHandle(field);
}

TEST_F(HostEntries, ChangeReadsTheTextUpToItsNulAndNeverPastTheBlock)
{
    Element locked = Make("t3", API_TextID, "Locked");
    locked.editable = false;
    Start({Make("t1", API_TextID, "a"), Make("t2", API_TextID, "b"), locked, Make("w1", API_WallID)}, {});
    auto change = Entry<API_ElementChangeProc>(API_ElementChangeEntry);
    auto open = Entry<API_OpenUndoableProc>(API_OpenUndoableEntry);
    auto close = Entry<API_CloseUndoableProc>(API_CloseUndoableEntry);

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
    EXPECT_EQ(changeText(API_TextID, 1, std::string("AB\0CD", 5)), NoError);
    EXPECT_EQ(changeText(API_TextID, 2, "XYZ"), NoError);  // no NUL: the whole block
    EXPECT_EQ(changeText(API_TextID, 3, "NEW"), APIERR_NOTEDITABLE);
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
    ASSERT_EQ(edit.changes.size(), 2u);
    EXPECT_EQ(edit.changes[0].elementId, "t1");
    EXPECT_EQ(*edit.changes[0].before, "a");
    EXPECT_EQ(*edit.changes[0].after, "AB");

    // A text not in a live handle is refused; a change outside a named change is noted.
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = API_TextID;
    element.header.index = 1;
    char* notAHandle = nullptr;
    API_ElementMemo memo;
    std::memset(&memo, 0, sizeof memo);
    memo.textContent = &notAHandle;
    EXPECT_EQ(change(token, &element, nullptr, &memo, 0, 1), APIERR_BADPARS);
    EXPECT_EQ(changeText(API_TextID, 1, "OUT"), NoError);
    EXPECT_EQ(*plan.FindById("t1")->text, "OUT");

    const std::vector<std::string> problems = ProblemTexts();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("not 0 and 1"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("not a live handle"), std::string::npos) << problems[1];
    EXPECT_EQ(problems[2], "element t1 changed outside a named change");
}

TEST_F(HostEntries, SelectionGivesEntriesInSelectionOrder)
{
    Element locked = Make("l1", API_LabelID, "x");
    locked.editable = false;
    Start({Make("t1", API_TextID, "a"), locked, Make("w1", API_WallID)}, {"w1", "l1", "t1"});
    auto get = Entry<API_SelectionGetProc>(API_SelectionGetEntry);
    auto selector = Entry<API_SelectorProc>(API_NeigSelectorEntry);

    API_SelectionInfo info;
    std::memset(&info, 0xA5, sizeof info);
    GSHandle entries = nullptr;
    ASSERT_EQ(get(token, &info, &entries, 1), NoError);
    EXPECT_EQ(info.sel_nElem, 3);
    EXPECT_EQ(info.sel_nElemEdit, 2);
    EXPECT_EQ(bmManager.HandleSize(info.marquee), 32);
    ASSERT_EQ(bmManager.HandleSize(entries), (GSSize)(3 * sizeof(API_Neig)));
    const auto* neigs = reinterpret_cast<const API_Neig*>(*entries);
    const Int32 types[] = {API_WallID, API_LabelID, API_TextID};
    const Int32 indexes[] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        Int32 kind = neigs[i].neigKind, type = 0;
        ASSERT_EQ(selector(token, APISel_NeigToElem, &kind, &type), NoError);
        EXPECT_EQ(type, types[i]);
        EXPECT_EQ(neigs[i].elemIndex, indexes[i]);
        EXPECT_EQ(neigs[i].subIndex, 0);
    }
    bmManager.FreeHandle(&info.marquee);
    bmManager.FreeHandle(&entries);

    session->plan().SetSelection({});
    std::memset(&info, 0xA5, sizeof info);
    entries = reinterpret_cast<GSHandle>(&info);  // stale value the host must clear
    EXPECT_EQ(get(token, &info, &entries, 1), APIERR_NOSEL);
    EXPECT_EQ(entries, nullptr);
    API_SelectionInfo zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

TEST_F(HostEntries, LookUpsAndSelectorsLeaveTheRecordAloneOnError)
{
    Element label = Make("l1", API_LabelID, "x");
    label.labelKind = FourCC("ARRW");
    label.testField = 1;
    Start({Make("t1", API_TextID, "a"), label}, {});
    auto get = Entry<API_ElementGetProc>(API_ElementGetEntry);
    auto selector = Entry<API_SelectorProc>(API_NeigSelectorEntry);

    API_Element element;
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
    EXPECT_EQ(element.text.locX, 1);
    EXPECT_EQ(element.text.width, 10);

    for (auto [type, index, error] : {std::tuple<Int32, Int32, GSErr>{API_TextID, 3, APIERR_BADINDEX},
                                      {API_TextID, 0, APIERR_BADINDEX},
                                      {API_LabelID, 1, APIERR_BADID}}) {
        API_Element untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        untouched.header.typeID = type;
        untouched.header.index = index;
        API_Element copy = untouched;
        EXPECT_EQ(get(token, &untouched), error);
        EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
    }

    Int32 kind = 12345, type = 77;
    EXPECT_EQ(selector(token, APISel_NeigToElem, &kind, &type), APIERR_BADID);
    EXPECT_EQ(type, 77);
    EXPECT_EQ(selector(token, APISel_BoundingBox, &kind, &type), APIERR_BADPARS);
}

TEST_F(HostEntries, WrongTokensNestingAndFaults)
{
    host::Faults faults;
    faults.NullEntry(API_ElementGetEntry);
    faults.Add({API_ElementGetMemoEntry, APIERR_MEMFULL, {"t1"}, 0, 0});
    faults.Add({API_SelectionGetEntry, APIERR_GENERAL, {}, 0, 0});
    Start({Make("t1", API_TextID, "a")}, {"t1"}, faults);
    EXPECT_EQ(session->Table()[API_ElementGetEntry], nullptr);
    EXPECT_EQ(session->Table()[API_RegisterPaletteEntry], nullptr);

    auto open = Entry<API_OpenUndoableProc>(API_OpenUndoableEntry);
    auto close = Entry<API_CloseUndoableProc>(API_CloseUndoableEntry);
    EXPECT_EQ(open(token + 1, "T"), APIERR_NOTINIT);
    EXPECT_FALSE(session->undo().IsOpen());
    EXPECT_EQ(open(token, "T"), NoError);
    EXPECT_EQ(open(token, "U"), APIERR_NESTING);
    EXPECT_EQ(close(token), NoError);
    EXPECT_EQ(close(token), APIERR_GENERAL);

    API_ElementMemo memo;
    std::memset(&memo, 0x33, sizeof memo);
    API_ElementMemo copy = memo;
    EXPECT_EQ(Entry<API_ElementGetMemoProc>(API_ElementGetMemoEntry)(token, API_TextID, 1, &memo), APIERR_MEMFULL);
    EXPECT_EQ(std::memcmp(&memo, &copy, sizeof memo), 0) << "a faulted call leaves the memo as it was";

    API_SelectionInfo info;
    std::memset(&info, 0xA5, sizeof info);
    GSHandle entries = reinterpret_cast<GSHandle>(&info);
    EXPECT_EQ(Entry<API_SelectionGetProc>(API_SelectionGetEntry)(token, &info, &entries, 1), APIERR_GENERAL);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(info.sel_nElem, 0);
    EXPECT_EQ(info.marquee, nullptr);

    const std::vector<std::string> problems = ProblemTexts();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("entry 55 called with token"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("opened while \"T\" is open"), std::string::npos) << problems[1];
    EXPECT_EQ(problems[2], "named change closed while none is open");
    const std::map<int, int> counts = session->CallCounts();
    EXPECT_EQ(counts.at(API_OpenUndoableEntry), 3);
    EXPECT_EQ(counts.at(API_CloseUndoableEntry), 2);
}

}  // namespace
