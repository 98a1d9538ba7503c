/*
 * Turns the elements of a drawing's plan into paths and texts in a PlanGeometry. GeometryOf hands
 * the elements in order to one Shapes object, whose Entity chooses by entity type what to draw and
 * calls itself again through inserts, dimensions and their blocks. An Affine travels down these
 * calls and carries a block's coordinates to the drawing's, so shapes are computed locally and
 * their points mapped last. Values that cannot be read and work past a budget are thrown as
 * exceptions, which end at the element being drawn: it loses its shapes and the next one goes on.
 * Budgets count work as well as points, since nested inserts can multiply a small drawing.
 */
#include "scenario/dxf/DxfShapes.h"

#include "HostRecords.h"
#include "scenario/dxf/DxfCurves.h"
#include "scenario/dxf/DxfGeometry.h"
#include "scenario/dxf/DxfHatch.h"

#include <algorithm>
#include <cmath>

namespace host::dxf {

namespace {

// A part of the geometry that cannot be drawn: a value that is no number,
// or a point no double holds.
struct Unreadable {};
// An element whose geometry passes its budget.
struct TooMuch {};

// One object serves a whole plan: planSpent adds up across its elements, while spent starts again
// for each. Between elements no block may be left marked in open, or later inserts of it would
// draw nothing.
class Shapes {
public:
    // The drawing, the coding and the table are held by reference and must outlive the object. The
    // flags in open follow the order of drawing.blocks, so that list must not change meanwhile.
    Shapes(const Drawing& drawing, const TextCoding& coding, PlanGeometry& out)
        : drawing(drawing), coding(coding), out(out), open(drawing.blocks.size(), false)
    {
    }

    // The element of entity, with its text from textEntity (a leader's
    // annotation); each drawn once as the element's own text.
    void Element(const host::Element& element, const ElementSource& source)
    {
        // Comes before the early return, so that an element without shapes still has its entry and
        // the table stays in step with the elements' order.
        out.BeginElement(element.box);
        // An element of no type is one the host cannot place or does not
        // know: drawn as its box.
        if (!IsFinite(element.box) || element.typeID == API_ZombieElemID)
            return;
        // Covers the entity and its annotation together; planSpent is left to run on.
        spent = 0;
        try {
            // The last argument says whether a text met here is the element's own. A TEXT is its
            // own text entity and gets true; a LEADER with an annotation gets false, and the
            // annotation is then drawn by the second call with true.
            Entity(source.entity, Affine(), 0, source.textEntity == source.entity);
            if (source.textEntity != NoEntity && source.textEntity != source.entity)
                Entity(source.textEntity, Affine(), 0, true);
        } catch (const Unreadable&) {
            // An element is drawn whole or not at all: paths finished before the throw must go
            // too, as must a path begun and not ended.
            out.ClearElement();
        } catch (const TooMuch&) {
            // Once the plan's budget is passed, planSpent stays above it, so later elements that
            // get as far as Entity end here at their first Spend.
            out.ClearElement();
        } catch (const DxfError&) {
            // HatchBoundaries reports a malformed number this way rather than as Unreadable.
            out.ClearElement();
        }
    }

private:
    // ---- reading an entity's groups, trusting none of them ----

    double Number(size_t g) const
    {
        const std::optional<double> number = RealValue(drawing.Value(g));
        if (!number)
            throw Unreadable();
        return *number;
    }
    int Whole(size_t g) const
    {
        const std::optional<int> number = WholeValue(drawing.Value(g));
        if (!number)
            throw Unreadable();
        return *number;
    }
    // The first group of code before an embedded object (101), as a number.
    double First(const dxf::Entity& entity, int code, double otherwise) const
    {
        // Starts after the entity's 0 group. A missing code gives the default, but one that is
        // there and malformed throws, so a damaged value is not drawn as if it were the default.
        for (size_t g = entity.firstGroup + 1; g < entity.endGroup && drawing.Code(g) != 101; ++g)
            if (drawing.Code(g) == code)
                return Number(g);
        return otherwise;
    }
    int FirstWhole(const dxf::Entity& entity, int code, int otherwise) const
    {
        for (size_t g = entity.firstGroup + 1; g < entity.endGroup && drawing.Code(g) != 101; ++g)
            if (drawing.Code(g) == code)
                return Whole(g);
        return otherwise;
    }
    // An object coordinate system whose normal points down (230 is -1, a
    // mirrored drawing's arcs and polylines) has its x axis reversed.
    Affine Ocs(const dxf::Entity& entity, const Affine& m) const
    {
        // The flip is applied first and m after it: with 230 at -1, the point (3, 2) becomes (-3,
        // 2) and is then placed by m. Just the sign of 230 is looked at.
        return First(entity, 230, 1) < 0 ? m.Of(Affine::Scale(-1, 1)) : m;
    }

