// The case change command against a host that answers from the fuzz input:
// a selection entries handle of any size, element records with any label
// kind and test field, memos with any handles, nested record lists of any
// size and field values, and texts with or without their NUL.
//
// The input, read in the order the command calls the host:
//   u8   options: bit 0 upper case; bit 1 no entries handle; bit 2 a handle
//        in selectionInfo
//   u16  byte size of the entries handle (mod 2048), then its bytes. Of each
//        entry's kind, bits 0-1 say what 'NTOE' answers: 0 a text, 1 a label,
//        2 the type in the other bits, 3 a failure.
//   per element fetch: u8 (bit 0 fails; bit 1 label kind 'TEXT', else an
//        i32 follows; bit 2 test field 0, else an i32 follows)
//   per memo fetch: u8 (bit 0 fails; bit 1 handles all the same; bit 2 no
//        text; bit 3 the text without its NUL; bit 4 a nested list), u32
//        mask of the other sixteen handle fields that hold a handle, u16 text
//        length (mod 512) and its bytes; with a list: u8 record count (mod 8),
//        u16 bytes more (mod 568), and per record u8 (bit 0 field 2, else a
//        u16 follows; bits 1-2 its handle field: null, a handle, a handle the
//        record does not own, a stray value).
//
// Checked after every run: every handle handed over was released and none
// the host kept; the text written back is the conversion of the text
// fetched, within its block; named changes are balanced.
#include "FakeHost.h"
#include "FuzzInput.h"

#include "GSRootControl.h"
#include "textcase/TextCase.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

struct Run {
    fuzz::Input*          input = nullptr;
    bool                  toUpper = false;
    std::vector<GSHandle> kept;          // the host's own, still live afterwards
    std::vector<uint8_t>  fetchedText;   // the last memo's text block, as handed over
    GSHandle              textHandle = nullptr;
    int                   opened = 0, closed = 0;
};

Run* run = nullptr;

GSHandle Give(const std::vector<uint8_t>& bytes, const char* tag)
{
    return gsroot::NewHandle(bytes.data(), bytes.size(), tag);
}

GSErr ACAPI_CALL FakeOpen(Int32, const char*)
{
    if (run->opened != run->closed)
        fuzz::Fatal("a named change was opened inside another");
    ++run->opened;
    return NoError;
}

GSErr ACAPI_CALL FakeClose(Int32)
{
    ++run->closed;
    if (run->closed != run->opened)
        fuzz::Fatal("a named change was closed that was not open");
    return NoError;
}

GSErr ACAPI_CALL FakeSelection(Int32, API_SelectionInfo* info, GSHandle* entries, Int32)
{
    fuzz::Input& in = *run->input;
    const uint8_t options = in.Take<uint8_t>();
    run->toUpper = (options & 1) != 0;
    info->marquee = (options & 4) != 0 ? Give({1, 2, 3}, "marquee") : nullptr;
    const size_t size = in.Take<uint16_t>() % 2048;
    std::vector<uint8_t> bytes = in.Bytes(size);
    bytes.resize(size, 0);
    *entries = (options & 2) != 0 ? nullptr : Give(bytes, "selection entries");
    info->sel_nElemEdit = (Int32)(size / sizeof(API_Neig));
    return *entries != nullptr ? NoError : APIERR_NOSEL;
}

GSErr ACAPI_CALL FakeNeigToElem(Int32, Int32, void* input, void* output)
{
    const Int32 kind = *static_cast<const Int32*>(input);
    Int32* typeID = static_cast<Int32*>(output);
    switch (kind & 3) {
    case 0: *typeID = API_TextID; return NoError;
    case 1: *typeID = API_LabelID; return NoError;
    case 2: *typeID = kind >> 2; return NoError;
    default: return APIERR_BADID;
    }
}

GSErr ACAPI_CALL FakeElementGet(Int32, API_Element* element)
{
    fuzz::Input& in = *run->input;
    const uint8_t options = in.Take<uint8_t>();
    if (options & 1)
        return APIERR_BADINDEX;
    memset(element->raw, 0xA5, sizeof element->raw);
    element->label.labelKind = (options & 2) != 0 ? API_LabelKind_Text : in.Take<Int32>();
    element->label.testField = (options & 4) != 0 ? 0 : in.Take<Int32>();
    return NoError;
}

