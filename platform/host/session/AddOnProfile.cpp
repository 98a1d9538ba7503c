/*
 * Holds the one constant profile, built on the first call and shared by reference afterwards, and
 * resolves a direction's name to its palette item by searching it.
 */
#include "session/AddOnProfile.h"

namespace host {

const AddOnProfile& ZarikAccessoriesProfile()
{
    static const AddOnProfile profile = {
        "Zarik Accessories",
        32500,
        {
            {"Align", 32520, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{"vertical", 10}, {"horizontal", 11}, {"tangential", 12}}},
        },
        1,  // To Uppercase
        3,  // Align...
    };
    return profile;
}

Int16 DirectionItem(const std::string& dialog, const std::string& direction)
{
    // Both names must match exactly, case included: "Align" with "horizontal" gives 11, "align"
    // gives 0.
    for (const DialogRoles& roles : ZarikAccessoriesProfile().dialogs)
        if (dialog == roles.title)
            for (const DialogRoles::Direction& each : roles.directions)
                if (direction == each.name)
                    return each.item;
    return 0;
}

}  // namespace host
