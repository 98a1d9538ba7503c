#include "scenario/dxf/DxfScenario.h"

#include "scenario/dxf/DxfPlan.h"

#include <cctype>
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
    scenario.drawing = std::move(drawing);
}

bool IsDrawingFile(const std::string& path)
{
    std::string extension = std::filesystem::u8path(path).extension().u8string();
    for (char& c : extension)
        c = (char)std::tolower((unsigned char)c);
    return extension == ".dxf";
}

}  // namespace host
