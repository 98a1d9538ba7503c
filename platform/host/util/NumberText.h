// How the host writes numbers for people: in the summary, in problems and in
// failed expectations. One form on every target, whatever the C library's
// printf does with the odd values:
//   finite numbers   as printf's "%.15g", with 16 or 17 digits where 15 do not
//                    read back as the same number ("1", "2.5", "-0.1", "1e+300")
//   negative zero    "-0"
//   NaN              "nan", whatever its sign bit (glibc would write "-nan"
//                    for the NaN that x86 makes of inf - inf, MinGW "nan")
//   infinities       "inf" and "-inf"
// The result file, which is JSON and has no NaN or infinity, writes those
// three as the strings "nan", "inf" and "-inf".
#ifndef ZARIK_HOST_NUMBER_TEXT_H
#define ZARIK_HOST_NUMBER_TEXT_H

#include "HostRecords.h"
#include "util/Box.h"

#include <string>

namespace host {

// The shortest of 15, 16 or 17 significant digits that reads back exactly.
std::string NumberText(double value);
// Exactly `digits` significant digits, as "%.<digits>g" writes them.
std::string NumberText(double value, int digits);
// "(1, 2.5)"; with z when it is not 0.
std::string PointText(const API_Coord3D& point);
// "[xMin, yMin, xMax, yMax]".
std::string BoxText(const Box& box);

}  // namespace host

#endif
