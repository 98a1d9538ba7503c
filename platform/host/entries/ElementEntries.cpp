// Entries 143, 144 and 152: an element fetched, its memo, a change written back.
#include "entries/Entries.h"

#include "util/Text.h"

#include <cstddef>
#include <cstring>

namespace host {
namespace entries {

namespace {

// A host block a non-owning parameter record points at: readable, never a handle.
char  notAHandleBlock[16];
char* notAHandleSlot = notAHandleBlock;
// What the bytes after the parameter list point at: never a handle either.
char* pastTheListSlot = notAHandleBlock;

// The record is built aside from zeroed memory and copied over whole, so fields not set here read
// 0 and nothing the caller left in it survives.
void FillElementRecord(const Element& element, API_Element* record)
{
    API_Element filled;
    std::memset(&filled, 0, sizeof filled);
    filled.header.typeID = element.typeID;
    filled.header.variation = 0;
    filled.header.index = element.index;
    filled.header.layer = 1;
    filled.header.floorInd = 0;
    filled.header.groupId = 0;
    filled.header.drawIndex = element.index;
    filled.header.lockOwner = 0;
    if (element.typeID == API_LabelID) {
        filled.label.labelKind = element.labelKind;
        filled.label.testField = element.testField;
    } else if (element.typeID == API_TextID) {
        // A text is placed by its box's lower left corner: a box from (2, 3) to (7, 4) gives locX
        // 2, locY 3, width 5 and height 1.
        filled.text.locX = element.box.xMin;
        filled.text.locY = element.box.yMin;
        filled.text.width = element.box.xMax - element.box.xMin;
        filled.text.height = element.box.yMax - element.box.yMin;
    }
    std::memcpy(record, &filled, sizeof filled);
}

}  // namespace

// ---- entry 143 ------------------------------------------------------------

EntryAnswer HostElementGet(EntryCall& call, Int32 /*token*/, API_Element* record)
{
    if (record == nullptr)
        return call.BadParameter("no element record");
    Element* element = nullptr;
    if (GSErr refused = call.FindElement(record->header.typeID, record->header.index, &element))
        return call.Answer(refused);
    FillElementRecord(*element, record);
    call.Filled(record);
    return call.Answer(NoError);
}

// ---- entry 144 ------------------------------------------------------------

namespace {

// A plausible small block for each handle field of the memo, in record
// order (API_ElementMemoHandles); 0 for the two made from the element: the
// parameter list and the text.
constexpr size_t memoBlockSizes[] = {32, 8, 12, 12, 0, 12, 8, 16, 24, 8, 40, 16, 0, 8, 16, 64, 20, 4};
// Sizes and fields are paired by position alone. This catches a field added or removed, but not
// two fields that change places.
static_assert(sizeof memoBlockSizes / sizeof memoBlockSizes[0] ==
                  sizeof API_ElementMemoHandles / sizeof API_ElementMemoHandles[0],
              "a block size for every handle field of the memo");

// The places of the two fields made from the element.
constexpr size_t FieldPlace(GSHandle API_ElementMemo::*field)
{
    size_t place = 0;
    while (API_ElementMemoHandles[place].field != field)
        ++place;
    return place;
}
constexpr size_t textContentField = FieldPlace(&API_ElementMemo::textContent);
constexpr size_t paramsField = FieldPlace(&API_ElementMemo::params);

// Parameter records: owning ones hold a handle of their own; the others
// point at host memory that is no handle, so freeing it is caught.
struct ParamRecordForm {
    const char* name;
    Int16       typeMod;
    // Bytes in the record's own handle; read only when typeMod is API_AddParOwnsArray.
    size_t      arraySize;
};
const ParamRecordForm paramRecordForms[] = {
    {"A", API_AddParOwnsArray, 24},
    {"B", 0, 0},
    {"penTable", API_AddParOwnsArray, 48},
    {"style", 1, 0},
};

// The memo of an element: a text's or a label's holds what a text needs,
// its text and its parameter list; any other element's a block in every
// handle field as well.
void FillMemo(EntryCall& call, const Element& element, API_ElementMemo* memo)
{
    API_ElementMemo filled;
    std::memset(&filled, 0, sizeof filled);

    unsigned char pattern[64];
    for (size_t i = 0; i < sizeof pattern; ++i)
        pattern[i] = (unsigned char)(element.index + i);
    const Plan& plan = call.Host().plan();
    const int step = call.Step();
    const bool text = TypeHasText(element.typeID);
    if (!text)
        for (size_t i = 0; i < sizeof memoBlockSizes / sizeof memoBlockSizes[0]; ++i)
            if (memoBlockSizes[i] != 0)
                filled.*API_ElementMemoHandles[i].field =
                    NewTaggedHandle(pattern, memoBlockSizes[i], MemoFieldTag(plan, i, element.index, step));

    if (text && element.text) {
        const std::string& bytes = *element.text;
        const size_t size = bytes.size() + (element.unterminated ? 0 : 1);  // with its NUL unless unterminated
        filled.textContent = NewTaggedHandle(bytes.c_str(), size, MemoFieldTag(plan, textContentField, element.index, step));
    }

    // The list's block holds its records and, after them, the start of one
    // more that is not whole (up to and with its arrayValue): a reader that
    // counts whole records, as the block's size over the record's, never
    // reaches it; one that reads a record past the list finds it owning a
    // handle that is none, and its FreeHandle of that is a problem GSRoot
    // reports. Nothing past the block is read, so that is seen on every
    // target, without a sanitizer.
    constexpr size_t count = sizeof paramRecordForms / sizeof paramRecordForms[0];
    constexpr size_t pastTheList = offsetof(API_AddParType, arrayValue) + sizeof(GSHandle);
    static_assert(pastTheList < sizeof(API_AddParType), "less than a whole record after the list");
    API_AddParType records[count + 1];
    std::memset(records, 0, sizeof records);
    records[count].typeMod = API_AddParOwnsArray;
    records[count].arrayValue = &pastTheListSlot;
    for (size_t i = 0; i < count; ++i) {
        const ParamRecordForm& form = paramRecordForms[i];
        API_AddParType& record = records[i];
        record.index = (Int16)(i + 1);
        record.typeID = 1;
        record.typeMod = form.typeMod;
        std::strncpy(record.name, form.name, sizeof record.name - 1);
        if (form.typeMod == API_AddParOwnsArray)
            record.arrayValue =
                NewTaggedHandle(pattern, form.arraySize, ParamArrayTag(plan, (int)i + 1, element.index, step));
        else
            record.arrayValue = &notAHandleSlot;
    }
    filled.params = NewTaggedHandle(records, count * sizeof(API_AddParType) + pastTheList,
                                    MemoFieldTag(plan, paramsField, element.index, step));
    std::memcpy(memo, &filled, sizeof filled);
}

}  // namespace

EntryAnswer HostElementGetMemo(EntryCall& call, Int32 /*token*/, Int32 typeID, Int32 index, API_ElementMemo* memo)
{
    if (memo == nullptr)
        return call.BadParameter("no memo record");
    Element* element = nullptr;
    if (GSErr refused = call.FindElement(typeID, index, &element))
        return call.Answer(refused);
    FillMemo(call, *element, memo);
    call.Filled(memo);
    return call.Answer(NoError);
}

// ---- entry 152 ------------------------------------------------------------

EntryAnswer HostElementChange(EntryCall& call, Int32 /*token*/, API_Element* record, const API_Element* /*mask*/,
                               const API_ElementMemo* memo, Int32 reserved, Int32 withDel)
{
    if (record == nullptr)
        return call.BadParameter("no element record");
    if (reserved != 0 || withDel != 1)
        return call.BadParameter("the last two arguments are " + std::to_string(reserved) + " and " +
                                 std::to_string(withDel) + ", not 0 and 1");
    HostSession& host = call.Host();
    Element* element = nullptr;
    if (GSErr refused = call.FindElement(record->header.typeID, record->header.index, &element))
        return call.Answer(refused);
    if (!element->editable) {
        ++element->refusedWrites;
        return call.Answer(APIERR_NOTEDITABLE);
    }

    std::optional<std::string> text = element->text;
    if (TypeHasText(element->typeID) && memo != nullptr && memo->textContent != nullptr) {
        const std::optional<GSSize> blockSize = gsroot::LiveHandleSize(memo->textContent);
        if (!blockSize)
            return call.BadParameter("memo textContent of " + NameText(element->id) + " is not a live handle");
        const char* bytes = *memo->textContent;
        const size_t size = *blockSize > 0 ? (size_t)*blockSize : 0;
        const void* nul = size > 0 ? std::memchr(bytes, '\0', size) : nullptr;
        text = std::string(bytes, nul != nullptr ? (size_t)(static_cast<const char*>(nul) - bytes) : size);
    }

    UndoHistory& undo = host.undo();
    if (!undo.IsOpen())
        call.Problem("element " + NameText(element->id) + " changed outside a named change");
    // The text it had goes into the history, the new one into the element:
    // neither is copied again.
    undo.Record(ElementChange::OfText(element->index, std::move(element->text), text));
    element->text = std::move(text);
    ++element->writeBacks;
    return call.Answer(NoError);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm elementGetArgs[] = {Token(), Record("element", ElementForm(), ArgWay::InOut)};
const ArgForm elementGetMemoArgs[] = {Token(), Value("typeID", FieldKind::ElemType), Value("index"),
                                      Record("memo", MemoForm(), ArgWay::Out)};
const ArgForm elementChangeArgs[] = {Token(), Record("element", ElementForm(), ArgWay::In),
                                     Record("mask", ElementForm(), ArgWay::In),
                                     Record("memo", MemoForm(), ArgWay::In), Value("reserved"), Value("withDel")};

}  // namespace

EntryRows ElementEntries()
{
    static const EntryRow rows[] = {
        Implement<API_ElementGetEntry, HostElementGet>(Names::OneElement, "an element's record", elementGetArgs),
        Implement<API_ElementGetMemoEntry, HostElementGetMemo>(
            Names::OneElement, "an element's memo: its handles, its text among them", elementGetMemoArgs),
        Implement<API_ElementChangeEntry, HostElementChange>(
            Names::OneElement, "writes an element's text back from its memo", elementChangeArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host
