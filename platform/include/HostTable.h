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

// Entry numbers of the entries the add-on uses.
enum API_HostEntryNumber {
    API_RegisterMenuEntry        = 10,   // (const API_MenuRegistration*), no token
    API_InstallMenuHandlerEntry  = 31,   // (token, menuStrResID, handler)
    API_RegisterPaletteEntry     = 53,   // (token, const API_PaletteRegistration*)
    API_UnregisterPaletteEntry   = 54,   // (token, dialogId)
    API_OpenUndoableEntry        = 55,   // (token, title)
    API_CloseUndoableEntry       = 56,   // (token)
    API_BoundsSelectorEntry      = 70,   // (token, 'CABO', element, box)
    API_FlagSelectorEntry        = 71,   // (token, 'ISSG', flag, null)
    API_InterfaceEntry           = 72,   // (token, 'IPOI' or 'ILIN', input record, null)
    API_NeigSelectorEntry        = 73,   // (token, 'NTOE', entry kind in, element type out)
    API_ElementGetEntry          = 143,  // (token, element)
    API_ElementGetMemoEntry      = 144,  // (token, type, index, memo)
    API_ElementChangeEntry       = 152,  // (token, element, mask, memo, 0, 1)
    API_ElementEditEntry         = 156,  // (token, list handle, count, edit record)
    API_SelectionGetEntry        = 190,  // (token, selectionInfo, &entries handle, 1)
};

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
