// DG, the host's dialog manager, as an add-on sees it: one exported object,
// dgFt, a table of operations on dialogs made from the add-on's resources.
//
// A dialog is made from the resources of the resource module current when it
// is created: its layout ('GSDG', the dialog's resource id) and, when there is
// one, its tooltips ('GSDH', the same id). Icons and pictures of its items are
// read from that same module for as long as the dialog lives.
//
// The dialog's callback hears what happens to it: DG_MSG_INIT once, before the
// dialog shows; DG_MSG_CLICK (and the others) while it is open; DG_MSG_CLOSE
// once, whichever way it closes. Dialog ids are small positive numbers, never
// handed out twice in a process.
#ifndef ZARIK_DG_H
#define ZARIK_DG_H

#include "HostTypes.h"

#if defined(_WIN32)
#  if defined(DG_BUILDING)
#    define DG_API __declspec(dllexport)
#  else
#    define DG_API __declspec(dllimport)
#  endif
#else
#  define DG_API __attribute__((visibility("default")))
#endif

// message: one of DG_MSG_*; item: the item concerned (DG_CLOSEBOX for the
// close box, 0 for none); msgData: 0 unless a message says otherwise.
// The answer matters for a click on the close box only: DG_CLOSEBOX closes
// the dialog, anything else keeps it open.
typedef Int16 (ACAPI_CALL* DGDialCallBack)(Int16 message, Int16 dialogID, Int16 item,
                                           Int32 userData, Int32 msgData);

constexpr Int16 DG_MSG_NULL        = 0;
constexpr Int16 DG_MSG_INIT        = 1;   // the dialog is made and about to show
constexpr Int16 DG_MSG_ACTIVATE    = 2;   // the dialog became (msgData 1) or stopped being (0) the active one
constexpr Int16 DG_MSG_CLOSE       = 3;   // the dialog is closing; it is gone when the callback returns
constexpr Int16 DG_MSG_CLICK       = 4;   // the user clicked item
constexpr Int16 DG_MSG_CHANGE      = 5;   // item's value changed
constexpr Int16 DG_MSG_DOUBLECLICK = 6;   // the user double-clicked item

constexpr Int16 DG_NO_ITEM   = 0;
constexpr Int16 DG_CLOSEBOX  = -1;   // the close box of the title bar
constexpr Int16 DG_ALL_ITEMS = -2;   // EnableItem / DisableItem: every item of the dialog

// Item kinds of a dialog layout.
constexpr Int16 DG_ITEM_BUTTON      = 1;    // a push button with a text
constexpr Int16 DG_ITEM_ICONBUTTON  = 3;    // an icon button, usually a radio group member
constexpr Int16 DG_ITEM_PICTURE     = 16;   // a picture (an icon resource)

// ShowAlert's kind when the add-on has no preference.
constexpr Int32 DG_ALERT_DEFAULT = -1;

// CreateModelessDialog's flags when the add-on has no preference.
constexpr Int32 DG_MODELESS_DEFAULT = 1;

struct DGFunctions {
    // Shows an alert and answers the number (from 1) of the button the user
    // chose. title and detail may be null; button1 null means "Ok"; button2
    // and button3 null mean the alert has no such button.
    Int32 (ACAPI_CALL* ShowAlert)(Int32 kind, const char* title, const char* message, const char* detail,
                                  const char* button1, const char* button2, const char* button3);

    // Makes dialog dialogResId, runs it until it is closed and answers the
    // item whose click closed it (DG_CLOSEBOX for the close box, or when it
    // was closed otherwise); 0 when the dialog could not be made.
    Int32 (ACAPI_CALL* RunModalDialog)(Int32 dialogResId, DGDialCallBack callback, Int32 userData);
    // Closes a modal dialog: RunModalDialog returns once the callback that
    // asked for it has returned.
    void (ACAPI_CALL* CloseModalDialog)(Int16 dialogId);

    // Makes dialog dialogResId and leaves it open; answers its id, 0 when it
    // could not be made. flags: DG_MODELESS_DEFAULT.
    Int16 (ACAPI_CALL* CreateModelessDialog)(Int32 dialogResId, DGDialCallBack callback, Int32 userData,
                                             Int32 flags);
    void (ACAPI_CALL* CloseModelessDialog)(Int16 dialogId);

    // Nonzero in the low 16 bits while the dialog is open (not closed or closing).
    Int32 (ACAPI_CALL* IsDialogOpen)(Int16 dialogId);

    // item may be DG_ALL_ITEMS. Items are enabled when the dialog is made.
    void (ACAPI_CALL* EnableItem)(Int16 dialogId, Int16 item);
    void (ACAPI_CALL* DisableItem)(Int16 dialogId, Int16 item);

    // The icon resource id an icon button or picture shows (0 for other items).
    Int32 (ACAPI_CALL* GetItemIcon)(Int16 dialogId, Int16 item);
    void (ACAPI_CALL* SetItemIcon)(Int16 dialogId, Int16 item, Int32 iconId);

    // For a radio group member, value 1 selects it and releases the other
    // members of its group; 0 releases it.
    void (ACAPI_CALL* SetItemValue)(Int16 dialogId, Int16 item, Int32 value);
    // The item number of the selected member of radio group group, 0 if none.
    Int16 (ACAPI_CALL* GetRadioSelection)(Int16 dialogId, Int16 group);
    // An item's value: 1 for a selected radio group member, 0 when released.
    Int32 (ACAPI_CALL* GetItemValue)(Int16 dialogId, Int16 item);
};

extern "C" {
DG_API extern const DGFunctions dgFt;
}

#endif
