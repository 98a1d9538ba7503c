#include "about/AboutBox.h"

#include "WebSiteAddress.h"
#include "shell/Lifecycle.h"
#include "shell/ModuleState.h"

namespace {

constexpr Int32 AboutBoxResID = 32521;

// Items of the About box's layout.
constexpr Int16 AboutPictureItem = 1;  // the whole picture: a click closes the box
constexpr Int16 WebAddressItem   = 2;  // the address printed in it: a click opens the web site

}  // namespace

const char webSiteAddress[] = ZARIK_WEB_SITE_ADDRESS;

void ShowAboutBox(void)
{
    GSResModule previous = UseOwnResModule();
    dgFt.RunModalDialog(AboutBoxResID, About_CB, 0);
    RestoreResModule(previous);
}

Int16 ACAPI_CALL About_CB(Int16 message, Int16 dialogID, Int16 item, Int32 /*userData*/, Int32 /*msgData*/)
{
    db02Manager.DebugPrint("About_CB called (message is %d, DG_MSG_CLICK is %d, item is %d, DG_CLOSEBOX is %d\n",
                           (Int32)message, (Int32)DG_MSG_CLICK, (Int32)item, (Int32)DG_CLOSEBOX);
    if (message != DG_MSG_CLICK)
        return 0;

    switch (item) {
    case AboutPictureItem:
        db02Manager.DebugPrint("try and close window (1)\n");
        dgFt.CloseModalDialog(dialogID);
        return 0;
    case WebAddressItem:
        // The shell opens the address in the user's browser; the box stays.
        ShellExecuteA(NULL, "open", webSiteAddress, NULL, NULL, SW_SHOWNORMAL);
        return 0;
    default:
        // The hidden "Cancel" button and the close box: the dialog manager
        // closes the box on this answer.
        db02Manager.DebugPrint("try and close window (default)");
        return DG_CLOSEBOX;
    }
}
