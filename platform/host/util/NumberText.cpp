#include "util/NumberText.h"

#include <charconv>
#include <cmath>

namespace host {

namespace {

// "nan", "inf", "-inf", or nothing for a finite number.
const char* NonFiniteText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    return nullptr;
}

// std::to_chars formats as printf's "%g" does but by the standard library's
// own exact algorithm, the same on every target.
std::string General(double value, int digits)
{
    char text[40];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, written.ec == std::errc() ? (size_t)(written.ptr - text) : 0);
}

}  // namespace

std::string NumberText(double value)
{
    if (const char* odd = NonFiniteText(value))
        return odd;
    std::string text;
    for (int digits = 15; digits <= 17; ++digits) {
        text = General(value, digits);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (back == value)
            break;
    }
    return text;
}

std::string NumberText(double value, int digits)
{
    if (const char* odd = NonFiniteText(value))
        return odd;
    return General(value, digits);
}

std::string PointText(const API_Coord3D& point)
{
    return "(" + NumberText(point.x) + ", " + NumberText(point.y) +
           (point.z != 0 ? ", " + NumberText(point.z) : std::string()) + ")";
}

std::string BoxText(const Box& box)
{
    return "[" + NumberText(box.xMin) + ", " + NumberText(box.yMin) + ", " + NumberText(box.xMax) + ", " +
           NumberText(box.yMax) + "]";
}

}  // namespace host
