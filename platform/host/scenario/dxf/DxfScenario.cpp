#include "scenario/dxf/DxfScenario.h"

#include "scenario/dxf/DxfPlan.h"
#include "scenario/dxf/DxfShapes.h"
#include "util/OutOfMemory.h"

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
    // A drawing is read whole: one larger than a text can hold runs out of
    // memory at once, before a byte of it is read.
    std::error_code noSize;
    const uintmax_t size = fs::file_size(path, noSize);
    if (!noSize)
        CheckFitsInText(size, path.u8string(), "reading the drawing");
    std::shared_ptr<dxf::PlanDrawing> drawing;
    try {
        try {
            drawing = dxf::LoadPlanDrawing(path.u8string(), name);
        } catch (const dxf::DxfError& bad) {
            Fail(where, name + ": " + bad.what());
        }
        scenario.plan = std::move(drawing->elements);
        drawing->elements.clear();
        scenario.layers = drawing->layers;
        planIds.reserve(scenario.plan.size());
        for (size_t i = 0; i < scenario.plan.size(); ++i) {
            scenario.plan[i].index = (Int32)i + 1;
            planIds.emplace(scenario.plan[i].id, i);
        }
        scenario.geometry = dxf::GeometryOf(*drawing, scenario.plan);
    } catch (const std::bad_alloc&) {
        // Named by the path it was read from: the file to look at is the
        // drawing, not the scenario that names it.
        drawing.reset();
        scenario.geometry.reset();
        scenario.plan = std::vector<Element>();
        PlanIds().swap(planIds);
        throw OutOfMemory(path.u8string(), "reading the drawing");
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

}  // namespace host
