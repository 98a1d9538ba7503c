// The host's table of entry points as the add-on receives it, the exports
// the host looks up by name, and the record of the four lifecycle entries.
//
// The table has API_HostTableSize entries of 32 bits; entry n is element n.
// Every entry but API_RegisterMenuEntry takes the host's token first.
#ifndef ZARIK_HOST_TABLE_H
#define ZARIK_HOST_TABLE_H

#include "GSRoot.h"
#include "HostErrors.h"
#include "HostRecords.h"
#include "HostTypes.h"

constexpr int API_HostTableSize = 391;

typedef void (ACAPI_CALL* API_HostEntry)(void);
static_assert(sizeof(API_HostEntry) == 4, "host entries are 32-bit addresses");

// Selector codes.
constexpr Int32 APISel_BoundingBox = FourCC("CABO");
constexpr Int32 APISel_Flag        = FourCC("ISSG");
constexpr Int32 APISel_NeigToElem  = FourCC("NTOE");
constexpr Int32 APIIo_GetPointID   = FourCC("IPOI");
constexpr Int32 APIIo_GetLineID    = FourCC("ILIN");

// The menu handler the add-on installs (host entry 31).
typedef GSErr (ACAPI_CALL* APIMenuCommandProc)(const API_MenuParams* params);

// Signatures of the host entries.
typedef GSErr (ACAPI_CALL* API_RegisterMenuProc)(const API_MenuRegistration* menu);
typedef GSErr (ACAPI_CALL* API_InstallMenuHandlerProc)(Int32 token, Int32 menuStrResID, APIMenuCommandProc handler);
typedef GSErr (ACAPI_CALL* API_RegisterPaletteProc)(Int32 token, const API_PaletteRegistration* registration);
typedef GSErr (ACAPI_CALL* API_UnregisterPaletteProc)(Int32 token, Int32 dialogId);
typedef GSErr (ACAPI_CALL* API_OpenUndoableProc)(Int32 token, const char* title);
typedef GSErr (ACAPI_CALL* API_CloseUndoableProc)(Int32 token);
typedef GSErr (ACAPI_CALL* API_SelectorProc)(Int32 token, Int32 code, void* par1, void* par2);
typedef GSErr (ACAPI_CALL* API_ElementGetProc)(Int32 token, API_Element* element);
typedef GSErr (ACAPI_CALL* API_ElementGetMemoProc)(Int32 token, Int32 typeID, Int32 index, API_ElementMemo* memo);
typedef GSErr (ACAPI_CALL* API_ElementChangeProc)(Int32 token, API_Element* element, const API_Element* mask,
                                                  const API_ElementMemo* memo, Int32 reserved, Int32 withDel);
typedef GSErr (ACAPI_CALL* API_ElementEditProc)(Int32 token, GSHandle list, Int32 count, const API_EditPars* editPars);
typedef GSErr (ACAPI_CALL* API_SelectionGetProc)(Int32 token, API_SelectionInfo* info, GSHandle* entries,
                                                 Int32 onlyEditable);

// Every host entry used, one line each: its number, its enumerator, its name
// and its function type, with what is passed. The entry numbers, calling an
// entry and installing one (api::Call, api::Install below) and the names all
// follow from this list, so an entry paired with a function of another type
// does not compile.
#define API_HOST_ENTRIES(X)                                                                                    \
    X(10,  API_RegisterMenuEntry,       "ACAPI_Register_Menu",        API_RegisterMenuProc)       /* (menu), no token */ \
    X(31,  API_InstallMenuHandlerEntry, "ACAPI_Install_MenuHandler",  API_InstallMenuHandlerProc) /* (token, menuStrResID, handler) */ \
    X(53,  API_RegisterPaletteEntry,    "ACAPI_RegisterPalette",      API_RegisterPaletteProc)    /* (token, registration) */ \
    X(54,  API_UnregisterPaletteEntry,  "ACAPI_UnregisterPalette",    API_UnregisterPaletteProc)  /* (token, dialogId) */ \
    X(55,  API_OpenUndoableEntry,       "ACAPI_OpenUndoableSession",  API_OpenUndoableProc)       /* (token, title) */ \
    X(56,  API_CloseUndoableEntry,      "ACAPI_CloseUndoableSession", API_CloseUndoableProc)      /* (token) */ \
    X(70,  API_BoundsSelectorEntry,     "ACAPI_BoundsSelector",       API_SelectorProc)           /* (token, 'CABO', element, box) */ \
    X(71,  API_FlagSelectorEntry,       "ACAPI_FlagSelector",         API_SelectorProc)           /* (token, 'ISSG', flag, null) */ \
    X(72,  API_InterfaceEntry,          "ACAPI_Interface",            API_SelectorProc)           /* (token, 'IPOI' or 'ILIN', input, null) */ \
    X(73,  API_NeigSelectorEntry,       "ACAPI_NeigSelector",         API_SelectorProc)           /* (token, 'NTOE', entry kind, type out) */ \
    X(143, API_ElementGetEntry,         "ACAPI_Element_Get",          API_ElementGetProc)         /* (token, element) */ \
    X(144, API_ElementGetMemoEntry,     "ACAPI_Element_GetMemo",      API_ElementGetMemoProc)     /* (token, type, index, memo) */ \
    X(152, API_ElementChangeEntry,      "ACAPI_Element_Change",       API_ElementChangeProc)      /* (token, element, mask, memo, 0, 1) */ \
    X(156, API_ElementEditEntry,        "ACAPI_Element_Edit",         API_ElementEditProc)        /* (token, list, count, edit record) */ \
    X(190, API_SelectionGetEntry,       "ACAPI_Selection_Get",        API_SelectionGetProc)       /* (token, selectionInfo, &entries, 1) */

