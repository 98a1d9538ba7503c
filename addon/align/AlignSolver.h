// The arithmetic of the align command, apart from every host call: whether
// the line the user drew can be used for a direction, and for each element's
// bounding box where its anchor must go and the displacement that takes it
// there. Plan coordinates in the host's length unit, x to the right, y
// upwards; angles in degrees. Only x and y take part.
#ifndef ZARIK_ALIGN_SOLVER_H
#define ZARIK_ALIGN_SOLVER_H

#include "HostTypes.h"

// How elements move onto the line.
constexpr Int32 AlignVertical   = 1;  // along x only; lines near horizontal are refused
constexpr Int32 AlignHorizontal = 2;  // along y only; lines near vertical are refused
constexpr Int32 AlignTangential = 3;  // along the line's perpendicular; no line is refused

// Anchors 1 to 9 are the points of a box row by row from the top: 1 top left,
// 2 top centre, 3 top right, 4 middle left, ... 9 bottom right.
constexpr Int32 FirstAnchorNumber = 1;
constexpr Int32 LastAnchorNumber  = 9;

constexpr double PointTolerance    = 0.0001;             // smallest separation, per coordinate, of the two points
constexpr double ParallelTolerance = 5.0;                // half-width in degrees of each refused band of angles
constexpr double DegreesPerRadian  = 57.29577951308232;  // the 64-bit value nearest 180 / pi
constexpr double MidpointFactor    = -0.5;               // centre and middle offsets

struct AlignPoint {
    double x;
    double y;
};

// a*x + b*y + c = 0 through both points of the line, not normalised.
struct AlignLine {
    double a;
    double b;
    double c;
};

// An element's extent in the plan.
struct ElementBounds {
    double xMin;
    double yMin;
    double xMax;
    double yMax;
};

// The anchor point with its sign changed: the anchor is
// (-horizontalOffset, -verticalOffset).
struct AnchorOffset {
    double horizontalOffset;
    double verticalOffset;
    bool   inRange;  // false: the anchor number was not 1 to 9, and both offsets are 0
};

// True when the two points cannot define a line: closer than PointTolerance
// in x and in y.
bool PointsTooClose(AlignPoint first, AlignPoint second);

// The direction, -180 to 180 degrees, of the vector from second to first.
double LineAngle(AlignPoint first, AlignPoint second);

// True when a line at angle degrees is refused for alignDirection: within
// ParallelTolerance of horizontal (vertical alignment) or of vertical
// (horizontal alignment), the band's edges excluded.
bool TooCloseToParallel(Int32 alignDirection, double angle);

AlignLine MakeAlignLine(AlignPoint first, AlignPoint second);

AnchorOffset AnchorOffsets(Int32 anchorNumber, const ElementBounds& bounds);

// Where the anchor at anchor goes on line, moving as alignDirection says.
// The line must have passed PointsTooClose and, for vertical and horizontal
// alignment, TooCloseToParallel, so that no divisor is zero.
AlignPoint TargetPoint(Int32 alignDirection, const AlignLine& line, AlignPoint anchor);

// The displacement from the anchor to target; its z is 0.
AlignPoint DragVector(AlignPoint target, const AnchorOffset& offset);

// True when bounds moved by displacement is still made of finite numbers: a
// finite displacement can still take a box edge past the largest double.
bool MovedBoundsFinite(const ElementBounds& bounds, AlignPoint displacement);

#endif