    // ---- the geometry table, within budget ----

    void Spend()
    {
        // The element's count is tested first, so the step that passes it is not added to the
        // plan's.
        if (++spent > ElementPointBudget || ++planSpent > PlanWorkBudget)
            throw TooMuch();
    }
    void Point(const Affine& m, double x, double y)
    {
        // The work is spent before the point is stored. The range is tested after mapping, because
        // a block's scale can push a modest local coordinate out of it.
        Spend();
        if (out.PointCount() >= PlanPointBudget)
            throw TooMuch();
        const double px = m.X(x, y), py = m.Y(x, y);
        if (!Holds(px) || !Holds(py))
            throw Unreadable();
        out.AddPoint(px, py);
    }
    void ArcPath(const Affine& m, double cx, double cy, double rx, double ry, double a0, double sweep, double axis,
                 GeometryPath::Kind kind)
    {
        // The arc is cut into points before m is applied, so an insert with unequal scales turns a
        // circle into the right ellipse without a case of its own.
        out.BeginPath();
        for (const Vertex& v : ArcLocal(cx, cy, rx, ry, a0, sweep, axis))
            Point(m, v.x, v.y);
        out.EndPath(kind);
    }
    // The points after (x0, y0) to (x1, y1) along a bulge (the tangent of a
    // quarter of the arc's angle, positive counter-clockwise), the end too.
    void BulgePoints(const Affine& m, double x0, double y0, double x1, double y1, double bulge)
    {
        // A straight segment needs its own way out: the centre below is found by dividing by the
        // bulge, and two equal ends fix no circle.
        if (std::fabs(bulge) < 1e-9 || (x0 == x1 && y0 == y1)) {
            Point(m, x1, y1);
            return;
        }
        // The centre lies off the chord's middle, at k times the chord turned a quarter left. From
        // (0, 0) to (2, 0) with bulge 0.4142 (a quarter circle), k is 0.5, the centre (1, 1) and
        // the radius 1.414; the arc starts at -135 degrees and sweeps 90, ending at (2, 0). With
        // bulge 1, k is 0 and the centre is the chord's middle. A negative bulge changes the sign
        // of both k and the sweep.
        const double vx = x1 - x0, vy = y1 - y0, k = (1 - bulge * bulge) / (4 * bulge);
        const double cx = x0 + vx / 2 - vy * k, cy = y0 + vy / 2 + vx * k;
        const double r = std::hypot(x0 - cx, y0 - cy);
        const std::vector<Vertex> arc = ArcLocal(cx, cy, r, r, std::atan2(y0 - cy, x0 - cx), 4 * std::atan(bulge), 0);
        // Skips the arc's first point, which the caller has already added as the end of the
        // segment before.
        for (size_t i = 1; i < arc.size(); ++i)
            Point(m, arc[i].x, arc[i].y);
    }
    // Vertices with their bulges as one path.
    void VertexPath(const Affine& m, const std::vector<Vertex>& vertices, bool closed, GeometryPath::Kind kind)
    {
        // A bulge belongs to the segment that begins at its vertex, so the last vertex's bulge is
        // used just for the closing segment. That segment adds the first vertex again as its end.
        // No vertices make no path, and a single one makes a path of one point.
        if (vertices.empty())
            return;
        out.BeginPath();
        Point(m, vertices[0].x, vertices[0].y);
        for (size_t i = 0; i + 1 < vertices.size(); ++i)
            BulgePoints(m, vertices[i].x, vertices[i].y, vertices[i + 1].x, vertices[i + 1].y, vertices[i].bulge);
        if (closed && vertices.size() >= 2)
            BulgePoints(m, vertices.back().x, vertices.back().y, vertices[0].x, vertices[0].y, vertices.back().bulge);
        out.EndPath(kind);
    }