// Entry numbers of the entries the add-on uses.
enum API_HostEntryNumber {
#define API_ENTRY_NUMBER(number, id, name, Proc) id = number,
    API_HOST_ENTRIES(API_ENTRY_NUMBER)
#undef API_ENTRY_NUMBER
};

namespace api {

// Entry Number's declaration; entries not in the list have none, so naming
// one is a compile error.
template <int Number>
struct Entry;
#define API_ENTRY_DECLARATION(number, id, entryName, ProcType) \
    template <>                                                 \
    struct Entry<number> {                                      \
        using Proc = ProcType;                                  \
        static constexpr const char* name = entryName;          \
    };
API_HOST_ENTRIES(API_ENTRY_DECLARATION)
#undef API_ENTRY_DECLARATION

template <int Number>
using EntryProc = typename Entry<Number>::Proc;

// Entry Number of table as its declared type; null when the host left it empty.
template <int Number>
EntryProc<Number> EntryIn(const API_HostEntry* table)
{
    return reinterpret_cast<EntryProc<Number>>(table[Number]);
}

// Calls entry Number of table with args, which must fit its declared type;
// an empty entry answers APIERR_NOTSUPPORTED without being called.
template <int Number, typename... Args>
GSErr Call(const API_HostEntry* table, Args... args)
{
    EntryProc<Number> proc = EntryIn<Number>(table);
    return proc != nullptr ? proc(args...) : APIERR_NOTSUPPORTED;
}

// Puts proc into entry Number of table; proc must be of the entry's type.
template <int Number>
void Install(API_HostEntry* table, EntryProc<Number> proc)
{
    table[Number] = reinterpret_cast<API_HostEntry>(proc);
}

// The name of entry number, as API_HOST_ENTRIES gives it; null for an entry
// not in the list.
constexpr const char* EntryName(int number)
{
    switch (number) {
#define API_ENTRY_NAME(entryNumber, id, entryName, Proc) \
    case entryNumber:                                     \
        return entryName;
        API_HOST_ENTRIES(API_ENTRY_NAME)
#undef API_ENTRY_NAME
    default:
        return nullptr;
    }
}

}  // namespace api

// The record of the four lifecycle entries, filled by GetExportedFuncAddrs.
constexpr Int32 API_ExportVersion = 0x40001;

typedef Int32 (ACAPI_CALL* API_DescribeAddOnProc)(API_EnvirParams* envir);
typedef GSErr (ACAPI_CALL* API_RegisterInterfaceProc)(void);
typedef GSErr (ACAPI_CALL* API_InitializeProc)(Int32 token);
typedef GSErr (ACAPI_CALL* API_ReleaseAddOnProc)(void);

HOST_RECORDS_BEGIN
struct ExportedEntryRecord {
    Int32                     versionCode;       // API_ExportVersion
    API_DescribeAddOnProc     describeAddOn;     // entry 1
    API_RegisterInterfaceProc registerInterface; // entry 2
    API_InitializeProc        initialize;        // entry 3
    API_ReleaseAddOnProc      releaseAddOn;      // entry 4
    char                      reserved[40];      // zero
};
HOST_RECORDS_END
HOST_RECORD_SIZE(ExportedEntryRecord, 60);
HOST_FIELD_AT(ExportedEntryRecord, describeAddOn, 4);
HOST_FIELD_AT(ExportedEntryRecord, releaseAddOn, 16);
HOST_FIELD_AT(ExportedEntryRecord, reserved, 20);

// The two exports, looked up by these names after loading.
#define API_GetExportedFuncAddrsName "GetExportedFuncAddrs"
#define API_SetImportedFuncAddrsName "SetImportedFuncAddrs"
typedef void (ACAPI_CALL* API_GetExportedFuncAddrsProc)(ExportedEntryRecord* record);
typedef Int32 (ACAPI_CALL* API_SetImportedFuncAddrsProc)(const API_HostEntry* hostTable);

#endif
