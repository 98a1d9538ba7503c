#include "Report.h"

#include "ErrorCodes.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {

namespace {

using nlohmann::json;

std::string FourCCText(Int32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(((UInt32)code >> shift) & 0xFF);
    return text;
}

json TextValue(const std::optional<std::string>& text)
{
    return text ? json(*text) : json(nullptr);
}

json ElementJson(const Element& element)
{
    json out = {{"id", element.id},
                {"type", ElementTypeName(element.typeID)},
                {"index", element.index},
                {"box", {element.box.xMin, element.box.yMin, element.box.xMax, element.box.yMax}},
                {"editable", element.editable}};
    if (TypeHasText(element.typeID)) {
        out["text"] = TextValue(element.text);
        if (element.unterminated)
            out["unterminated"] = true;
    }
    if (element.typeID == API_LabelID) {
        out["labelKind"] = FourCCText(element.labelKind);
        out["testField"] = element.testField;
    }
    out["writeBacks"] = element.writeBacks;
    out["refusedWrites"] = element.refusedWrites;
    return out;
}

json PlanJson(const std::vector<Element>& elements, const std::vector<std::string>& selection)
{
    json list = json::array();
    for (const Element& element : elements)
        list.push_back(ElementJson(element));
    return {{"elements", list}, {"selection", selection}};
}

json LifecycleValue(const LifecycleResult& entry)
{
    if (!entry.result)
        return nullptr;
    if (entry.name == "DescribeAddOn")
        return *entry.result;
    return ErrorName(*entry.result);
}

json BoxJson(const Box& box)
{
    return {box.xMin, box.yMin, box.xMax, box.yMax};
}

json PointJson(const API_Coord3D& point)
{
    return {point.x, point.y, point.z};
}

double Scale(double value, double from, double scale, double margin)
{
    return margin + (value - from) * scale;
}

}  // namespace

