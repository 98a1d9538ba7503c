/*
 * Hands the host the add-on's four entries and takes in the host's function table, which the
 * entries need before they can call back. Until that table is copied, DescribeAddOn answers 0 and
 * the other entries answer APIERR_GENERAL. Switches to the module's own resources are paired, so
 * the module that was current before is put back.
 */
#include "shell/Lifecycle.h"

#include "shell/HostCalls.h"
#include "shell/MenuDispatch.h"
#include "shell/ModuleState.h"
#include "shell/ResourceIds.h"

#include <string.h>

namespace {

constexpr Int32 MenuPlacementOwnMenu = 5;
constexpr Int32 MenuFlagsNone = 0;

}  // namespace

void ACAPI_CALL GetExportedFuncAddrs(ExportedEntryRecord* record)
{
    bnManager.ClearMemory(record, sizeof *record, 0);
    record->versionCode       = API_ExportVersion;
    record->describeAddOn     = DescribeAddOn;
    record->registerInterface = RegisterInterface;
    record->initialize        = Initialize;
    record->releaseAddOn      = ReleaseAddOn;
}

Int32 ACAPI_CALL SetImportedFuncAddrs(const API_HostEntry* hostTable)
{
    // Copies the full size of the module's table, so hostTable must hold API_HostTableSize
    // entries; the flag is set only after the copy.
    memcpy(HostFunctionTable, hostTable, sizeof HostFunctionTable);
    hostTableReceived = true;
    return 0;
}

Int32 ACAPI_CALL DescribeAddOn(API_EnvirParams* envir)
{
    if (!hostTableReceived)
        return 0;
    if (envir->hostCode != 0)
        return 0;

    // GSRes_CurrentModule makes both fetches read the current module, so the module's own must
    // stay current until they finish.
    GSResModule previous = UseOwnResModule();
    rsManager.GetIndexedString(envir->addOnName, AddOnInfoStringsID, AddOnNameString, GSRes_CurrentModule, 0);
    rsManager.GetIndexedString(envir->addOnDescription, AddOnInfoStringsID, AddOnDescriptionString,
                               GSRes_CurrentModule, 0);
    RestoreResModule(previous);
    return 1;
}

GSErr ACAPI_CALL RegisterInterface(void)
{
    if (!hostTableReceived)
        return APIERR_GENERAL;

    GSErr result = ACAPI_Register_Menu(MenuStringsID, MenuPromptStringsID, MenuPlacementOwnMenu, MenuFlagsNone);
    if (result != NoError)
        db02Manager.DebugPrint("DG_Test:: RegisterInterface() ACAPI_Register_Menu failed\n");
    // Runs after a failed registration too, whose error is still returned.
    alignPaletteId = 0;
    return result;
}

GSErr ACAPI_CALL Initialize(Int32 token)
{
    if (!hostTableReceived)
        return APIERR_GENERAL;

    // Stored before the install, since host calls pass the token first.
    hostToken = token;
    GSErr result = ACAPI_Install_MenuHandler(MenuStringsID, MenuCommandHandler);
    if (result != NoError)
        db02Manager.DebugPrint("DG_Test:: Initialize() ACAPI_Install_MenuHandler failed\n");
    return result;
}

GSErr ACAPI_CALL ReleaseAddOn(void)
{
    if (!hostTableReceived)
        return APIERR_GENERAL;

    hostToken = 0;
    return NoError;
}

GSResModule UseOwnResModule(void)
{
    return rsManager.SetResModule(ownResModule);
}

void RestoreResModule(GSResModule previous)
{
    rsManager.SetResModule(previous);
}
