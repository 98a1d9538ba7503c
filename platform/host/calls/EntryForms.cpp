// The arguments of every entry the host implements, as the call log reads them.
#include "calls/EntryForms.h"

#include "HostTable.h"

#include <array>

namespace host {
namespace calls {

namespace {

ArgSpec Token() { return {"token", ArgKind::Token}; }
ArgSpec Value(const char* name, FieldKind kind = FieldKind::Int32) { return {name, ArgKind::Value, kind}; }
ArgSpec Record(const char* name, const RecordForm& form, ArgWay way)
{
    return {name, ArgKind::Record, FieldKind::Int32, &form, way};
}

const ArgSpec registerMenu[] = {Record("menu", MenuRegistrationForm(), ArgWay::In)};
const ArgSpec installMenuHandler[] = {Token(), Value("menuStrResID"), Value("handler", FieldKind::Callback)};
const ArgSpec registerPalette[] = {Token(), Record("registration", PaletteRegistrationForm(), ArgWay::In)};
const ArgSpec unregisterPalette[] = {Token(), Value("dialogId")};
const ArgSpec openUndoable[] = {Token(), {"title", ArgKind::Text}};
const ArgSpec closeUndoable[] = {Token()};
const ArgSpec boundsSelector[] = {Token(), Value("code", FieldKind::FourCC),
                                  Record("element", ElementForm(), ArgWay::In),
                                  Record("box", BoxForm(), ArgWay::Out)};
const ArgSpec flagSelector[] = {Token(), Value("code", FieldKind::FourCC), Record("flag", FlagValueForm(), ArgWay::Out),
                                Value("par2", FieldKind::Callback)};
const ArgSpec interfaceEntry[] = {
    Token(), Value("code", FieldKind::FourCC),
    {"input", ArgKind::InputRecord, FieldKind::Int32, &GetPointForm(), ArgWay::InOut, &GetLineForm()},
    Value("par2", FieldKind::Callback)};
const ArgSpec neigSelector[] = {Token(), Value("code", FieldKind::FourCC),
                                Record("neigKind", EntryKindValueForm(), ArgWay::In),
                                Record("typeID", ElemTypeValueForm(), ArgWay::Out)};
const ArgSpec elementGet[] = {Token(), Record("element", ElementForm(), ArgWay::InOut)};
const ArgSpec elementGetMemo[] = {Token(), Value("typeID", FieldKind::ElemType), Value("index"),
                                  Record("memo", MemoForm(), ArgWay::Out)};
const ArgSpec elementChange[] = {Token(),
                                 Record("element", ElementForm(), ArgWay::In),
                                 Record("mask", ElementForm(), ArgWay::In),
                                 Record("memo", MemoForm(), ArgWay::In),
                                 Value("reserved"),
                                 Value("withDel")};
const ArgSpec elementEdit[] = {Token(),
                               {"elems", ArgKind::NeigList, FieldKind::Int32, nullptr, ArgWay::In, nullptr, 2},
                               Value("count"),
                               Record("editPars", EditParsForm(), ArgWay::In)};
const ArgSpec selectionGet[] = {Token(), Record("info", SelectionInfoForm(), ArgWay::Out),
                                {"entries", ArgKind::HandleOut, FieldKind::Int32, nullptr, ArgWay::Out},
                                Value("onlyEditable")};

template <size_t N>
constexpr EntryForm Entry(int number, const ArgSpec (&args)[N])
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

const EntryForm* AllEntryForms(size_t& count)
{
    count = sizeof entryForms / sizeof entryForms[0];
    return entryForms;
}

}  // namespace calls
}  // namespace host