std::string ResultJson(const RunRecord& record)
{
    json result;
    result["scenario"] = record.scenarioName;
    result["description"] = record.description;
    result["module"] = record.modulePath;
    result["passed"] = record.FailedCount() == 0;

    json lifecycle = json::object();
    for (const LifecycleResult& entry : record.lifecycle)
        lifecycle[entry.name] = LifecycleValue(entry);
    result["lifecycle"] = lifecycle;
    result["addOn"] = {{"name", record.addOnName}, {"description", record.addOnDescription}};
    result["moduleId"] = record.mdid ? json{{"developerId", record.mdid->first}, {"addOnId", record.mdid->second}}
                                     : json(nullptr);

    json menus = json::array();
    for (const RegisteredMenu& menu : record.menus)
        menus.push_back({{"menuId", menu.menuId},
                         {"promptId", menu.promptId},
                         {"placement", menu.placement},
                         {"flags", menu.flags},
                         {"title", menu.title},
                         {"items", menu.items},
                         {"handlerInstalled", menu.handler != nullptr}});
    result["menus"] = menus;

    result["planBefore"] = PlanJson(record.planBefore, record.selectionBefore);
    result["planAfter"] = PlanJson(record.planAfter, record.selectionAfter);

    json undo = json::array();
    for (const NamedChange& change : record.undo) {
        json changes = json::array();
        for (const ElementChange& element : change.changes) {
            if (element.boxBefore && element.boxAfter)
                changes.push_back({{"id", element.elementId},
                                   {"boxBefore", BoxJson(*element.boxBefore)},
                                   {"boxAfter", BoxJson(*element.boxAfter)}});
            else
                changes.push_back({{"id", element.elementId},
                                   {"before", TextValue(element.before)},
                                   {"after", TextValue(element.after)}});
        }
        undo.push_back({{"title", change.title}, {"changes", changes}});
    }
    result["undo"] = undo;

    json inputs = json::array();
    for (const InputRequest& input : record.inputs) {
        const bool isLine = input.kind == InputRequest::Kind::Line;
        inputs.push_back({{"kind", isLine ? "line" : "point"},
                          {"prompt", input.prompt},
                          {"lineStart", isLine ? PointJson(input.lineStart) : json(nullptr)},
                          {"step", input.step}});
    }
    result["inputs"] = inputs;
    json lines = json::array();
    for (const DrawnLine& line : record.lines)
        lines.push_back({{"from", PointJson(line.from)}, {"to", PointJson(line.to)}, {"step", line.step}});
    result["lines"] = lines;
    json alerts = json::array();
    for (const dg::Alert& alert : record.alerts)
        alerts.push_back({{"message", alert.message}, {"buttons", alert.buttons}, {"answer", alert.answer}});
    result["alerts"] = alerts;

    json counts = json::object();
    for (const auto& [entry, count] : record.callCounts)
        counts[std::to_string(entry)] = count;
    result["calls"] = counts;
    json calls = json::array();
    for (const CallRecord& call : record.calls) {
        json entry = {{"entry", call.entry}, {"result", ErrorName(call.result)}, {"step", call.step}};
        if (!call.elementId.empty())
            entry["element"] = call.elementId;
        if (call.faulted)
            entry["faulted"] = true;
        calls.push_back(entry);
    }
    result["callLog"] = calls;

    json opened = json::array();
    for (const ShellOpen& open : record.opens)
        opened.push_back({{"step", open.step},
                          {"verb", open.verb ? json(*open.verb) : json(nullptr)},
                          {"file", open.file},
                          {"launched", open.launched},
                          {"outcome", open.outcome}});
    result["opened"] = opened;

    json problems = json::array();
    for (const Problem& problem : record.problems)
        problems.push_back({{"step", problem.step}, {"text", problem.text}});
    result["problems"] = problems;

    json leaks = json::array();
    for (const gsroot::HandleInfo& leak : record.leaks)
        leaks.push_back({{"serial", leak.serial}, {"size", leak.size}, {"tag", leak.tag}});
    result["leaks"] = leaks;

    json expectations = json::array();
    for (const ExpectationResult& expectation : record.expectations) {
        json entry = {{"where", expectation.where}, {"held", expectation.held}};
        if (expectation.step > 0)
            entry["step"] = expectation.step;
        if (!expectation.held)
            entry["detail"] = expectation.detail;
        expectations.push_back(entry);
    }
    result["expectations"] = expectations;

    // Texts are the module's bytes: anything not UTF-8 is shown replaced.
    return result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::vector<ElementMove> MovesOf(const std::vector<NamedChange>& changes)
{
    std::vector<ElementMove> moves;
    for (const NamedChange& change : changes)
        for (const ElementChange& element : change.changes)
            if (element.boxBefore && element.boxAfter)
                moves.push_back({element.elementId, *element.boxBefore, *element.boxAfter});
    return moves;
}

namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    // A value that rounds to zero from below prints as "-0.00" with one C
    // runtime and "0.00" with another; the pictures are the same on both.
    if (std::strcmp(text, "-0.00") == 0)
        return "0.00";
    return text;
}

// Where plan coordinates land in the picture: the plan's extent scaled into
// 800 x 600 with a margin, plan y upwards, picture y downwards.
struct Frame {
    double xMin = 0, yMin = 0, scale = 1, width = 0, height = 0;
    static constexpr double margin = 40, titleRow = 20;

    double X(double x) const { return Scale(x, xMin, scale, margin); }
    double Y(double y) const { return height - Scale(y, yMin, scale, margin); }
};

Frame FrameOf(const PlanView& view)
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

    Frame frame;
    const double spanX = std::max(xMax - xMin, 1e-9), spanY = std::max(yMax - yMin, 1e-9);
    frame.xMin = xMin;
    frame.yMin = yMin;
    frame.scale = std::min(800.0 / spanX, 600.0 / spanY);
    frame.width = spanX * frame.scale + 2 * Frame::margin;
    frame.height = spanY * frame.scale + 2 * Frame::margin + Frame::titleRow;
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

