/*
 * Routes a menu pick by its item number to the case change, the align palette or the about box.
 */
#include "shell/MenuDispatch.h"

#include "about/AboutBox.h"
#include "align/AlignPalette.h"
#include "shell/ResourceIds.h"
#include "textcase/TextCase.h"

namespace {

// Fixed when this file is compiled: "Feb 10 2003" and "15:41:27".
const char buildDate[] = __DATE__;
const char buildTime[] = __TIME__;

}  // namespace

GSErr ACAPI_CALL MenuCommandHandler(const API_MenuParams* params)
{
    db02Manager.DebugPrint("zarik accessories Add-On, built on %s, at %s\n", buildDate, buildTime);
    // The banner is already written here, so a null record or another menu's pick is logged too,
    // then passed over without an error.
    if (params == nullptr || params->menuResID != MenuStringsID)
        return NoError;

    switch (params->itemIndex) {
    case MenuItem_ToUppercase:
        ChangeLabelCase(true);
        break;
    case MenuItem_ToLowercase:
        ChangeLabelCase(false);
        break;
    case MenuItem_Align:
        OpenAlignPalette();
        break;
    case MenuItem_About:
        ShowAboutBox();
        break;
    default:  // the separator, or no item of this menu
        break;
    }
    return NoError;
}
