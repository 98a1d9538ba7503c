#include "report/PlanPicture.h"

#include "util/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <unordered_set>

namespace host {

std::vector<ElementMove> MovesOf(const NamedChanges& changes)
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
                moves.push_back({element.elementId, *element.boxBefore(), *element.boxAfter()});
    return moves;
}

namespace {

// Two decimals, rounded exactly as printf's "%.2f" rounds, by the standard
// library's own formatting on every target (and many times faster than printf).
std::string Number(double value)
{
    char text[400];  // the longest double in fixed notation has 309 digits before the point
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string number(text, written.ec == std::errc() ? (size_t)(written.ptr - text) : 0);
    // A value that rounds to zero from below would print as "-0.00"; the
    // pictures show "0.00" for it.
    if (number == "-0.00")
        return "0.00";
    return number;
}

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

// The part inside the picture of the whole line through (x0, y0) and (x1, y1),
// picture coordinates; none when the two points coincide or the line misses.
std::optional<std::array<double, 4>> ClipLine(double x0, double y0, double x1, double y1, double width, double height)
{
    const double dx = x1 - x0, dy = y1 - y0;
    if (std::fabs(dx) < 1e-12 && std::fabs(dy) < 1e-12)
        return std::nullopt;
    double low = -1e300, high = 1e300;
    // Each edge keeps the part of the line on its inner side: p * t <= q.
    const double edges[4][2] = {{-dx, x0}, {dx, width - x0}, {-dy, y0}, {dy, height - y0}};
    for (const auto& edge : edges) {
        const double p = edge[0], q = edge[1];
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
    return std::array<double, 4>{x0 + low * dx, y0 + low * dy, x0 + high * dx, y0 + high * dy};
}

std::string RectAttributes(const PlanFrame& frame, const Box& box)
{
    return "x=\"" + Number(frame.X(box.xMin)) + "\" y=\"" + Number(frame.Y(box.yMax)) + "\" width=\"" +
           Number((box.xMax - box.xMin) * frame.scale) + "\" height=\"" +
           Number((box.yMax - box.yMin) * frame.scale) + "\"";
}

const char* const selectionStroke = "#ff8c00";
const char* const lineStroke = "#d02020";
const char* const moveStroke = "#2a9d4a";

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
    const std::string width = Number(frame.width), height = Number(frame.height);
    const std::unordered_set<std::string> selected(view.selection.begin(), view.selection.end());

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\">\n";
    if (!view.moves.empty())
        svg << "  <defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
               "markerWidth=\"8\" markerHeight=\"8\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" "
               "fill=\"" << moveStroke << "\"/></marker></defs>\n";
    svg << "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "  <text x=\"8\" y=\"16\" font-size=\"12\">" << XmlEscaped(view.title) << "</text>\n";

    // Where the moved elements were, under everything else.
    for (const ElementMove& move : view.moves) {
        svg << "  <rect class=\"moved-from\" data-element=\"" << XmlEscaped(move.elementId) << "\" "
            << RectAttributes(frame, move.before)
            << " fill=\"none\" stroke=\"#a0a0a0\" stroke-opacity=\"0.6\" stroke-dasharray=\"3 3\"/>\n";
        svg.Pass();
    }

    for (const Element& element : view.elements) {
        const std::string type = ElementTypeName(element.typeID);
        const bool hasText = TypeHasText(element.typeID);
        const bool isSelected = selected.count(element.id) != 0;
        const char* const stroke = hasText ? "#3060c0" : "#606060";
        const std::string rect = RectAttributes(frame, element.box);
        svg << "  <g id=\"" << XmlEscaped(element.id) << "\" class=\"" << type << (isSelected ? " selected" : "")
            << "\">\n";
        if (isSelected)
            svg << "    <rect " << rect << " fill=\"none\" stroke=\"" << selectionStroke << "\" stroke-width=\"4\"/>\n";
        svg << "    <rect " << rect << " fill=\"" << (hasText ? "none" : "#e8e8e8") << "\" stroke=\"" << stroke << "\""
            << (element.editable ? "" : " stroke-dasharray=\"4 2\"") << "/>\n";
        svg << "    <text x=\"" << Number(frame.X(element.box.xMin)) << "\" y=\"" << Number(frame.Y(element.box.yMax) - 3)
            << "\" font-size=\"9\" fill=\"#909090\">" << XmlEscaped(element.id + " " + type) << "</text>\n";
        if (hasText && element.text)
            svg << "    <text x=\"" << Number(frame.X(element.box.xMin) + 2) << "\" y=\""
                << Number(frame.Y((element.box.yMin + element.box.yMax) / 2))
                << "\" font-size=\"12\" dominant-baseline=\"middle\">" << XmlEscaped(ShownText(*element.text, view.codePage))
                << "</text>\n";
        if (element.typeID == API_LabelID) {
            // The leader: from the label's lower left corner down and left to what it labels.
            const double x0 = frame.X(element.box.xMin), y0 = frame.Y(element.box.yMin);
            svg << "    <polyline points=\"" << Number(x0) << "," << Number(y0) << " " << Number(x0 - 20) << ","
                << Number(y0 + 20) << "\" fill=\"none\" stroke=\"" << stroke << "\"/>\n";
            svg << "    <circle cx=\"" << Number(x0 - 20) << "\" cy=\"" << Number(y0 + 20) << "\" r=\"2\" fill=\""
                << stroke << "\"/>\n";
        }
        svg << "  </g>\n";
        svg.Pass();
    }

    // Each align line across the whole picture, its two points marked.
    for (const DrawnLine& line : view.lines) {
        const double x0 = frame.X(line.from.x), y0 = frame.Y(line.from.y);
        const double x1 = frame.X(line.to.x), y1 = frame.Y(line.to.y);
        svg << "  <g class=\"align-line\">\n";
        if (std::optional<std::array<double, 4>> across = ClipLine(x0, y0, x1, y1, frame.width, frame.height))
            svg << "    <line x1=\"" << Number((*across)[0]) << "\" y1=\"" << Number((*across)[1]) << "\" x2=\""
                << Number((*across)[2]) << "\" y2=\"" << Number((*across)[3]) << "\" stroke=\"" << lineStroke
                << "\" stroke-width=\"1.5\" stroke-dasharray=\"10 5\"/>\n";
        for (const auto& [x, y] : {std::pair<double, double>{x0, y0}, {x1, y1}})
            svg << "    <circle cx=\"" << Number(x) << "\" cy=\"" << Number(y) << "\" r=\"3.5\" fill=\"none\" stroke=\""
                << lineStroke << "\" stroke-width=\"1.5\"/>\n";
        svg << "  </g>\n";
    }

    // Each move from the old box's centre to the new one's.
    for (const ElementMove& move : view.moves) {
        const double x0 = frame.X((move.before.xMin + move.before.xMax) / 2);
        const double y0 = frame.Y((move.before.yMin + move.before.yMax) / 2);
        const double x1 = frame.X((move.after.xMin + move.after.xMax) / 2);
        const double y1 = frame.Y((move.after.yMin + move.after.yMax) / 2);
        svg << "  <line class=\"move\" data-element=\"" << XmlEscaped(move.elementId) << "\" x1=\"" << Number(x0)
            << "\" y1=\"" << Number(y0) << "\" x2=\"" << Number(x1) << "\" y2=\"" << Number(y1) << "\" stroke=\""
            << moveStroke << "\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";
        svg.Pass();
    }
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