std::string RectAttributes(const Frame& frame, const Box& box)
{
    return "x=\"" + Number(frame.X(box.xMin)) + "\" y=\"" + Number(frame.Y(box.yMax)) + "\" width=\"" +
           Number((box.xMax - box.xMin) * frame.scale) + "\" height=\"" +
           Number((box.yMax - box.yMin) * frame.scale) + "\"";
}

const char* const selectionStroke = "#ff8c00";
const char* const lineStroke = "#d02020";
const char* const moveStroke = "#2a9d4a";

}  // namespace

std::string PlanSvg(const PlanView& view)
{
    const Frame frame = FrameOf(view);
    const std::string width = Number(frame.width), height = Number(frame.height);

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\" font-family=\"sans-serif\">\n";
    if (!view.moves.empty())
        svg += std::string("  <defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
                           "markerWidth=\"8\" markerHeight=\"8\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" "
                           "fill=\"") + moveStroke + "\"/></marker></defs>\n";
    svg += "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "  <text x=\"8\" y=\"16\" font-size=\"12\">" + XmlEscaped(view.title) + "</text>\n";

    // Where the moved elements were, under everything else.
    for (const ElementMove& move : view.moves)
        svg += "  <rect class=\"moved-from\" data-element=\"" + XmlEscaped(move.elementId) + "\" " +
               RectAttributes(frame, move.before) +
               " fill=\"none\" stroke=\"#a0a0a0\" stroke-opacity=\"0.6\" stroke-dasharray=\"3 3\"/>\n";

    for (const Element& element : view.elements) {
        const std::string type = ElementTypeName(element.typeID);
        const bool hasText = TypeHasText(element.typeID);
        const bool selected =
            std::find(view.selection.begin(), view.selection.end(), element.id) != view.selection.end();
        const std::string stroke = hasText ? "#3060c0" : "#606060";
        svg += "  <g id=\"" + XmlEscaped(element.id) + "\" class=\"" + type + (selected ? " selected" : "") + "\">\n";
        if (selected)
            svg += "    <rect " + RectAttributes(frame, element.box) + " fill=\"none\" stroke=\"" + selectionStroke +
                   "\" stroke-width=\"4\"/>\n";
        svg += "    <rect " + RectAttributes(frame, element.box) + " fill=\"" + (hasText ? "none" : "#e8e8e8") +
               "\" stroke=\"" + stroke + "\"" + (element.editable ? "" : " stroke-dasharray=\"4 2\"") + "/>\n";
        svg += "    <text x=\"" + Number(frame.X(element.box.xMin)) + "\" y=\"" + Number(frame.Y(element.box.yMax) - 3) +
               "\" font-size=\"9\" fill=\"#909090\">" + XmlEscaped(element.id + " " + type) + "</text>\n";
        if (hasText && element.text)
            svg += "    <text x=\"" + Number(frame.X(element.box.xMin) + 2) + "\" y=\"" +
                   Number(frame.Y((element.box.yMin + element.box.yMax) / 2)) +
                   "\" font-size=\"12\" dominant-baseline=\"middle\">" + XmlEscaped(*element.text) + "</text>\n";
        if (element.typeID == API_LabelID) {
            // The leader: from the label's lower left corner down and left to what it labels.
            const double x0 = frame.X(element.box.xMin), y0 = frame.Y(element.box.yMin);
            svg += "    <polyline points=\"" + Number(x0) + "," + Number(y0) + " " + Number(x0 - 20) + "," +
                   Number(y0 + 20) + "\" fill=\"none\" stroke=\"" + stroke + "\"/>\n";
            svg += "    <circle cx=\"" + Number(x0 - 20) + "\" cy=\"" + Number(y0 + 20) + "\" r=\"2\" fill=\"" + stroke +
                   "\"/>\n";
        }
        svg += "  </g>\n";
    }

    // Each align line across the whole picture, its two points marked.
    for (const DrawnLine& line : view.lines) {
        const double x0 = frame.X(line.from.x), y0 = frame.Y(line.from.y);
        const double x1 = frame.X(line.to.x), y1 = frame.Y(line.to.y);
        svg += "  <g class=\"align-line\">\n";
        if (std::optional<std::array<double, 4>> across = ClipLine(x0, y0, x1, y1, frame.width, frame.height))
            svg += "    <line x1=\"" + Number((*across)[0]) + "\" y1=\"" + Number((*across)[1]) + "\" x2=\"" +
                   Number((*across)[2]) + "\" y2=\"" + Number((*across)[3]) + "\" stroke=\"" + lineStroke +
                   "\" stroke-width=\"1.5\" stroke-dasharray=\"10 5\"/>\n";
        for (const auto& [x, y] : {std::pair<double, double>{x0, y0}, {x1, y1}})
            svg += "    <circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"3.5\" fill=\"none\" stroke=\"" +
                   lineStroke + "\" stroke-width=\"1.5\"/>\n";
        svg += "  </g>\n";
    }

    // Each move from the old box's centre to the new one's.
    for (const ElementMove& move : view.moves) {
        const double x0 = frame.X((move.before.xMin + move.before.xMax) / 2);
        const double y0 = frame.Y((move.before.yMin + move.before.yMax) / 2);
        const double x1 = frame.X((move.after.xMin + move.after.xMax) / 2);
        const double y1 = frame.Y((move.after.yMin + move.after.yMax) / 2);
        svg += "  <line class=\"move\" data-element=\"" + XmlEscaped(move.elementId) + "\" x1=\"" + Number(x0) +
               "\" y1=\"" + Number(y0) + "\" x2=\"" + Number(x1) + "\" y2=\"" + Number(y1) + "\" stroke=\"" +
               moveStroke + "\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);
    std::error_code error;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    if (error)
        throw std::runtime_error(target.parent_path().u8string() + ": cannot create the folder: " + error.message());
    fs::path temporary = target;
    temporary += ".tmp-" + std::to_string((long)getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), (std::streamsize)bytes.size());
        file.close();
        if (!file) {
            fs::remove(temporary, error);
            throw std::runtime_error(path + ": cannot be written");
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error(path + ": cannot be written: " + error.message());
    }
}

