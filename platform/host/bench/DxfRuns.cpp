/*
 * Measures plans that come from DXF drawings. For every drawing size it writes a generated drawing
 * and a scenario naming it into the folder, then times the bare parse, the making of the plan and
 * the whole scenario run side by side. After the timing, each scenario is handed to the peak
 * memory measurement. A run that does not pass, or a memory measurement that reports a failure,
 * throws BenchFailure, and no figures are returned.
 */
#include "bench/DxfRuns.h"

#include "bench/BenchErrors.h"
#include "bench/CountedSummary.h"
#include "run/ScenarioFile.h"
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfPlan.h"
#include "util/AtomicFile.h"
#include "util/NumberText.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace host {

namespace {

namespace fs = std::filesystem;

// A drawing of size TEXTs in the form an R2000 drawing has them (header and
// entities, each entity with its handle and layer), in a grid of 100
// columns 2 m apart.
std::string Drawing(int size)
{
    std::ostringstream out;
    auto group = [&out](int code, const std::string& value) {
        // A DXF group is two lines, the code and its value. Codes are padded to three columns, so
        // 0 gets two spaces in front and 10 gets one.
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
        // Handles are hexadecimal and count up from 100, so no two TEXTs share one; the
        // seventeenth, i = 16, has 110.
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        // For i = 123 the TEXT stands in column 23 of row 1, at x 296000 and y 481500.
        const double x = 250000.0 + (i % 100) * 2000.0, y = 480000.0 + (i / 100) * 1500.0;
        group(0, "TEXT");
        group(5, handle);
        group(8, "A-ANNO");
        group(10, NumberText(x));
        group(20, NumberText(y));
        group(30, "0");
        group(40, "200");
        group(1, "Room " + std::to_string(i));
    }
    group(0, "ENDSEC");
    group(0, "EOF");
    return out.str();
}

// The drawing's name is the bench's own ("drawing-1000.dxf"), plain text in JSON.
std::string Scenario(const std::string& drawing)
{
    // Both points of the line have x 240000, which makes it vertical and puts it left of the grid,
    // whose first column is at 250000.
    return "{\n"
           " \"description\": \"The bench's drawing: every text made capitals and aligned onto one line.\",\n"
           " \"plan\": {\"dxf\": \"" + drawing + "\"},\n"
           " \"selection\": {\"type\": \"text\"},\n"
           " \"steps\": [\n"
           "  {\"menu\": \"To Uppercase\"},\n"
           "  {\"menu\": \"Align...\"},\n"
           "  {\"click\": {\"dialog\": \"Align\", \"direction\": \"vertical\"}},\n"
           "  {\"point\": [240000, 470000]},\n"
           "  {\"lineEnd\": [240000, 3000000]}\n"
           " ]\n"
           "}\n";
}

// What the parse holds, by the capacity of what it keeps.
double HeldBytes(const dxf::Drawing& drawing)
{
    // Capacity rather than size, since reserved room takes memory too. Memory that a single group
    // or entity might own outside these containers is not included.
    return (double)drawing.bytes.capacity() + (double)drawing.groups.capacity() * sizeof(dxf::Group) +
           (double)drawing.entities.capacity() * sizeof(dxf::Entity);
}

}  // namespace

DrawingRuns DxfPlanRuns(const BenchOptions& options, const fs::path& folder, PeakMemory& peakMemory)
{
    const std::vector<int>& sizes = options.drawingSizes;
    DrawingRuns figures;
    std::vector<ScenarioFileRequest> requests;
    std::vector<std::string> drawings;
    for (int size : sizes) {
        const std::string name = "drawing-" + std::to_string(size);
        // Let go at the end of each pass, so only one drawing's text is held here at a time.
        const std::string bytes = Drawing(size);
        figures.fileBytes[size] = (double)bytes.size();
        drawings.push_back((folder / (name + ".dxf")).u8string());
        WriteFileAtomically(drawings.back(), bytes);
        ScenarioFileRequest request;
        request.scenario = (folder / (name + ".json")).u8string();
        request.module = options.module;
        request.out = (folder / name).u8string();
        request.trace = (folder / (name + ".trace")).u8string();
        WriteFileAtomically(request.scenario, Scenario(name + ".dxf"));
        requests.push_back(request);
    }
    // Three things a size, side by side: the bare parse, the plan, the run.
    std::vector<Timed> timed;
    // The runs' summaries counted, never held: at a million TEXTs one would
    // be more than a string stream holds in a 32-bit process.
    CountedSummary counted;
    std::ostream quiet(&counted);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        const std::string drawing = drawings[i];
        const ScenarioFileRequest& request = requests[i];
        timed.push_back({[] {},
                         [&figures, size, drawing] {
                             const dxf::Drawing read = dxf::ReadDrawing(drawing, drawing);
                             figures.heldBytes[size] = HeldBytes(read);
                         },
                         [] {}});
        // Starts again from the file's path, so it does not reuse the parse above; the result is
        // dropped.
        timed.push_back({[] {}, [drawing] { dxf::LoadPlanDrawing(drawing, drawing); }, [] {}});
        timed.push_back({[] {},
                         [&counted, &quiet, size, request] {
                             // An error state left on the stream by one run would make the next
                             // write nothing, so the count, the kept start and the state all begin
                             // afresh.
                             counted.Restart();
                             quiet.clear();
                             if (RunScenarioFile(request, quiet, quiet) != ExitHeld)
                                 throw BenchFailure("the drawing of " + std::to_string(size) +
                                                    " TEXTs did not pass:\n" + counted.Start());
                         },
                         [] {}});
    }
    const std::vector<double> medians = MeasureSideBySide(timed, options.warmups, options.repetitions);
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Three entries were pushed for each size, so size i owns the medians 3 * i to 3 * i + 2;
        // the second size has 3, 4 and 5.
        figures.parseSeconds[sizes[i]] = medians[3 * i];
        figures.planSeconds[sizes[i]] = medians[3 * i + 1];
        figures.runSeconds[sizes[i]] = medians[3 * i + 2];
        const ScenarioFileRequest& request = requests[i];
        std::string failure;
        // The arguments repeat the request as a command line. When no bytes come back and failure
        // stays empty, the size is left out of peakBytes and the table shows a dash for it.
        if (std::optional<double> bytes = peakMemory.Of({"run", request.scenario, "--module", request.module,
                                                         "--out", *request.out, "--trace", *request.trace},
                                                        failure))
            figures.peakBytes[sizes[i]] = *bytes;
        if (!failure.empty())
            throw BenchFailure(failure);
    }
    return figures;
}

}  // namespace host