void FillNestedList(API_ElementMemo* memo)
{
    fuzz::Input& in = *run->input;
    const size_t count = in.Take<uint8_t>() % 8;
    const size_t extra = in.Take<uint16_t>() % sizeof(API_AddParType);
    std::vector<uint8_t> block(count * sizeof(API_AddParType) + extra, 0x5A);
    for (size_t i = 0; i < count; ++i) {
        API_AddParType* record = reinterpret_cast<API_AddParType*>(block.data()) + i;
        const uint8_t options = in.Take<uint8_t>();
        record->typeMod = (options & 1) != 0 ? API_AddParOwnsArray : (Int16)in.Take<uint16_t>();
        const bool owned = record->typeMod == API_AddParOwnsArray;
        switch ((options >> 1) & 3) {
        case 0:
            record->arrayValue = nullptr;
            break;
        case 1:
            record->arrayValue = Give({4, 5}, owned ? "owned array" : "array not owned");
            if (!owned)
                run->kept.push_back(record->arrayValue);
            break;
        case 2:
            // A handle of the host's that the record names without owning it.
            record->arrayValue = Give({6}, "array of the host");
            run->kept.push_back(record->arrayValue);
            if (owned)
                record->typeMod = 0;
            break;
        default:
            // A stray value where the record owns nothing: never released.
            record->arrayValue = owned ? nullptr : reinterpret_cast<GSHandle>((uintptr_t)0x5A5A5A50);
            break;
        }
    }
    memo->params = Give(block, "nested list");
}

GSErr ACAPI_CALL FakeGetMemo(Int32, Int32, Int32, API_ElementMemo* memo)
{
    fuzz::Input& in = *run->input;
    const uint8_t options = in.Take<uint8_t>();
    const bool fails = (options & 1) != 0;
    run->textHandle = nullptr;
    if (fails && (options & 2) == 0)
        return APIERR_BADINDEX;

    const UInt32 mask = in.Take<UInt32>();
    GSHandle* fields = reinterpret_cast<GSHandle*>(memo);
    const int plain[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17};
    for (int bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit))
            fields[plain[bit]] = Give({7, 7, 7}, "memo field");

    const size_t length = in.Take<uint16_t>() % 512;
    std::vector<uint8_t> text = in.Bytes(length);
    if ((options & 8) == 0)
        text.push_back(0);
    if ((options & 4) == 0) {
        memo->textContent = Give(text, "text");
        run->textHandle = memo->textContent;
        run->fetchedText = text;
    }
    if (options & 16)
        FillNestedList(memo);
    return fails ? APIERR_BADINDEX : NoError;
}

GSErr ACAPI_CALL FakeChange(Int32, API_Element*, const API_Element* mask, const API_ElementMemo* memo, Int32 reserved,
                            Int32 withDel)
{
    if (mask != nullptr || reserved != 0 || withDel != 1)
        fuzz::Fatal("the write-back's arguments are not (element, null, memo, 0, 1)");
    if (memo->textContent == nullptr || memo->textContent != run->textHandle)
        fuzz::Fatal("a text was written back that is not the one fetched");
    const std::vector<uint8_t>& before = run->fetchedText;
    if ((size_t)bmManager.HandleSize(memo->textContent) != before.size())
        fuzz::Fatal("the text's block changed size");
    const uint8_t* after = reinterpret_cast<const uint8_t*>(*memo->textContent);
    bool ended = false;
    for (size_t i = 0; i < before.size(); ++i) {
        ended = ended || before[i] == 0;
        const int expected = ended ? before[i] : run->toUpper ? toupper(before[i]) : tolower(before[i]);
        if (after[i] != (uint8_t)expected)
            fuzz::Fatal("byte " + std::to_string(i) + " of the text was not converted as it should be");
    }
    return NoError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static API_HostEntry table[API_HostTableSize] = {};
    static bool ready = false;
    if (!ready) {
        api::Install<API_OpenUndoableEntry>(table, &FakeOpen);
        api::Install<API_CloseUndoableEntry>(table, &FakeClose);
        api::Install<API_SelectionGetEntry>(table, &FakeSelection);
        api::Install<API_NeigSelectorEntry>(table, &FakeNeigToElem);
        api::Install<API_ElementGetEntry>(table, &FakeElementGet);
        api::Install<API_ElementGetMemoEntry>(table, &FakeGetMemo);
        api::Install<API_ElementChangeEntry>(table, &FakeChange);
        fuzz::HandTable(table);
        ready = true;
    }
    fuzz::InstallSinks();

    fuzz::Input input(data, size);
    Run thisRun;
    thisRun.input = &input;
    run = &thisRun;
    const size_t liveBefore = fuzz::LiveHandles();

    // The options byte is read again by the selection fetch; the first read
    // only chooses the command.
    const bool toUpper = size > 0 && (data[0] & 1) != 0;
    ChangeLabelCase(toUpper);

    if (thisRun.opened != thisRun.closed)
        fuzz::Fatal("the named change was left open");
    fuzz::ExpectLiveHandles(liveBefore + thisRun.kept.size(), "after the command");
    for (GSHandle handle : thisRun.kept) {
        if (!gsroot::FindHandle(handle))
            fuzz::Fatal("a handle the memo did not own was released");
        bmManager.FreeHandle(&handle);
    }
    run = nullptr;
    return 0;
}
