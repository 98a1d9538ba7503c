/*
 * Turns a four-character code or a point into text, leaving escapes and digits to the shared
 * helpers.
 */
#include "entries/EntryCall.h"

#include "session/PlanJson.h"
#include "util/NumberText.h"
#include "util/Text.h"

namespace host {
namespace entries {

std::string CodeText(Int32 code)
{
    const std::string quoted = Quoted(FourCCText(code));
    // Drops the first and last characters of Quoted's result for single quotes.
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

std::string FullPointText(const API_Coord3D& point)
{
    return "(" + NumberText(point.x, 17) + ", " + NumberText(point.y, 17) + ", " + NumberText(point.z, 17) + ")";
}

}  // namespace entries
}  // namespace host
