#include "dxf/DxfScenario.h"

#include "dxf/DxfPlan.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace host {

void ReadDrawingPlan(Scenario& scenario, PlanIds& planIds, const Json& plan, std::string where,
                     const std::string& folder)
{
    namespace fs = std::filesystem;
    CheckObject(plan, where, {"dxf"});
    const std::string name = String(Required(plan, where, "dxf"), At(where, "dxf"));
    where = At(where, "dxf");
    if (name.empty() || name.find('\0') != std::string::npos)
        Fail(where, "must name a file");
    fs::path path = fs::u8path(name);
    if (path.is_relative() && !folder.empty())
        path = fs::u8path(folder) / path;
    std::shared_ptr<dxf::PlanDrawing> drawing;
    try {
        drawing = dxf::LoadPlanDrawing(path.u8string(), name);
    } catch (const dxf::DxfError& bad) {
        Fail(where, name + ": " + bad.what());
    }
    scenario.plan = std::move(drawing->elements);
    drawing->elements.clear();
    planIds.reserve(scenario.plan.size());
    for (size_t i = 0; i < scenario.plan.size(); ++i) {
        scenario.plan[i].index = (Int32)i + 1;
        planIds.emplace(scenario.plan[i].id, i);
    }
    scenario.codePage = drawing->coding.page;
    scenario.drawing = std::move(drawing);
}

bool IsDrawingFile(const std::string& path)
{
    std::string extension = std::filesystem::u8path(path).extension().u8string();
    for (char& c : extension)
        c = (char)std::tolower((unsigned char)c);
    return extension == ".dxf";
}

// A text as a JSON string. (Written here rather than with nlohmann::json,
// whose every use weighs on the Windows host's debug information, which Wine
// keeps in memory whole.)
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if ((unsigned char)c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", (unsigned)(unsigned char)c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

Scenario DrawingScenario(const std::string& path, std::string* text)
{
    namespace fs = std::filesystem;
    const std::string json = "{\n \"description\": " + JsonString("The plan of " + path) +
                             ",\n \"plan\": {\"dxf\": " + JsonString(fs::absolute(fs::u8path(path)).u8string()) +
                             "},\n \"steps\": []\n}";
    if (text != nullptr)
        *text = json;
    try {
        return ParseScenario(json, fs::u8path(path).stem().u8string());
    } catch (const ScenarioError& bad) {
        throw std::runtime_error(bad.what());  // the message names the drawing itself
    }
}

}  // namespace host
