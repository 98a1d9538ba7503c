#include "bench/DxfRuns.h"

#include "bench/BenchErrors.h"
#include "run/ScenarioFile.h"
#include "util/AtomicFile.h"
#include "util/NumberText.h"

#include <cstdio>
#include <sstream>

namespace host {

namespace {

namespace fs = std::filesystem;

// A drawing of size entities in the form an R2000 drawing has them (header
// and entities, each entity with its handle and layer): even ones texts,
// odd ones lines, in a grid of 100 columns 2 m apart.
std::string Drawing(int size)
{
    std::ostringstream out;
    auto group = [&out](int code, const std::string& value) {
        out << (code < 10 ? "  " : code < 100 ? " " : "") << code << "\n" << value << "\n";
    };
    group(0, "SECTION");
    group(2, "HEADER");
    group(9, "$ACADVER");
    group(1, "AC1015");
    group(9, "$DWGCODEPAGE");
    group(3, "ANSI_1252");
    group(0, "ENDSEC");
    group(0, "SECTION");
    group(2, "ENTITIES");
    for (int i = 0; i < size; ++i) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        const double x = 250000.0 + (i % 100) * 2000.0, y = 480000.0 + (i / 100) * 1500.0;
        if (i % 2 == 0) {
            group(0, "TEXT");
            group(5, handle);
            group(8, "A-ANNO");
            group(10, NumberText(x));
            group(20, NumberText(y));
            group(30, "0");
            group(40, "200");
            group(1, "Room " + std::to_string(i) + " north wing");
        } else {
            group(0, "LINE");
            group(5, handle);
            group(8, "A-WALL");
            group(10, NumberText(x));
            group(20, NumberText(y));
            group(30, "0");
            group(11, NumberText(x + 1500));
            group(21, NumberText(y + 700));
            group(31, "0");
        }
    }
    group(0, "ENDSEC");
    group(0, "EOF");
    return out.str();
}

// The drawing's name is the bench's own ("drawing-1000.dxf"), plain text in JSON.
std::string Scenario(const std::string& drawing)
{
    return "{\n"
           " \"description\": \"The bench's drawing: every text made capitals, every line aligned onto one line.\",\n"
           " \"plan\": {\"dxf\": \"" + drawing + "\"},\n"
           " \"selection\": {\"type\": \"text\"},\n"
           " \"steps\": [\n"
           "  {\"menu\": \"To Uppercase\"},\n"
           "  {\"select\": {\"layer\": \"A-WALL\"}},\n"
           "  {\"menu\": \"Align...\"},\n"
           "  {\"click\": {\"dialog\": \"Align\", \"direction\": \"vertical\"}},\n"
           "  {\"point\": [240000, 470000]},\n"
           "  {\"lineEnd\": [240000, 900000]}\n"
           " ]\n"
           "}\n";
}

}  // namespace

Figure DxfPlanRuns(const BenchOptions& options, const fs::path& folder)
{
    std::vector<ScenarioFileRequest> requests;
    for (int size : options.sizes) {
        const std::string name = "drawing-" + std::to_string(size);
        WriteFileAtomically((folder / (name + ".dxf")).u8string(), Drawing(size));
        ScenarioFileRequest request;
        request.scenario = (folder / (name + ".json")).u8string();
        request.module = options.module;
        request.out = (folder / name).u8string();
        request.trace = (folder / (name + ".trace")).u8string();
        WriteFileAtomically(request.scenario, Scenario(name + ".dxf"));
        requests.push_back(request);
    }
    std::vector<Timed> runs;
    std::ostringstream quiet;
    for (size_t i = 0; i < requests.size(); ++i) {
        const int size = options.sizes[i];
        const ScenarioFileRequest& request = requests[i];
        runs.push_back({[] {},
                        [&quiet, size, request] {
                            quiet.str("");
                            if (RunScenarioFile(request, quiet, quiet) != ExitHeld)
                                throw BenchFailure("the drawing of " + std::to_string(size) +
                                                   " entities did not pass:\n" + quiet.str());
                        },
                        [] {}});
    }
    const std::vector<double> medians = MeasureSideBySide(runs, options.warmups, options.repetitions);
    Figure figure{"DXF plan run", "run", {}};
    for (size_t i = 0; i < requests.size(); ++i)
        figure.seconds[options.sizes[i]] = medians[i];
    return figure;
}

}  // namespace host
