// The add-on's menu: the handler the host calls for every pick from it.
#ifndef ZARIK_MENU_DISPATCH_H
#define ZARIK_MENU_DISPATCH_H

#include "HostTable.h"

// Menu items, numbered from 1 in menu order.
enum MenuItem : Int32 {
    MenuItem_ToUppercase = 1,
    MenuItem_ToLowercase = 2,
    MenuItem_Align       = 3,
    MenuItem_Separator   = 4,
    MenuItem_About       = 5,
};

// Writes the build banner, then runs the command of the picked item when the
// pick is from the add-on's menu. Always answers 0.
GSErr ACAPI_CALL MenuCommandHandler(const API_MenuParams* params);

#endif