    // A B-spline (or a NURBS, with weights) as a fine polyline; without a
    // knot vector that fits its control points, a curve through its fit
    // points, or its control polygon.
    void Spline(const Affine& m, int degree, const std::vector<double>& knots, const std::vector<Vertex>& control,
                const std::vector<double>& weights, const std::vector<Vertex>& fit, GeometryPath::Kind kind)
    {
        // Knots that fit the control points win over the fit points, and two fit points are the
        // least a curve is laid through. With neither, the control points themselves are joined.
        const std::vector<Vertex> points = SplineFits(degree, knots, control.size())
                                               ? SplineLocal(degree, knots, control, weights)
                                               : fit.size() >= 2 ? Through(fit) : control;
        if (points.empty() && !control.empty())
            throw Unreadable();  // a weight that makes a point none
        out.BeginPath();
        for (const Vertex& v : points)
            Point(m, v.x, v.y);
        out.EndPath(kind);
    }
    // ---- texts ----

    GeometryText TextOf(const TextPlacement& p) const
    {
        // A height or width factor of zero or less is replaced here (2.5 and 1), before the scales
        // of the place multiply it.
        GeometryText text;
        text.height = p.height > 0 ? p.height : 2.5;
        text.rotation = p.rotation;
        text.widthFactor = p.widthFactor > 0 ? p.widthFactor : 1;
        text.x = p.x, text.y = p.y;
        if (p.multiline) {
            const int attachment = p.attachment >= 1 && p.attachment <= 9 ? p.attachment : 1;
            // Attachments run 1 to 9 by rows from the top left. 5 gives column 1 and row 1, so
            // centred with vAlign 2 (middle); 9 gives column 2 and row 2, so right with vAlign 1
            // (bottom). Top is 3, as in a TEXT's vertical justification.
            const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
            text.hAlign = (uint8_t)column;
            text.vAlign = row == 0 ? 3 : row == 1 ? 2 : 1;
            text.lineAdvance = text.height * MTextLineSpacing * p.lineSpacing;
            text.wrapWidth = p.width > 0 ? p.width : 0;
        } else if (p.hJustify == 3 || p.hJustify == 5) {
            // Aligned and fit texts run from the insertion point to the alignment
            // point: aligned ones by their height, fit ones by their width.
            text.rotation = std::atan2(p.alignY - p.y, p.alignX - p.x) / Degree;
            // The two points replace the entity's own rotation, and wrapWidth holds their
            // distance: from (0, 0) to (3, 4) the text runs 5 long at about 53 degrees.
            text.wrapWidth = std::hypot(p.alignX - p.x, p.alignY - p.y);
            text.fit = p.hJustify == 3 ? 1 : 2;
        } else if (p.hJustify != 0 || p.vJustify != 0) {
            // With another justification the alignment point places the text, not the insertion
            // point. Horizontal 4 (middle) means centred both ways, whatever the vertical value;
            // values out of range are clamped to the nearest that exists.
            text.x = p.alignX, text.y = p.alignY;
            text.hAlign = (uint8_t)(p.hJustify == 4 ? 1 : std::clamp(p.hJustify, 0, 2));
            text.vAlign = (uint8_t)(p.hJustify == 4 ? 2 : std::clamp(p.vJustify, 0, 3));
        }
        return text;
    }
    void Text(GeometryText text, const Affine& m, bool own, size_t index)
    {
        // ux and uy are the lengths that m gives to a unit step along x and along y. Heights grow
        // by uy and widths by ux, so the width factor takes their quotient: scaled 2 by 3, a text
        // of height 1 and factor 1 becomes 3 high with factor 2/3, and its letters come out 2
        // times as wide.
        Spend();
        const double ux = std::hypot(m.a, m.c), uy = std::hypot(m.b, m.d);
        const double x = m.X(text.x, text.y), y = m.Y(text.x, text.y);
        text.x = x, text.y = y;
        // Adds the direction in which m sends the x axis: under a quarter turn, a text at 30
        // degrees stands at 120.
        text.rotation += std::atan2(m.c, m.a) / Degree;
        text.height *= uy;
        text.lineAdvance *= uy;
        text.wrapWidth *= ux;
        text.widthFactor *= uy > 0 ? ux / uy : 1;
        // A text as wide or as high as no picture can draw is none.
        if (!Holds(x) || !Holds(y) || !Holds(text.rotation) || !Holds(text.height * text.widthFactor * 1e6) ||
            !Holds(text.lineAdvance * 1e6) || !Holds(text.wrapWidth) ||
            std::fabs(text.widthFactor) < 1e-6)
            throw Unreadable();
        // For the element's own text just the placement is stored, the string being the element's
        // already. Other texts, such as those inside blocks, are decoded here and stored with
        // their string, unless it is empty.
        if (own) {
            out.AddOwnText(text);
            return;
        }
        const std::string shown = EntityText(drawing, index, coding).host;
        if (!shown.empty())
            out.AddText(text, shown);
    }

