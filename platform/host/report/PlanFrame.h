// Where plan coordinates land in a picture of the plan, and how its numbers
// are written: shared by the plan's picture (PlanPicture.h) and the drawing
// of elements' geometry in it (ShapeSvg.h).
#ifndef ZARIK_HOST_PLAN_FRAME_H
#define ZARIK_HOST_PLAN_FRAME_H

#include <string>

namespace host {

// The plan's extent scaled into 800 x 600 with a margin, plan y upwards,
// picture y downwards; plan (x, y) is at
// (margin + (x - xMin) * scale, height - margin - (y - yMin) * scale).
struct PlanFrame {
    static constexpr double titleRow = 20;

    double xMin = 0, yMin = 0, scale = 1, margin = 40, width = 0, height = 0;

    double X(double x) const { return margin + (x - xMin) * scale; }
    double Y(double y) const { return height - (margin + (y - yMin) * scale); }
};

// Two decimals, rounded exactly as printf's "%.2f" rounds; "0.00" for a
// value that rounds to zero from below.
std::string PictureNumber(double value);

}  // namespace host

#endif
