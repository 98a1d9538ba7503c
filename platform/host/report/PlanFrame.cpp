#include "report/PlanFrame.h"

#include <charconv>

namespace host {

// By the standard library's own formatting on every target (and many times
// faster than printf).
std::string PictureNumber(double value)
{
    char text[400];  // the longest double in fixed notation has 309 digits before the point
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string number(text, written.ec == std::errc() ? (size_t)(written.ptr - text) : 0);
    if (number == "-0.00")
        return "0.00";
    return number;
}

}  // namespace host
