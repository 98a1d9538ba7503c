#include "report/PlanPicture.h"

#include "report/ShapeSvg.h"
#include "util/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <utility>

namespace host {

std::vector<ElementMove> MovesOf(const NamedChanges& changes, const std::vector<Element>& plan)
{
    size_t count = 0;
    for (const NamedChange& change : changes)
        for (const ElementChange& element : change.changes)
            count += element.boxBefore() && element.boxAfter() ? 1 : 0;
    std::vector<ElementMove> moves;
    moves.reserve(count);
    for (const NamedChange& change : changes)
        for (const ElementChange& element : change.changes)
            if (element.boxBefore() && element.boxAfter())
                moves.push_back({element.Id(plan), *element.boxBefore(), *element.boxAfter()});
    return moves;
}

namespace {

PlanFrame FrameOf(const PlanViewRef& view)
{
    bool any = false;
    double xMin = 0, yMin = 0, xMax = 100, yMax = 100;
    auto take = [&](double x0, double y0, double x1, double y1) {
        if (!any) {
            xMin = x0, yMin = y0, xMax = x1, yMax = y1;
            any = true;
            return;
        }
        xMin = std::min(xMin, x0), yMin = std::min(yMin, y0);
        xMax = std::max(xMax, x1), yMax = std::max(yMax, y1);
    };
    for (const Element& element : view.elements)
        take(element.box.xMin, element.box.yMin, element.box.xMax, element.box.yMax);
    for (const ElementMove& move : view.moves)
        take(move.before.xMin, move.before.yMin, move.before.xMax, move.before.yMax);
    for (const DrawnLine& line : view.lines)
        for (const API_Coord3D& point : {line.from, line.to})
            take(point.x, point.y, point.x, point.y);

    PlanFrame frame;
    const double spanX = std::max(xMax - xMin, 1e-9), spanY = std::max(yMax - yMin, 1e-9);
    frame.xMin = xMin;
    frame.yMin = yMin;
    frame.scale = std::min(800.0 / spanX, 600.0 / spanY);
    frame.width = spanX * frame.scale + 2 * frame.margin;
    frame.height = spanY * frame.scale + 2 * frame.margin + PlanFrame::titleRow;
    return frame;
}

// The part of the points (x0, y0) + t (dx, dy), t from low to high, that
// lies within the rectangle from (left, top) to (right, bottom), as its
// range of t; none when it misses (Liang and Barsky's clipping).
std::optional<std::pair<double, double>> Within(double x0, double y0, double dx, double dy, double left, double top,
                                                double right, double bottom, double low, double high)
{
    // Each edge keeps the part of the line on its inner side: p * t <= q.
    const double edges[4][2] = {{-dx, x0 - left}, {dx, right - x0}, {-dy, y0 - top}, {dy, bottom - y0}};
    for (const auto& [p, q] : edges) {
        if (std::fabs(p) < 1e-12) {
            if (q < 0)
                return std::nullopt;
            continue;
        }
        const double t = q / p;
        if (p < 0)
            low = std::max(low, t);
        else
            high = std::min(high, t);
    }
    if (low > high)
        return std::nullopt;
    return std::make_pair(low, high);
}

// The part inside the picture of the whole line through (x0, y0) and (x1, y1),
// picture coordinates; none when the two points coincide or the line misses.
std::optional<std::array<double, 4>> ClipLine(double x0, double y0, double x1, double y1, double width, double height)
{
    const double dx = x1 - x0, dy = y1 - y0;
    if (std::fabs(dx) < 1e-12 && std::fabs(dy) < 1e-12)
        return std::nullopt;
    const auto range = Within(x0, y0, dx, dy, 0, 0, width, height, -1e300, 1e300);
    if (!range)
        return std::nullopt;
    const auto [low, high] = *range;
    return std::array<double, 4>{x0 + low * dx, y0 + low * dy, x0 + high * dx, y0 + high * dy};
}

std::string RectAttributes(const PlanFrame& frame, const Box& box)
{
    return "x=\"" + PictureNumber(frame.X(box.xMin)) + "\" y=\"" + PictureNumber(frame.Y(box.yMax)) + "\" width=\"" +
           PictureNumber((box.xMax - box.xMin) * frame.scale) + "\" height=\"" +
           PictureNumber((box.yMax - box.yMin) * frame.scale) + "\"";
}

const char* const selectionStroke = "#ff8c00";
const char* const lineStroke = "#d02020";
const char* const moveStroke = "#2a9d4a";
const char* const refusedStroke = "#909090";

// What a picture shows, for its legend.
struct Shown {
    bool drawing = false, lockedDrawing = false, fills = false, boxes = false, textBoxes = false;
    bool selection = false, lines = false, refusedLines = false, moves = false;
};

// Where the segment from (x0, y0) to (x1, y1) enters the rectangle from
// (left, top) to (right, bottom), as its part from 0 to 1; 1 when it starts
// inside it or misses it.
double EntryInto(double x0, double y0, double x1, double y1, double left, double top, double right, double bottom)
{
    // Within a thousandth of a pixel of the rectangle counts as inside: the
    // same on every target, whatever precision its arithmetic keeps.
    constexpr double slack = 1e-3;
    if (x0 >= left - slack && x0 <= right + slack && y0 >= top - slack && y0 <= bottom + slack)
        return 1;
    const auto range = Within(x0, y0, x1 - x0, y1 - y0, left, top, right, bottom, 0, 1);
    return !range || range->first <= 0 ? 1 : range->first;
}

// A number as it reads back exactly.
std::string Exact(double value)
{
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ec == std::errc() ? (size_t)(written.ptr - text) : 0);
}

// A length of 1, 2 or 5 times a power of ten that the frame draws between
// 60 and 150 pixels long, as the scale bar shows it.
double ScaleLength(double scale)
{
    double length = std::pow(10.0, std::floor(std::log10(100 / scale)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * length * scale >= 60)
            return step * length;
    return 10 * length;
}

std::string LengthText(double length)
{
    std::ostringstream text;
    text << length;
    return text.str();
}

// The scale bar and a legend of the colours the picture shows, in the
// bottom margin.
void AppendKey(std::string& svg, const PlanFrame& frame, const Shown& shown)
{
    const double y = frame.height - 14;
    double x = 10;
    const double length = ScaleLength(frame.scale), pixels = length * frame.scale;
    if (std::isfinite(pixels) && pixels > 0) {
        svg += "  <g class=\"scale-bar\"><path d=\"M" + PictureNumber(x) + "," + PictureNumber(y - 4) + " v4 h" +
               PictureNumber(pixels) + " v-4\" fill=\"none\" stroke=\"#202020\" stroke-width=\"1.5\"/><text x=\"" +
               PictureNumber(x + pixels + 5) + "\" y=\"" + PictureNumber(y + 1) + "\" font-size=\"10\">" +
               LengthText(length) + "</text></g>\n";
        x += pixels + 50;
    }
    struct Entry {
        bool        shown;
        const char* label;
        const char* fill;
        const char* stroke;
        const char* dash;
    };
    const Entry entries[] = {
        {shown.drawing, "drawing", "none", drawingStroke, ""},
        {shown.lockedDrawing, "not editable", "none", lockedDrawingStroke, ""},
        {shown.fills, "hatch, solid", hatchFill, "none", ""},
        {shown.boxes, "element box", "#e8e8e8", "#606060", ""},
        {shown.textBoxes, "text box", "none", "#3060c0", ""},
        {shown.selection, "selected", "none", selectionStroke, ""},
        {shown.lines, "align line", "none", lineStroke, "4 2"},
        {shown.refusedLines, "refused line", "none", refusedStroke, "2 2"},
        {shown.moves, "move", moveStroke, "none", ""},
        {shown.moves, "moved from", "none", "#a0a0a0", "3 3"},
    };
    std::string key;
    double row = y;
    for (const Entry& entry : entries) {
        if (!entry.shown)
            continue;
        const double wide = 26 + 6 * (double)std::string(entry.label).size();
        if (x + wide > frame.width && x > 10 && row == y)
            x = 10, row = y - 16;  // a narrow picture: a second row above
        key += "<rect x=\"" + PictureNumber(x) + "\" y=\"" + PictureNumber(row - 8) + "\" width=\"14\" height=\"9\" fill=\"" +
               entry.fill + "\" stroke=\"" + entry.stroke + "\"" +
               (*entry.dash != 0 ? std::string(" stroke-dasharray=\"") + entry.dash + "\"" : std::string()) +
               "/><text x=\"" + PictureNumber(x + 18) + "\" y=\"" + PictureNumber(row + 1) + "\" font-size=\"10\">" +
               entry.label + "</text>";
        x += wide;
    }
    if (!key.empty())
        svg += "  <g class=\"legend\">" + key + "</g>\n";
}

// Text gathered in a buffer and handed to a stream in large pieces:
// libstdc++'s stream insertion costs more than the picture's own work.
class BufferedText {
public:
    explicit BufferedText(std::ostream& stream) : stream(stream) {}
    ~BufferedText() { Flush(); }
    BufferedText(const BufferedText&) = delete;
    BufferedText& operator=(const BufferedText&) = delete;

    BufferedText& operator<<(const std::string& text)
    {
        buffer += text;
        return *this;
    }
    BufferedText& operator<<(const char* text)
    {
        buffer += text;
        return *this;
    }
    // Hands the buffer to the stream once it is large.
    void Pass()
    {
        if (buffer.size() >= (1 << 16))
            Flush();
    }
    void Flush()
    {
        stream.write(buffer.data(), (std::streamsize)buffer.size());
        buffer.clear();
    }

private:
    std::ostream& stream;
    std::string   buffer;
};

}  // namespace

void WritePlanSvg(std::ostream& stream, const PlanViewRef& view)
{
    BufferedText svg(stream);
    const PlanFrame frame = FrameOf(view);
    const std::string width = PictureNumber(frame.width), height = PictureNumber(frame.height);
    const std::unordered_set<std::string> selected(view.selection.begin(), view.selection.end());
    const PlanGeometry* const geometry = view.geometry;
    Shown shown;
    shown.selection = !view.selection.empty();
    shown.moves = !view.moves.empty();

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\"";
    // Where the plan stands in the picture, for those who compare it with
    // another rendering: plan (xMin, yMin) and the pixels of a plan unit.
    svg << " data-plan-frame=\"" << Exact(frame.xMin) << " " << Exact(frame.yMin) << " " << Exact(frame.scale) << " "
        << PictureNumber(frame.margin) << "\">\n";
    if (!view.moves.empty())
        svg << "  <defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
               "markerWidth=\"8\" markerHeight=\"8\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" "
               "fill=\"" << moveStroke << "\"/></marker></defs>\n";
    svg << "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "  <text x=\"8\" y=\"16\" font-size=\"12\">" << XmlEscaped(view.title) << "</text>\n";

    // A drawing's hatches and solids: a light fill behind everything.
    if (geometry != nullptr) {
        std::string fills;
        for (const Element& element : view.elements)
            AppendFills(fills, frame, *geometry, ShapeOf(geometry, element));
        if (!fills.empty()) {
            svg << "  <path class=\"fills\" d=\"" << fills << "\" fill=\"" << hatchFill
                << "\" fill-rule=\"evenodd\" stroke=\"none\"/>\n";
            shown.fills = true;
        }
    }

    // Where the moved elements were, under everything else.
    for (const ElementMove& move : view.moves) {
        svg << "  <rect class=\"moved-from\" data-element=\"" << XmlEscaped(move.elementId) << "\" "
            << RectAttributes(frame, move.before)
            << " fill=\"none\" stroke=\"#a0a0a0\" stroke-opacity=\"0.6\" stroke-dasharray=\"3 3\"/>\n";
        svg.Pass();
    }

    std::string part;
    for (const Element& element : view.elements) {
        const std::string type = ElementTypeName(element.typeID);
        const bool hasText = TypeHasText(element.typeID);
        const bool isSelected = selected.count(element.id) != 0;
        const char* const stroke = hasText ? "#3060c0" : "#606060";
        const std::string rect = RectAttributes(frame, element.box);
        const ElementShape shape = ShapeOf(geometry, element);
        const bool drawn = shape.pathCount != 0 || shape.textCount != 0;
        // A drawing's element with nothing of the drawing to draw is its box ("boxed").
        svg << "  <g id=\"" << XmlEscaped(element.id) << "\" class=\"" << type << (isSelected ? " selected" : "")
            << (geometry != nullptr && !drawn ? " boxed" : "") << "\">\n";
        if (isSelected)
            svg << "    <rect " << rect << " fill=\"none\" stroke=\"" << selectionStroke << "\" stroke-width=\"4\"/>\n";
        if (drawn) {
            // As the drawing shows it; its box is what selection outlines.
            part.clear();
            AppendLines(part, frame, *geometry, shape, element.editable ? drawingStroke : lockedDrawingStroke);
            svg << part << "  </g>\n";
            (element.editable ? shown.drawing : shown.lockedDrawing) = true;
            svg.Pass();
            continue;
        }
        (hasText ? shown.textBoxes : shown.boxes) = true;
        svg << "    <rect " << rect << " fill=\"" << (hasText ? "none" : "#e8e8e8") << "\" stroke=\"" << stroke << "\""
            << (element.editable ? "" : " stroke-dasharray=\"4 2\"") << "/>\n";
        svg << "    <text x=\"" << PictureNumber(frame.X(element.box.xMin)) << "\" y=\"" << PictureNumber(frame.Y(element.box.yMax) - 3)
            << "\" font-size=\"9\" fill=\"#909090\">" << XmlEscaped(element.id + " " + type) << "</text>\n";
        if (hasText && element.text)
            svg << "    <text x=\"" << PictureNumber(frame.X(element.box.xMin) + 2) << "\" y=\""
                << PictureNumber(frame.Y((element.box.yMin + element.box.yMax) / 2))
                << "\" font-size=\"12\" dominant-baseline=\"middle\">" << XmlEscaped(ShownText(*element.text, view.codePage))
                << "</text>\n";
        if (element.typeID == API_LabelID) {
            // The leader: from the label's lower left corner down and left to what it labels.
            const double x0 = frame.X(element.box.xMin), y0 = frame.Y(element.box.yMin);
            svg << "    <polyline points=\"" << PictureNumber(x0) << "," << PictureNumber(y0) << " " << PictureNumber(x0 - 20) << ","
                << PictureNumber(y0 + 20) << "\" fill=\"none\" stroke=\"" << stroke << "\"/>\n";
            svg << "    <circle cx=\"" << PictureNumber(x0 - 20) << "\" cy=\"" << PictureNumber(y0 + 20) << "\" r=\"2\" fill=\""
                << stroke << "\"/>\n";
        }
        svg << "  </g>\n";
        svg.Pass();
    }

    // A drawing's texts on top of its lines.
    if (geometry != nullptr) {
        bool any = false;
        for (const Element& element : view.elements) {
            const ElementShape shape = ShapeOf(geometry, element);
            if (shape.textCount == 0)
                continue;
            if (!any)
                svg << "  <g class=\"texts\">\n";
            any = true;
            part.clear();
            AppendTexts(part, frame, *geometry, shape, element, view.codePage);
            svg << part;
            svg.Pass();
        }
        if (any)
            svg << "  </g>\n";
    }

    // Each align line across the whole picture, its two points marked; one
    // the module refused grey, dashed and labelled so.
    for (const DrawnLine& line : view.lines) {
        const double x0 = frame.X(line.from.x), y0 = frame.Y(line.from.y);
        const double x1 = frame.X(line.to.x), y1 = frame.Y(line.to.y);
        const char* const color = line.refused ? refusedStroke : lineStroke;
        (line.refused ? shown.refusedLines : shown.lines) = true;
        svg << "  <g class=\"align-line" << (line.refused ? " refused" : "") << "\">\n";
        if (std::optional<std::array<double, 4>> across = ClipLine(x0, y0, x1, y1, frame.width, frame.height))
            svg << "    <line x1=\"" << PictureNumber((*across)[0]) << "\" y1=\"" << PictureNumber((*across)[1]) << "\" x2=\""
                << PictureNumber((*across)[2]) << "\" y2=\"" << PictureNumber((*across)[3]) << "\" stroke=\"" << color
                << "\" stroke-width=\"1.5\" stroke-dasharray=\"" << (line.refused ? "4 4" : "10 5") << "\"/>\n";
        for (const auto& [x, y] : {std::pair<double, double>{x0, y0}, {x1, y1}})
            svg << "    <circle cx=\"" << PictureNumber(x) << "\" cy=\"" << PictureNumber(y) << "\" r=\"3.5\" fill=\"none\" stroke=\""
                << color << "\" stroke-width=\"1.5\"/>\n";
        if (line.refused)
            svg << "    <text x=\"" << PictureNumber(x1 + 6) << "\" y=\"" << PictureNumber(y1 - 6) << "\" font-size=\"11\" fill=\""
                << refusedStroke << "\">refused</text>\n";
        svg << "  </g>\n";
    }

    // Each move from the old box's centre to where the line meets the new
    // box's edge, so that the arrow points at the element, not into its text.
    for (const ElementMove& move : view.moves) {
        const double x0 = frame.X((move.before.xMin + move.before.xMax) / 2);
        const double y0 = frame.Y((move.before.yMin + move.before.yMax) / 2);
        double x1 = frame.X((move.after.xMin + move.after.xMax) / 2);
        double y1 = frame.Y((move.after.yMin + move.after.yMax) / 2);
        const double t = EntryInto(x0, y0, x1, y1, frame.X(move.after.xMin), frame.Y(move.after.yMax),
                                   frame.X(move.after.xMax), frame.Y(move.after.yMin));
        x1 = x0 + (x1 - x0) * t, y1 = y0 + (y1 - y0) * t;
        svg << "  <line class=\"move\" data-element=\"" << XmlEscaped(move.elementId) << "\" x1=\"" << PictureNumber(x0)
            << "\" y1=\"" << PictureNumber(y0) << "\" x2=\"" << PictureNumber(x1) << "\" y2=\"" << PictureNumber(y1) << "\" stroke=\""
            << moveStroke << "\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";
        svg.Pass();
    }
    part.clear();
    AppendKey(part, frame, shown);
    svg << part;
    svg << "</svg>\n";
}

PlanFrame PlanFrameOf(const PlanView& view)
{
    return FrameOf({view.title, view.elements, view.selection, view.lines, view.moves, view.codePage});
}

std::string PlanSvg(const PlanView& view)
{
    std::ostringstream svg;
    WritePlanSvg(svg, {view.title, view.elements, view.selection, view.lines, view.moves, view.codePage});
    return svg.str();
}

}  // namespace host
