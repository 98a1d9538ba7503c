// How large a plan the out folder's two pictures of it (plan-before.svg,
// plan-after.svg) are drawn for. A picture of more elements cannot be read:
// in its 800 x 600 each element is a dot at most, and writing it costs more
// than the rest of the run. Beyond this size the pictures are drawn only
// when the run is asked for them (run --pictures), and the summary says so.
// The one place this rule is kept; the steps' own pictures ({"picture": ...})
// are always drawn.
#ifndef ZARIK_HOST_PICTURE_SIZE_H
#define ZARIK_HOST_PICTURE_SIZE_H

#include <cstddef>
#include <string>

namespace host {

// The most elements a plan picture is drawn for unasked.
constexpr size_t ReadablePlanElements = 10000;

// Whether the plan pictures of a plan of elements are drawn.
bool DrawsPlanPictures(size_t elements, bool asked);

// The summary's line for pictures not drawn.
std::string PlanPicturesLeftOut(size_t elements);

}  // namespace host

#endif