namespace {

// The fixed files of the out folder, which no picture may replace.
const char* const fixedOutputs[] = {"result.json", "plan-before.svg", "plan-after.svg"};

// A picture's file name is a plain name in the out folder: never a path, never
// one of the fixed files, never given twice. Throws std::runtime_error.
void CheckPictureNames(const std::vector<Picture>& pictures)
{
    std::vector<std::string> seen(std::begin(fixedOutputs), std::end(fixedOutputs));
    for (const Picture& picture : pictures) {
        const std::string& name = picture.fileName;
        const bool plain = !name.empty() && name != "." && name != ".." &&
                           std::none_of(name.begin(), name.end(), [](char c) {
                               return c == '/' || c == '\\' || c == ':' || (unsigned char)c < 0x20;
                           });
        if (!plain)
            throw std::runtime_error("picture file name " + Quoted(name) + " is not a plain file name");
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw std::runtime_error("picture file name " + Quoted(name) + " is taken by another output");
        seen.push_back(name);
    }
}

}  // namespace

void WriteResults(const RunRecord& record, const std::string& folder)
{
    namespace fs = std::filesystem;
    CheckPictureNames(record.pictures);
    const fs::path base = fs::u8path(folder);
    WriteFileAtomically((base / "result.json").u8string(), ResultJson(record));
    PlanView before{"scenario " + record.scenarioName + ": plan before", record.planBefore, record.selectionBefore,
                    {}, {}};
    WriteFileAtomically((base / "plan-before.svg").u8string(), PlanSvg(before));
    PlanView after{"scenario " + record.scenarioName + ": plan after", record.planAfter, record.selectionAfter,
                   record.lines, MovesOf(record.undo)};
    WriteFileAtomically((base / "plan-after.svg").u8string(), PlanSvg(after));
    for (const Picture& picture : record.pictures)
        WriteFileAtomically((base / fs::u8path(picture.fileName)).u8string(), picture.bytes);
}

}  // namespace host