    // ---- the entities ----

    std::vector<Vertex> Points(const dxf::Entity& entity, int xCode) const
    {
        // A point counts when its y group (xCode + 10) directly follows its x; an x without one is
        // passed over. The loop stops one group early so that g + 1 stays within the entity.
        std::vector<Vertex> points;
        for (size_t g = entity.firstGroup + 1; g + 1 < entity.endGroup && drawing.Code(g) != 101; ++g)
            if (drawing.Code(g) == xCode && drawing.Code(g + 1) == xCode + 10)
                points.push_back({Number(g), Number(g + 1), 0});
        return points;
    }
    Vertex PointOf(const dxf::Entity& entity, int xCode) const
    {
        return {First(entity, xCode, 0), First(entity, xCode + 10, 0), 0};
    }

    // Draws one entity under m; depth is the number of blocks around it. Spending before the type
    // is looked at makes entities without points count too, which bounds the recursion through
    // inserts. A type with no branch here draws nothing.
    void Entity(size_t index, const Affine& m, int depth, bool own)
    {
        Spend();
        const dxf::Entity& entity = drawing.entities[index];
        const std::string_view type = drawing.Type(entity);
        if (type == "LINE") {
            out.BeginPath();
            Point(m, First(entity, 10, 0), First(entity, 20, 0));
            Point(m, First(entity, 11, 0), First(entity, 21, 0));
            out.EndPath(GeometryPath::Open);
        } else if (type == "LWPOLYLINE") {
            // A 42 sets the bulge of the vertex read last, so the order of the groups matters; one
            // before the first vertex is ignored.
            std::vector<Vertex> vertices;
            for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
                const int code = drawing.Code(g);
                if (code == 10 && g + 1 < entity.endGroup && drawing.Code(g + 1) == 20)
                    vertices.push_back({Number(g), Number(g + 1), 0});
                else if (code == 42 && !vertices.empty())
                    vertices.back().bulge = Number(g);
            }
            const bool closed = (FirstWhole(entity, 70, 0) & 1) != 0;
            VertexPath(Ocs(entity, m), vertices, closed, closed ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "POLYLINE") {
            const int flags = FirstWhole(entity, 70, 0);
            if ((flags & (16 | 64)) != 0)
                return;  // meshes and polyface meshes: no outline of their own
            std::vector<Vertex> vertices;
            // Vertices are entities of their own here. Each one read is spent as well as drawn, so
            // a huge polyline reaches the budget while it is being gathered.
            for (size_t owned : OwnedEntities(drawing, index)) {
                const dxf::Entity& vertex = drawing.entities[owned];
                if (drawing.Type(vertex) != "VERTEX" || (FirstWhole(vertex, 70, 0) & 16) != 0)
                    continue;  // a spline's frame
                Spend();
                vertices.push_back({First(vertex, 10, 0), First(vertex, 20, 0), First(vertex, 42, 0)});
            }
            const bool closed = (flags & 1) != 0;
            // Bit 8 marks a 3D polyline, whose points are in world coordinates, so its normal must
            // not flip them.
            VertexPath((flags & 8) != 0 ? m : Ocs(entity, m), vertices, closed,
                       closed ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "CIRCLE" || type == "ARC") {
            const double r = First(entity, 40, 0);
            double a0 = 0, sweep = 2 * Pi;
            if (type == "ARC") {
                // Arcs run counter-clockwise from start to end, so a span of zero or less gets a
                // full turn added: 350 to 10 gives -340 and then 20. Equal angles, and 0 to 360,
                // come out as the whole circle.
                const double start = First(entity, 50, 0), end = First(entity, 51, 360);
                double span = std::fmod(end - start, 360.0);
                if (span <= 0)
                    span += 360;
                a0 = start * Degree, sweep = span * Degree;
            }
            ArcPath(Ocs(entity, m), First(entity, 10, 0), First(entity, 20, 0), r, r, a0, sweep, 0,
                    type == "CIRCLE" ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "ELLIPSE") {
            // 11 and 21 give the end of the major axis relative to the centre, and 40 the minor
            // axis as a share of it: (3, 4) with 0.5 has radii 5 and 2.5, turned by about 53
            // degrees. The centre and axis are world coordinates, hence m without Ocs.
            const double mx = First(entity, 11, 1), my = First(entity, 21, 0), ratio = First(entity, 40, 1);
            const double start = First(entity, 41, 0);
            // The small tolerance takes a full turn that rounding left just above zero for a whole
            // ellipse, not for an arc of no length.
            double span = std::fmod(First(entity, 42, 2 * Pi) - start, 2 * Pi);
            if (span <= 1e-12)
                span += 2 * Pi;
            const double major = std::hypot(mx, my);
            ArcPath(m, First(entity, 10, 0), First(entity, 20, 0), major, major * ratio, start, span,
                    std::atan2(my, mx), span >= 2 * Pi - 1e-9 ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "SPLINE") {
            std::vector<double> knots, weights;
            // Knots and weights are spent as they are read, since a spline can hold many that
            // never become points.
            for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
                if (drawing.Code(g) == 40)
                    knots.push_back(Number(g)), Spend();
                else if (drawing.Code(g) == 41)
                    weights.push_back(Number(g)), Spend();
            }
            const bool closed = (FirstWhole(entity, 70, 0) & 1) != 0;
            Spline(m, FirstWhole(entity, 71, 3), knots, Points(entity, 10), weights, Points(entity, 11),
                   closed ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
            const Vertex p0 = PointOf(entity, 10), p1 = PointOf(entity, 11), p2 = PointOf(entity, 12);
            // Without a fourth point the third is used twice, which makes a triangle of the same
            // four-point path.
            const bool four = drawing.FirstGroup(entity, 13).has_value();
            const Vertex p3 = four ? PointOf(entity, 13) : p2;
            const Affine place = type == "3DFACE" ? m : Ocs(entity, m);
            out.BeginPath();
            // A solid's third and fourth points are its corners across: drawn 1, 2, 4, 3.
            for (const Vertex& v : type == "3DFACE" ? std::vector<Vertex>{p0, p1, p2, p3}
                                                    : std::vector<Vertex>{p0, p1, p3, p2})
                Point(place, v.x, v.y);
            out.EndPath(type == "3DFACE" ? GeometryPath::Closed : GeometryPath::Solid);
        } else if (type == "HATCH") {
            // A hatch of 500 groups in a block placed 100 times costs 50,000 here. The sum is not
            // tested on this line but at the next Spend.
            spent += entity.endGroup - entity.firstGroup;  // its boundaries are read again at each place
            const Affine place = Ocs(entity, m);
            for (const std::vector<Vertex>& boundary : HatchBoundaries(drawing, entity))
                VertexPath(place, boundary, true, GeometryPath::Filled);
        } else if (type == "INSERT") {
            Insert(index, m, depth);
        } else if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") {
            // Its lines, arrows and text as the drawing's program drew them: its block.
            if (std::optional<std::string_view> name = drawing.First(entity, 2))
                Block(Trimmed(*name), m, depth);
        } else if (type == "LEADER") {
            VertexPath(m, Points(entity, 10), false, GeometryPath::Open);
        } else if (type == "MULTILEADER") {
            MultiLeader(index, m, own);
        } else if (IsText(type)) {
            // An MTEXT's insertion point is in world coordinates, while those of TEXT and ATTRIB
            // are in the object's, so only the latter go through Ocs.
            const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
            Text(TextOf(PlacementOf(type, ReadFields(span))), type == "MTEXT" ? m : Ocs(entity, m), own, index);
        }
    }

    // An insert: its block at each place of its grid; within a block, its
    // attributes too (at the top they are elements of their own).
    void Insert(size_t index, const Affine& m, int depth)
    {
        const dxf::Entity& entity = drawing.entities[index];
        const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
        const Fields fields = ReadFields(span);
        const dxf::Block* block = drawing.BlockNamed(fields.name);
        if (block != nullptr) {
            // Read from the right: the base point is taken off, then come the scale, the offset in
            // the grid, the rotation and the move to the insertion point. With base (1, 1), scale
            // 2, rotation 90 and insertion at (10, 0), the block's point (2, 1) lands on (10, 2).
            // The offset stands between scale and rotation, so the grid's spacing turns with the
            // insert but is not scaled: a column 5 further puts that point on (10, 7).
            const Affine place = Ocs(entity, m).Of(Affine::Move(fields.x, fields.y)).Of(Affine::Turn(fields.rotation));
            const Affine scale = Affine::Scale(fields.scaleX, fields.scaleY).Of(Affine::Move(-block->baseX, -block->baseY));
            // Counts of zero or less still place the block once.
            const int columns = std::max(fields.columns, 1), rows = std::max(fields.rows, 1);
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column) {
                    // Spent by place, so that a vast grid of a block that draws nothing still ends
                    // at the budget.
                    Spend();
                    const Affine copy =
                        place.Of(Affine::Move(column * fields.columnSpacing, row * fields.rowSpacing)).Of(scale);
                    BlockEntities(*block, copy, depth);
                }
        }
        // An attribute's coordinates are in the space of the insert, not of its block, so it is
        // drawn with m and without the base point, scale and rotation used above.
        if (depth > 0) {
            for (size_t owned : OwnedEntities(drawing, index))
                if (drawing.Type(drawing.entities[owned]) == "ATTRIB")
                    Entity(owned, m, depth, false);
        } else if (block != nullptr && (fields.columns > 1 || fields.rows > 1)) {
            // A MINSERT's attributes stand at every place of its grid: at the
            // first they are elements of their own, at the others the
            // insert's, moved as its grid moves them.
            const Affine place = Ocs(entity, Affine()).Of(Affine::Turn(fields.rotation));
            // These loops spend nothing for a place without attributes; the loop above has already
            // spent one for each place of the same grid.
            const int columns = std::max(fields.columns, 1), rows = std::max(fields.rows, 1);
            const std::vector<size_t> owned = OwnedEntities(drawing, index);
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column) {
                    if (row == 0 && column == 0)
                        continue;
                    // place has no insertion point in it, so it turns the grid's offset into a
                    // plain shift: with rotation 90 and a column spacing of 5, the second column
                    // moves the attributes by (0, 5).
                    const double gx = column * fields.columnSpacing, gy = row * fields.rowSpacing;
                    const Affine copy = m.Of(Affine::Move(place.X(gx, gy), place.Y(gx, gy)));
                    for (size_t attribute : owned)
                        if (drawing.Type(drawing.entities[attribute]) == "ATTRIB")
                            Entity(attribute, copy, depth, false);
                }
        }
    }

