// The align geometry: whether a line can be used for a direction, and where
// an element's anchor goes on it.
#include "align/AlignSolver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The centre is (12, 23), so all nine anchors have whole coordinates and can be compared exactly.
const ElementBounds box1020 = {10, 20, 14, 26};  // xMin, yMin, xMax, yMax

}  // namespace

TEST(AlignSolver, LineAnchorTargetAndDisplacement)
{
    const AlignLine line = MakeAlignLine({1, 3}, {4, 9});  // y = 2x + 1
    // The line is a*x + b*y + c = 0: at (1, 3) that is -6 + 9 - 3 = 0. Any multiple of the three
    // numbers describes the same line, so these exact checks also fix the scale and the sign.
    EXPECT_EQ(line.a, -6.0);
    EXPECT_EQ(line.b, 3.0);
    EXPECT_EQ(line.c, -3.0);

    struct Case {
        AlignPoint    first, second;
        Int32         direction;
        Int32         anchorNumber;
        ElementBounds bounds;
        bool          inRange;
        AlignPoint    anchor, target, displacement;
    };
    // A vertical case keeps the anchor's y and solves for x: at y = 23 the line y = 2x + 1 has x =
    // 11, a move of 1 from x = 10. A horizontal case keeps x: at x = 14 the line has y = 29. A
    // tangential case takes the foot of the perpendicular: from (12, 23) the move (-0.8, 0.4) is
    // at right angles to the line's direction (1, 2), since -0.8 + 0.8 = 0.
    const Case cases[] = {
        {{1, 3}, {4, 9}, AlignVertical, 4, box1020, true, {10, 23}, {11, 23}, {1, 0}},
        {{1, 3}, {4, 9}, AlignHorizontal, 6, box1020, true, {14, 23}, {14, 29}, {0, 6}},
        {{1, 3}, {4, 9}, AlignTangential, 5, box1020, true, {12, 23}, {11.2, 23.4}, {-0.8, 0.4}},
        {{0, 0}, {2, 2}, AlignTangential, 1, {2, 3, 4, 5}, true, {2, 5}, {3.5, 3.5}, {1.5, -1.5}},
        // Out of range: the anchor is the plan origin.
        {{1, 3}, {4, 9}, AlignHorizontal, 0, box1020, false, {0, 0}, {0, 1}, {0, 1}},
        {{1, 3}, {4, 9}, AlignHorizontal, 10, box1020, false, {0, 0}, {0, 1}, {0, 1}},
        {{1, 3}, {4, 9}, AlignVertical, -3, box1020, false, {0, 0}, {-0.5, 0}, {-0.5, 0}},
        // Fractions that do not add up exactly in binary.
        {{0.1, 0.3}, {0.7, 9.1}, AlignVertical, 5, {0.1, 0.2, 0.7, 0.9}, true,
         {0.4, 0.55}, {0.1 + 0.25 * 0.6 / 8.8, 0.55}, {0.1 + 0.25 * 0.6 / 8.8 - 0.4, 0}},
        {{0.1, 0.3}, {9.7, 0.9}, AlignHorizontal, 8, {0.1, 0.2, 0.7, 0.9}, true,
         {0.4, 0.2}, {0.4, 0.3 + 0.3 * 0.6 / 9.6}, {0, 0.3 + 0.3 * 0.6 / 9.6 - 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", anchor " << c.anchorNumber
                                        << ", line from (" << c.first.x << ", " << c.first.y << ")");
        AnchorOffset offset = AnchorOffsets(c.anchorNumber, c.bounds);
        EXPECT_EQ(offset.inRange, c.inRange);
        // The offsets are the anchor's coordinates negated, so they are turned back before
        // comparing. An offset of 0 becomes -0 here, which still compares equal to 0.
        EXPECT_DOUBLE_EQ(-offset.horizontalOffset, c.anchor.x);
        EXPECT_DOUBLE_EQ(-offset.verticalOffset, c.anchor.y);

        AlignPoint anchor = {-offset.horizontalOffset, -offset.verticalOffset};
        AlignPoint target = TargetPoint(c.direction, MakeAlignLine(c.first, c.second), anchor);
        // The target comes out of divisions by the line's coefficients, so a small absolute
        // tolerance replaces exact equality.
        EXPECT_NEAR(target.x, c.target.x, 1e-12);
        EXPECT_NEAR(target.y, c.target.y, 1e-12);

        // Because the offset is the negated anchor, target plus offset is the move: 11 + (-10) = 1
        // in the first case.
        AlignPoint d = DragVector(target, offset);
        EXPECT_NEAR(d.x, c.displacement.x, 1e-12);
        EXPECT_NEAR(d.y, c.displacement.y, 1e-12);
        // Vertical alignment moves along x only, horizontal along y only:
        // exactly, and never as -0 (which the trace would print "-0.000000").
        if (c.direction == AlignVertical) {
            EXPECT_EQ(d.y, 0.0);
            // -0.0 == 0.0 is true, so the comparison above cannot tell the two apart; only the
            // sign bit can.
            EXPECT_FALSE(std::signbit(d.y));
        }
        if (c.direction == AlignHorizontal) {
            EXPECT_EQ(d.x, 0.0);
            EXPECT_FALSE(std::signbit(d.x));
        }
    }
}

TEST(AlignSolver, AnchorNumbersRunRowByRowFromTheTop)
{
    // Anchor n of the box (10, 20)-(14, 26): columns xMin, centre, xMax;
    // rows yMax (top), middle, yMin.
    const AlignPoint expected[9] = {{10, 26}, {12, 26}, {14, 26}, {10, 23}, {12, 23},
                                    {14, 23}, {10, 20}, {12, 20}, {14, 20}};
    // The column is (n - 1) % 3 and the row (n - 1) / 3: n = 6 gives column 2 and row 1, the point
    // (14, 23).
    for (Int32 n = 1; n <= 9; ++n) {
        AnchorOffset offset = AnchorOffsets(n, box1020);
        EXPECT_TRUE(offset.inRange) << n;
        EXPECT_EQ(offset.horizontalOffset, -expected[n - 1].x) << n;
        EXPECT_EQ(offset.verticalOffset, -expected[n - 1].y) << n;
    }
}

TEST(AlignSolver, LineAngleAndWhichDirectionsRefuseIt)
{
    struct Case {
        AlignPoint first, second;
        double     angle;
        bool       refusedVertical, refusedHorizontal;
    };
    // The angle is that of the vector from the second point to the first, in degrees: (1, 3) - (4,
    // 9) = (-3, -6) lies in the third quadrant, hence -116.565. Swapping the points turns it by
    // 180 degrees, so the refusals have to hold for both ends of the range. A vertical alignment
    // refuses a nearly horizontal line because such a line meets the anchor's height very far away
    // or not at all.
    const Case cases[] = {
        {{1, 3}, {4, 9}, -116.56505117707799, false, false},
        {{0, 0}, {10, 0}, 180.0, true, false},
        {{0, 0}, {0, 10}, -90.0, false, true},
        {{0, 0}, {10, 1}, -174.28940686250036, false, false},   // 5.7 degrees off horizontal
        {{0, 0}, {-10, 0.8}, -4.573921259900861, true, false},
        {{0, 10}, {0, 0}, 90.0, false, true},                    // drawn the other way
    };
    for (const Case& c : cases) {
        double angle = LineAngle(c.first, c.second);
        EXPECT_DOUBLE_EQ(angle, c.angle);
        EXPECT_EQ(TooCloseToParallel(AlignVertical, angle), c.refusedVertical) << c.angle;
        EXPECT_EQ(TooCloseToParallel(AlignHorizontal, angle), c.refusedHorizontal) << c.angle;
        // The foot of a perpendicular exists on a line of any slope, so the tangential direction
        // has nothing to refuse.
        EXPECT_FALSE(TooCloseToParallel(AlignTangential, angle)) << c.angle;
    }
}

TEST(AlignSolver, RefusedBandsExcludeTheirEdges)
{
    struct Case {
        Int32  direction;
        double angle;
        bool   refused;
    };
    // The bands are open: 5 degrees from the parallel is accepted and 4.999 is refused, around 0
    // and 180 for vertical and around 90 and -90 for horizontal. The last two rows pass bare
    // direction numbers, which are not refused even at 0 and 90.
    const Case cases[] = {
        {AlignVertical, 5, false},      {AlignVertical, -5, false},       {AlignVertical, 175, false},
        {AlignVertical, -175, false},   {AlignVertical, 4.999, true},     {AlignVertical, -179.5, true},
        {AlignVertical, 90, false},     {AlignHorizontal, 85, false},     {AlignHorizontal, 95, false},
        {AlignHorizontal, -85, false},  {AlignHorizontal, -95, false},    {AlignHorizontal, 94.999, true},
        {AlignHorizontal, -90, true},   {AlignHorizontal, 0, false},      {AlignTangential, 0, false},
        {0, 0, false},                  {4, 90, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TooCloseToParallel(c.direction, c.angle), c.refused) << c.direction << " at " << c.angle;
}

TEST(AlignSolver, PointsAreTooCloseOnlyWhenCloseInBothCoordinates)
{
    struct Case {
        AlignPoint first, second;
        bool       tooClose;
    };
    // Each coordinate difference is compared on its own with 0.0001, and a difference of exactly
    // that size already counts as far enough. The row with -0.0001 fails if the sign of the
    // difference is not dropped first.
    const Case cases[] = {
        {{0, 0}, {0.00009, 0.00009}, true},   // about 0.000127 apart, all the same
        {{0, 0}, {0.0001, 0}, false},
        {{0, 0}, {0, -0.0001}, false},
        {{3, 4}, {3, 4}, true},
        {{5, 5}, {5.00005, 4.99995}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointsTooClose(c.first, c.second), c.tooClose)
            << "(" << c.first.x << ", " << c.first.y << ") (" << c.second.x << ", " << c.second.y << ")";
}
