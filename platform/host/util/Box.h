// A box in plan coordinates: the bounds of an element, as the host keeps them
// and as every report writes them.
#ifndef ZARIK_HOST_BOX_H
#define ZARIK_HOST_BOX_H

#include <cmath>

namespace host {

struct Box {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The box moved by (dx, dy).
inline Box Moved(const Box& box, double dx, double dy)
{
    return {box.xMin + dx, box.yMin + dy, box.xMax + dx, box.yMax + dy};
}

// True when all four values are numbers and none is infinite: the only boxes
// the plan holds.
inline bool IsFinite(const Box& box)
{
    return std::isfinite(box.xMin) && std::isfinite(box.yMin) && std::isfinite(box.xMax) && std::isfinite(box.yMax);
}

}  // namespace host

#endif