    void Block(std::string_view name, const Affine& m, int depth)
    {
        if (const dxf::Block* block = drawing.BlockNamed(name))
            BlockEntities(*block, m, depth);
    }

    // block must be an element of drawing.blocks itself, not a copy, because its index is taken
    // from its address.
    void BlockEntities(const dxf::Block& block, const Affine& m, int depth)
    {
        const size_t k = (size_t)(&block - drawing.blocks.data());
        // open marks just the blocks now being drawn around this one. The same block placed twice
        // side by side is drawn both times.
        if (depth >= MaxBlockDepth || open[k])
            return;  // a block inserting itself is drawn once
        open[k] = true;
        try {
            for (size_t index : block.entities) {
                const dxf::Entity& entity = drawing.entities[index];
                // Owned entities are reached through their owner, a polyline's vertices and an
                // insert's attributes, and would be drawn twice from here. An ATTDEF is the
                // pattern for attributes, not a text to show.
                if (entity.owner >= 0 || drawing.Type(entity) == "ATTDEF")
                    continue;
                const auto layer = drawing.layers.find(drawing.LayerOf(entity));
                if (layer != drawing.layers.end() && (layer->second.frozen || layer->second.off))
                    continue;
                Entity(index, m, depth + 1, false);
            }
        } catch (...) {
            // The object goes on to the next element after a throw; a flag left set would make
            // this block vanish from the rest of the plan.
            open[k] = false;
            throw;
        }
        open[k] = false;
    }

