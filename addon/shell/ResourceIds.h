// Resource numbers the module's code names (the resources themselves are in
// resources/zarik.rc).
#ifndef ZARIK_RESOURCE_IDS_H
#define ZARIK_RESOURCE_IDS_H

#include "HostTypes.h"

constexpr Int16 AddOnInfoStringsID  = 32000;  // 1 name, 2 description
constexpr Int16 MenuStringsID       = 32500;  // menu title, then the five items
constexpr Int16 MenuPromptStringsID = 32520;  // second string list of the menu

constexpr Int16 AddOnNameString        = 1;
constexpr Int16 AddOnDescriptionString = 2;

#endif
