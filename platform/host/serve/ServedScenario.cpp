#include "serve/ServedScenario.h"

#include "run/ScenarioReader.h"
#include "scenario/dxf/DxfScenario.h"
#include "serve/Assets.h"
#include "serve/SourceMembers.h"

#include <filesystem>
#include <stdexcept>

namespace host {

namespace {

const std::vector<std::string> Kept = {"host", "plan", "selection"};
const std::vector<std::string> Unread = {"steps", "expectAtEnd"};

// The file's text, its steps and expectations emptied, read by the reader.
ServedScenario Served(std::string text, const std::string& name, const std::string& folder)
{
    ServedScenario served;
    std::vector<size_t> entries;
    try {
        served.sourceText = SourceMembers(text, Kept, Unread, &entries);
    } catch (const ScenarioError&) {
        // Text that is no JSON object: the reader's own words for what is
        // wrong and where (a text refused is left as the file has it).
        ParseScenario(text, name, folder);
        throw;
    }
    served.stepsLeft = entries[0];
    served.scenario = ParseScenario(text, name, folder);
    return served;
}

}  // namespace

ServedScenario LoadServedScenario(const std::optional<std::string>& path)
{
    if (!path)
        return Served(std::string(EmbeddedFile("sample-plan.json")), "sample", "");
    if (IsDrawingFile(*path)) {
        ServedScenario served;
        std::string text;
        served.scenario = LoadScenarioFile(*path, &text);
        served.sourceText = SourceMembers(text, Kept);
        return served;
    }
    namespace fs = std::filesystem;
    try {
        return Served(ReadScenarioText(*path), fs::u8path(*path).stem().u8string(),
                      fs::u8path(*path).parent_path().u8string());
    } catch (const ScenarioError& bad) {
        throw std::runtime_error(*path + ": " + bad.where + ": " + bad.what());
    }
}

}  // namespace host
