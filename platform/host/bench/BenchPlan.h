// The plans zarik-host bench works: n elements, half texts and half text
// labels of 20 to 60 characters, the same for every run of a size; the lines
// the user draws for each direction of align; and the whole scenario of such
// a plan, as a file for `zarik-host run`.
#ifndef ZARIK_HOST_BENCH_PLAN_H
#define ZARIK_HOST_BENCH_PLAN_H

#include "HostRecords.h"
#include "session/Plan.h"

#include <string>
#include <vector>

namespace host {

// The plan of size elements, ids "e1" on.
std::vector<Element> MakePlan(int size);

struct AlignCase {
    const char* name;        // "vertical"
    Int32       direction;   // 1, 2, 3: the palette's button of that name (AddOnProfile.h) is clicked
    API_Coord3D from, to;    // the line the user draws: vertical, horizontal, slanted
};
// The three directions, with the line drawn for each.
extern const AlignCase alignCases[3];

// A scenario of the plan of size elements, all selected: the case change,
// then an align of every element onto one vertical line, each followed by
// expectations of every element's text or box, the named changes and the
// host calls.
std::string ScenarioText(int size);

}  // namespace host

#endif
