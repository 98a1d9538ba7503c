/*
 * Turns a double into JSON, a NaN or infinity into its NumberText string.
 */
#include "util/JsonValue.h"

#include "util/NumberText.h"

#include <cmath>

namespace host {

Json NumberJson(double value)
{
    if (!std::isfinite(value))
        return NumberText(value);
    return value;
}

}  // namespace host
