#include "entries/EntryCall.h"

#include "NumberText.h"
#include "Text.h"

namespace host {
namespace entries {

std::string CodeText(Int32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(((UInt32)code >> shift) & 0xFF);
    const std::string quoted = Quoted(text);
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

std::string FullPointText(const API_Coord3D& point)
{
    return "(" + NumberText(point.x, 17) + ", " + NumberText(point.y, 17) + ", " + NumberText(point.z, 17) + ")";
}

}  // namespace entries
}  // namespace host
