#include "Report.h"

#include "ErrorCodes.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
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
        for (const ElementChange& element : change.changes)
            changes.push_back({{"id", element.elementId},
                               {"before", TextValue(element.before)},
                               {"after", TextValue(element.after)}});
        undo.push_back({{"title", change.title}, {"changes", changes}});
    }
    result["undo"] = undo;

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

std::string PlanSvg(const std::vector<Element>& elements, const std::string& title)
{
    double xMin = 0, yMin = 0, xMax = 100, yMax = 100;
    if (!elements.empty()) {
        xMin = yMin = 1e300;
        xMax = yMax = -1e300;
        for (const Element& element : elements) {
            xMin = std::min(xMin, element.box.xMin);
            yMin = std::min(yMin, element.box.yMin);
            xMax = std::max(xMax, element.box.xMax);
            yMax = std::max(yMax, element.box.yMax);
        }
    }
    const double margin = 40;
    const double spanX = std::max(xMax - xMin, 1e-9), spanY = std::max(yMax - yMin, 1e-9);
    const double scale = std::min(800.0 / spanX, 600.0 / spanY);
    const double width = spanX * scale + 2 * margin, height = spanY * scale + 2 * margin + 20;

    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    // Plan y grows upwards, SVG y downwards.
    auto px = [&](double x) { return number(Scale(x, xMin, scale, margin)); };
    auto py = [&](double y) { return number(height - Scale(y, yMin, scale, margin)); };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" + number(height) +
           "\" viewBox=\"0 0 " + number(width) + " " + number(height) + "\" font-family=\"sans-serif\">\n";
    svg += "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "  <text x=\"8\" y=\"16\" font-size=\"12\">" + XmlEscaped(title) + "</text>\n";
    for (const Element& element : elements) {
        const std::string type = ElementTypeName(element.typeID);
        const bool hasText = TypeHasText(element.typeID);
        const std::string stroke = hasText ? "#3060c0" : "#606060";
        svg += "  <g id=\"" + XmlEscaped(element.id) + "\" class=\"" + type + "\">\n";
        svg += "    <rect x=\"" + px(element.box.xMin) + "\" y=\"" + py(element.box.yMax) + "\" width=\"" +
               number((element.box.xMax - element.box.xMin) * scale) + "\" height=\"" +
               number((element.box.yMax - element.box.yMin) * scale) + "\" fill=\"" +
               (hasText ? "none" : "#e8e8e8") + "\" stroke=\"" + stroke + "\"" +
               (element.editable ? "" : " stroke-dasharray=\"4 2\"") + "/>\n";
        svg += "    <text x=\"" + px(element.box.xMin) + "\" y=\"" + number(height - Scale(element.box.yMax, yMin, scale, margin) - 3) +
               "\" font-size=\"9\" fill=\"#909090\">" + XmlEscaped(element.id + " " + type) + "</text>\n";
        if (hasText && element.text)
            svg += "    <text x=\"" + px(element.box.xMin + 2 / scale) + "\" y=\"" +
                   py((element.box.yMin + element.box.yMax) / 2) + "\" font-size=\"12\" dominant-baseline=\"middle\">" +
                   XmlEscaped(*element.text) + "</text>\n";
        if (element.typeID == API_LabelID) {
            // The leader: from the label's lower left corner down and left to what it labels.
            const double x0 = Scale(element.box.xMin, xMin, scale, margin);
            const double y0 = height - Scale(element.box.yMin, yMin, scale, margin);
            svg += "    <polyline points=\"" + number(x0) + "," + number(y0) + " " + number(x0 - 20) + "," +
                   number(y0 + 20) + "\" fill=\"none\" stroke=\"" + stroke + "\"/>\n";
            svg += "    <circle cx=\"" + number(x0 - 20) + "\" cy=\"" + number(y0 + 20) + "\" r=\"2\" fill=\"" + stroke +
                   "\"/>\n";
        }
        svg += "  </g>\n";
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

void WriteResults(const RunRecord& record, const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::u8path(folder);
    WriteFileAtomically((base / "result.json").u8string(), ResultJson(record));
    WriteFileAtomically((base / "plan-before.svg").u8string(),
                        PlanSvg(record.planBefore, "scenario " + record.scenarioName + ": plan before"));
    WriteFileAtomically((base / "plan-after.svg").u8string(),
                        PlanSvg(record.planAfter, "scenario " + record.scenarioName + ": plan after"));
}

}  // namespace host