    // A multileader's leader lines (from its context data: each leader's
    // lines, to its last point and along its dogleg) and its text.
    void MultiLeader(size_t index, const Affine& m, bool own)
    {
        // Follows the nesting of the groups: 300 to 301 is the context data, 302 to 303 a leader
        // in it, 304 to 305 a line of that leader. The same codes mean other things outside their
        // level (a 304 outside a leader is the text), which is why the three flags guard the
        // branches below.
        const dxf::Entity& entity = drawing.entities[index];
        bool context = false, leader = false, line = false;
        std::vector<Vertex> vertices;
        Vertex last{0, 0, 0}, dogleg{0, 0, 0};
        double doglegLength = 0;
        bool hasLast = false;
        // Ends a line with what its leader shares: a line from (0, 0) with last point (10, 5),
        // dogleg (1, 0) and length 2 runs on to (12, 5). Clearing vertices readies it for the next
        // call.
        auto flush = [&]() {
            if (hasLast) {
                vertices.push_back(last);
                if (doglegLength != 0)
                    vertices.push_back({last.x + dogleg.x * doglegLength, last.y + dogleg.y * doglegLength, 0});
            }
            VertexPath(m, vertices, false, GeometryPath::Open);
            vertices.clear();
        };
        std::vector<std::vector<Vertex>> lines;
        for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
            const int code = drawing.Code(g);
            if (code == 300 || code == 301) {
                context = code == 300;
                continue;
            }
            if (!context)
                continue;
            if (code == 302) {
                // A leader begun inside a line not ended ends that line.
                leader = true, line = false, hasLast = false, doglegLength = 0;
                // Lines gathered for a leader that had no 303 are dropped with it.
                lines.clear();
            } else if (code == 303 && leader && !line) {
                // Lines are drawn at the leader's end, not at their own, so that the last point
                // and dogleg are known wherever in the leader they stood.
                leader = false;
                for (std::vector<Vertex>& each : lines) {
                    vertices = each;
                    flush();
                }
                // A leader without lines still shows its last point and dogleg.
                if (lines.empty() && hasLast)
                    flush();
            } else if (code == 304 && leader) {
                line = true;
                lines.emplace_back();
            } else if (code == 305 && line) {
                line = false;
            } else if (code == 10 && g + 1 < entity.endGroup && drawing.Code(g + 1) == 20 && leader) {
                // Within a line a 10 is one of its vertices; in the leader outside a line it is
                // the last point that the leader's lines share.
                const Vertex v{Number(g), Number(g + 1), 0};
                Spend();
                if (line)
                    lines.back().push_back(v);
                else
                    last = v, hasLast = true;
                // Steps over the y group just read with its x.
                ++g;
            } else if (code == 11 && g + 1 < entity.endGroup && drawing.Code(g + 1) == 21 && leader && !line) {
                dogleg = {Number(g), Number(g + 1), 0};
                ++g;
            } else if (code == 40 && leader && !line) {
                doglegLength = Number(g);
            }
        }
        if (!own || !drawing.First(entity, 304))
            return;
        const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
        const Fields fields = ReadFields(span);
        // Without a full text position the leader's lines stay and just the text is left out.
        if (!fields.hasTextX || !fields.hasTextY)
            return;
        TextPlacement placement;
        placement.multiline = true;
        placement.x = fields.textX, placement.y = fields.textY;
        placement.height = fields.textHeight;
        Text(TextOf(placement), m, true, index);
    }

    const Drawing&    drawing;
    const TextCoding& coding;
    PlanGeometry&     out;
    std::vector<bool> open;  // by block: being drawn
    size_t            spent = 0, planSpent = 0;  // planSpent: elements past their budget too
};

}  // namespace

// Elements and sources are paired by position, so elements must be in the order the plan was built
// in. They come as a separate argument because ReadDrawingPlan has by then moved them out of the
// PlanDrawing into the scenario.
std::shared_ptr<PlanGeometry> GeometryOf(const PlanDrawing& plan, const std::vector<Element>& elements)
{
    auto geometry = std::make_shared<PlanGeometry>();
    Shapes shapes(plan.drawing, plan.coding, *geometry);
    for (size_t k = 0; k < elements.size(); ++k) {
        // An element beyond the sources has no entity to draw, but still gets its entry with its
        // box.
        if (k < plan.sources.size())
            shapes.Element(elements[k], plan.sources[k]);
        else
            geometry->BeginElement(elements[k].box);
    }
    return geometry;
}

}  // namespace host::dxf
