#include "dxf/DxfScenario.h"

#include "OutOfMemory.h"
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
        planIds.reserve(scenario.plan.size());
        for (size_t i = 0; i < scenario.plan.size(); ++i) {
            scenario.plan[i].index = (Int32)i + 1;
            planIds.emplace(scenario.plan[i].id, i);
        }
    } catch (const std::bad_alloc&) {
        // Named by the path it was read from: the file to look at is the
        // drawing, not the scenario that names it.
        drawing.reset();
        scenario.plan = std::vector<Element>();
        PlanIds().swap(planIds);
        throw OutOfMemory(path.u8string(), "reading the drawing");
    }
    scenario.drawing = std::move(drawing);
}

bool IsDrawingFile(const std::string& path)
{
    // The extension includes its dot, and a file named just ".dxf" has none, so it doesn't count
    // as a drawing.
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
    // The drawing named as a scenario file beside it names it, by its file
    // name alone: a session saved from this scenario (serve's Save) keeps its
    // plan, and so replays from beside the drawing, on any machine and after
    // the folder has moved.
    const fs::path drawing = fs::u8path(path);
    const std::string fileName = drawing.filename().u8string();
    const std::string json = "{\n \"description\": " + JsonString("The plan of " + fileName) +
                             ",\n \"plan\": {\"dxf\": " + JsonString(fileName) + "},\n \"steps\": []\n}";
    if (text != nullptr)
        *text = json;
    try {
        return ParseScenario(json, drawing.stem().u8string(), drawing.parent_path().u8string());
    } catch (const ScenarioError& bad) {
        // The message names the drawing as the user gave it, not as the
        // scenario of its plan does.
        std::string message = bad.what();
        if (message.rfind(fileName + ": ", 0) == 0)
            message.erase(0, fileName.size() + 2);
        throw std::runtime_error(path + ": " + message);
    }
}

}  // namespace host
