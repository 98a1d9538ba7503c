// What the host knows of the add-on it is built to try, Zarik Accessories,
// beyond what every module tells it: the menu a pick by item number picks
// from, the roles of the Align palette's items (which item is anchor n,
// which one a direction), and the menu items the bench picks. It stands here
// alone, named as this add-on's: nowhere else does the host name one of the
// add-on's resources or item numbers.
#ifndef ZARIK_HOST_ADD_ON_PROFILE_H
#define ZARIK_HOST_ADD_ON_PROFILE_H

#include "HostTypes.h"

#include <string>
#include <vector>

namespace host {

// Items of a dialog a click may name by their role instead of their number.
struct DialogRoles {
    const char* title;    // the dialog's title
    Int32       resId;    // its layout
    Int16       anchors[9];  // anchor n is item anchors[n - 1]
    struct Direction {
        const char* name;   // "vertical"
        Int16       item;
    } directions[3];
};

struct AddOnProfile {
    const char*              name;
    Int16                    menuId;  // the menu of picks by item number
    std::vector<DialogRoles> dialogs;
    // The bench's picks from that menu; it clicks the palette's directions
    // by their roles.
    Int32                    uppercaseItem;
    Int32                    alignItem;
};

const AddOnProfile& ZarikAccessoriesProfile();

// The item of the direction named direction ("vertical") in the dialog titled
// dialog; 0 when the profile has none.
Int16 DirectionItem(const std::string& dialog, const std::string& direction);

}  // namespace host

#endif
