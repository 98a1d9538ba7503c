// Built with -ffloat-store (see addon/CMakeLists.txt): on 32-bit x86 the
// x87 unit keeps results in 80-bit registers, and every value named here
// must be the 64-bit number it is declared as, above all the angle that the
// bands are tested on.
#include "align/AlignSolver.h"

#include <math.h>

bool PointsTooClose(AlignPoint first, AlignPoint second)
{
    // Per coordinate, not on the distance: a separation of PointTolerance or
    // more in either coordinate is enough for a line.
    double dx = fabs(first.x - second.x);
    double dy = fabs(first.y - second.y);
    return dx < PointTolerance && dy < PointTolerance;
}

double LineAngle(AlignPoint first, AlignPoint second)
{
    double radians = atan2(first.y - second.y, first.x - second.x);
    double degrees = radians * DegreesPerRadian;
    return degrees;
}

bool TooCloseToParallel(Int32 alignDirection, double angle)
{
    // Each refused band has a partner 180 degrees away, so the order in which
    // the line was drawn does not matter.
    static const double horizontalCentres[] = {0.0, 180.0, -180.0};
    static const double verticalCentres[] = {90.0, 90.0, -90.0};

    const double* centres;
    if (alignDirection == AlignVertical)
        centres = horizontalCentres;
    else if (alignDirection == AlignHorizontal)
        centres = verticalCentres;
    else
        return false;

    for (int i = 0; i < 3; ++i) {
        if (centres[i] - ParallelTolerance < angle && angle < centres[i] + ParallelTolerance)
            return true;
    }
    return false;
}

AlignLine MakeAlignLine(AlignPoint first, AlignPoint second)
{
    AlignLine line;
    line.a = first.y - second.y;
    line.b = second.x - first.x;
    double firstProduct = first.x * second.y;
    double secondProduct = second.x * first.y;
    line.c = firstProduct - secondProduct;
    return line;
}

AnchorOffset AnchorOffsets(Int32 anchorNumber, const ElementBounds& bounds)
{
    AnchorOffset offset = {0.0, 0.0, false};
    if (anchorNumber < FirstAnchorNumber || anchorNumber > LastAnchorNumber)
        return offset;

    switch ((anchorNumber - 1) % 3) {
    case 0:
        offset.horizontalOffset = -bounds.xMin;
        break;
    case 1:
        offset.horizontalOffset = (bounds.xMin + bounds.xMax) * MidpointFactor;
        break;
    default:
        offset.horizontalOffset = -bounds.xMax;
        break;
    }
    switch ((anchorNumber - 1) / 3) {
    case 0:
        offset.verticalOffset = -bounds.yMax;
        break;
    case 1:
        offset.verticalOffset = (bounds.yMin + bounds.yMax) * MidpointFactor;
        break;
    default:
        offset.verticalOffset = -bounds.yMin;
        break;
    }
    offset.inRange = true;
    return offset;
}

AlignPoint TargetPoint(Int32 alignDirection, const AlignLine& line, AlignPoint anchor)
{
    const double a = line.a, b = line.b, c = line.c;
    const double X = anchor.x, Y = anchor.y;
    AlignPoint target = anchor;  // no move for a direction that is none of the three

    if (alignDirection == AlignVertical) {
        target.y = Y;
        target.x = -(b * Y + c) / a;
    } else if (alignDirection == AlignHorizontal) {
        target.x = X;
        target.y = -(a * X + c) / b;
    } else if (alignDirection == AlignTangential) {
        // The foot of the perpendicular from the anchor to the line.
        double D = a * Y - b * X;
        double W = 1.0 / (-a * a - b * b);
        target.x = W * (b * D + a * c);
        target.y = W * (b * c - a * D);
    }
    return target;
}

AlignPoint DragVector(AlignPoint target, const AnchorOffset& offset)
{
    AlignPoint displacement;
    displacement.x = target.x + offset.horizontalOffset;
    displacement.y = target.y + offset.verticalOffset;
    return displacement;
}

bool MovedBoundsFinite(const ElementBounds& bounds, AlignPoint displacement)
{
    // Each sum is stored as the 64-bit number the host will hold, so an
    // overflow is seen here as it will be there.
    double xMin = bounds.xMin + displacement.x;
    double xMax = bounds.xMax + displacement.x;
    double yMin = bounds.yMin + displacement.y;
    double yMax = bounds.yMax + displacement.y;
    return isfinite(xMin) && isfinite(xMax) && isfinite(yMin) && isfinite(yMax);
}
