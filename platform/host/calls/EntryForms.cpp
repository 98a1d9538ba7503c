// The arguments of every entry the host implements, as the call log reads them.
#include "calls/EntryForms.h"

#include "HostTable.h"

#include <array>

namespace host {
namespace calls {

namespace {

ArgForm Token() { return {"token", ArgKind::Token}; }
ArgForm Value(const char* name, FieldKind kind = FieldKind::Int32) { return {name, ArgKind::Value, kind}; }
ArgForm Record(const char* name, const RecordForm& form, ArgWay way)
{
    return {name, ArgKind::Record, FieldKind::Int32, &form, way};
}

const ArgForm registerMenu[] = {Record("menu", MenuRegistrationForm(), ArgWay::In)};
const ArgForm installMenuHandler[] = {Token(), Value("menuStrResID"), Value("handler", FieldKind::Callback)};
const ArgForm registerPalette[] = {Token(), Record("registration", PaletteRegistrationForm(), ArgWay::In)};
const ArgForm unregisterPalette[] = {Token(), Value("dialogId")};
const ArgForm openUndoable[] = {Token(), {"title", ArgKind::Text}};
const ArgForm closeUndoable[] = {Token()};
const ArgForm boundsSelector[] = {Token(), Value("code", FieldKind::FourCC),
                                  Record("element", ElementForm(), ArgWay::In),
                                  Record("box", BoxForm(), ArgWay::Out)};
const ArgForm flagSelector[] = {Token(), Value("code", FieldKind::FourCC), Record("flag", FlagValueForm(), ArgWay::Out),
                                Value("par2", FieldKind::Callback)};
const ArgForm interfaceEntry[] = {
    Token(), Value("code", FieldKind::FourCC),
    {"input", ArgKind::InputRecord, FieldKind::Int32, &GetPointForm(), ArgWay::InOut, &GetLineForm()},
    Value("par2", FieldKind::Callback)};
const ArgForm neigSelector[] = {Token(), Value("code", FieldKind::FourCC),
                                Record("neigKind", EntryKindValueForm(), ArgWay::In),
                                Record("typeID", ElemTypeValueForm(), ArgWay::Out)};
const ArgForm elementGet[] = {Token(), Record("element", ElementForm(), ArgWay::InOut)};
const ArgForm elementGetMemo[] = {Token(), Value("typeID", FieldKind::ElemType), Value("index"),
                                  Record("memo", MemoForm(), ArgWay::Out)};
const ArgForm elementChange[] = {Token(),
                                 Record("element", ElementForm(), ArgWay::In),
                                 Record("mask", ElementForm(), ArgWay::In),
                                 Record("memo", MemoForm(), ArgWay::In),
                                 Value("reserved"),
                                 Value("withDel")};
const ArgForm elementEdit[] = {Token(),
                               {"elems", ArgKind::NeigList, FieldKind::Int32, nullptr, ArgWay::In, nullptr, 2},
                               Value("count"),
                               Record("editPars", EditParsForm(), ArgWay::In)};
const ArgForm selectionGet[] = {Token(), Record("info", SelectionInfoForm(), ArgWay::Out),
                                {"entries", ArgKind::HandleOut, FieldKind::Int32, nullptr, ArgWay::Out},
                                Value("onlyEditable")};

template <size_t N>
constexpr EntryForm Entry(int number, const ArgForm (&args)[N])
{
    return EntryForm{number, args, (int)N};
}

const EntryForm entryForms[] = {
    Entry(API_RegisterMenuEntry, registerMenu),
    Entry(API_InstallMenuHandlerEntry, installMenuHandler),
    Entry(API_RegisterPaletteEntry, registerPalette),
    Entry(API_UnregisterPaletteEntry, unregisterPalette),
    Entry(API_OpenUndoableEntry, openUndoable),
    Entry(API_CloseUndoableEntry, closeUndoable),
    Entry(API_BoundsSelectorEntry, boundsSelector),
    Entry(API_FlagSelectorEntry, flagSelector),
    Entry(API_InterfaceEntry, interfaceEntry),
    Entry(API_NeigSelectorEntry, neigSelector),
    Entry(API_ElementGetEntry, elementGet),
    Entry(API_ElementGetMemoEntry, elementGetMemo),
    Entry(API_ElementChangeEntry, elementChange),
    Entry(API_ElementEditEntry, elementEdit),
    Entry(API_SelectionGetEntry, selectionGet),
};

template <typename Proc>
struct ParameterCount;
template <typename... Args>
struct ParameterCount<GSErr (*)(Args...)> {
    static constexpr int value = sizeof...(Args);
};

}  // namespace

const EntryForm* FormOfEntry(int number)
{
    // 391 entries, 15 of them implemented: a table by number answers at once.
    static const auto byNumber = [] {
        std::array<const EntryForm*, API_HostTableSize> table{};
        for (const EntryForm& form : entryForms)
            table[(size_t)form.number] = &form;
        return table;
    }();
    return number >= 0 && number < API_HostTableSize ? byNumber[(size_t)number] : nullptr;
}

int DeclaredParameterCount(int number)
{
    switch (number) {
#define ENTRY_PARAMETER_COUNT(entryNumber, id, name, Proc) \
    case entryNumber:                                       \
        return ParameterCount<Proc>::value;
        API_HOST_ENTRIES(ENTRY_PARAMETER_COUNT)
#undef ENTRY_PARAMETER_COUNT
    default:
        return -1;
    }
}

}  // namespace calls
}  // namespace host
