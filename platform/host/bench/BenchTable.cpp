/*
 * Turns the measured figures into a text table and into JSON. Both use the same helpers for cost
 * per element, growth and module-to-floor ratio, so those numbers differ only in rounding. The
 * command and scenario figures are looked up by plan size, and a size without a figure makes the
 * lookup throw; the memory, output and drawing maps may lack sizes and are written as far as they
 * go. The order of the figures matters, since a floor is found by its place after its module.
 */
#include "bench/BenchTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace host {

namespace {

using nlohmann::json;

// Only a label, used in both outputs: it must name the clock that the seconds were really taken
// with on each platform.
const char* const clockName =
#if defined(_WIN32)
    "wall time";
#else
    "CPU time of the thread";
#endif

std::string Fixed(double value, int decimals)
{
    char text[64];
    // The number of decimals is passed as an argument for the star; a figure too long for the
    // buffer is cut off by snprintf rather than written past its end.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Grouped(int value)
{
    std::string digits = std::to_string(value), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is still to come: for 10000 that is
        // at i = 2, with 5 - 2 = 3 left, giving 10,000. The test on i keeps 100 from starting with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string Padded(const std::string& text, size_t width, bool right = true)
{
    if (text.size() >= width)
        return right ? " " + text : text;  // a column as wide as its heading still stands apart
    // With right set the spaces go in front, which lines up numbers; row names pass false and get
    // them behind.
    return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

double PerElement(const Figure& figure, int size)
{
    // 0.05 seconds for 10000 elements give 5 microseconds each.
    return figure.seconds.at(size) / size * 1e6;
}

// From the smallest size's per-element cost to the largest's.
double Growth(const Figure& figure, const std::vector<int>& sizes)
{
    // 1 means the cost rises in step with the plan; 2 microseconds at the smallest size and 3 at
    // the largest give 1.5. front and back are the smallest and largest because the sizes are
    // ascending.
    return PerElement(figure, sizes.back()) / PerElement(figure, sizes.front());
}

// A module's figure beside its floor, the figure after it.
double ModuleToFloor(const std::vector<Figure>& figures, size_t module, int size)
{
    // Both callers test for the kind "module" first. Such a figure must not be the last one, as
    // the element after it is read without a check. 6 seconds beside a floor of 4 give 1.5.
    return figures[module].seconds.at(size) / figures[module + 1].seconds.at(size);
}

}  // namespace

void WriteTable(std::ostream& out, const BenchOptions& options, const BenchResults& results)
{
    const std::vector<int>& sizes = options.sizes;
    const std::vector<Figure>& figures = results.figures;
    out << "zarik-host bench: " << options.module << "\n";
    out << "median of " << options.repetitions << " repetitions after " << options.warmups << " warm-up"
        << (options.warmups == 1 ? "" : "s") << ", " << clockName << "; microseconds per element\n\n";
    out << Padded("", 28, false);
    for (int size : sizes)
        out << Padded(Grouped(size), 10);
    out << Padded(Grouped(sizes.back()) + "/" + Grouped(sizes.front()), 18);
    for (int size : sizes)
        out << Padded("mod/floor " + Grouped(size), 19);
    out << "\n";
    for (size_t f = 0; f < figures.size(); ++f) {
        const Figure& figure = figures[f];
        out << Padded(figure.name + " (" + figure.kind + ")", 28, false);
        for (int size : sizes)
            out << Padded(Fixed(PerElement(figure, size), 2), 10);
        out << Padded(Fixed(Growth(figure, sizes), 2) + "x", 18);
        // Other kinds have no floor after them, so their rows stop at the growth column.
        if (figure.kind == "module")
            for (int size : sizes)
                out << Padded(Fixed(ModuleToFloor(figures, f, size), 2) + "x", 19);
        out << "\n";
    }
    out << "\npeak memory of `zarik-host run` of the scenario (a process of its own):";
    if (results.peakBytes.empty())
        out << " not measured on this target";
    // The total is given in units of 1024 * 1024 bytes, the share of one element cut down to whole
    // bytes.
    for (const auto& [size, bytes] : results.peakBytes)
        out << "  " << Grouped(size) << ": " << Fixed(bytes / (1024.0 * 1024.0), 1) << " MiB ("
            << Grouped((int)(bytes / size)) << " bytes per element)";
    out << "\n";
    if (!results.callsPeakBytes.empty()) {
        out << "the same with --calls:";
        for (const auto& [size, bytes] : results.callsPeakBytes)
            out << "  " << Grouped(size) << ": " << Fixed(bytes / (1024.0 * 1024.0), 1) << " MiB ("
                << Grouped((int)(bytes / size)) << " bytes per element)";
        out << "\n";
    }
    // This row is found by its name, but the plain run it is compared with is simply taken to be
    // the row before it, so the two must stay next to each other.
    const auto calls = std::find_if(figures.begin(), figures.end(),
                                    [](const Figure& figure) { return figure.name == "scenario run --calls"; });
    // Without the row, or with nothing before it, the comparison is left out; std::prev of the
    // first figure would step outside the vector.
    if (calls != figures.end() && calls != figures.begin()) {
        out << "scenario run --calls over the plain run:";
        for (int size : sizes)
            out << "  " << Grouped(size) << ": " << Fixed(calls->seconds.at(size) / std::prev(calls)->seconds.at(size), 2)
                << "x";
        out << "\n";
    }
    out << "output of the scenario run (result.json, pictures, summary), bytes per element:";
    for (const auto& [size, bytes] : results.outputBytes)
        out << "  " << Grouped(size) << ": " << Grouped((int)(bytes / size));
    out << "\n";
    out << "the module's trace of it, bytes per element:";
    for (const auto& [size, bytes] : results.traceBytes)
        out << "  " << Grouped(size) << ": " << Grouped((int)(bytes / size));
    out << "\n";
    out << "module load to ready (attach, the two exports, entries 1 to 3): "
        << Fixed(Median(results.loadTimes) * 1e3, 3) << " ms, "
        << "median of " << results.loadTimes.size() << "\n";

    const DrawingRuns& drawings = results.drawings;
    out << "\nplans read from drawings of TEXTs (every text made capitals and aligned); per TEXT\n\n";
    out << Padded("", 44, false);
    for (int size : options.drawingSizes)
        out << Padded(Grouped(size), 12);
    out << "\n";
    // The values are totals for a whole drawing, divided here by its number of TEXTs; scale then
    // turns seconds into microseconds and is 1 for bytes. 2 seconds for 100000 TEXTs print as
    // 20.00.
    auto row = [&](const std::string& name, const std::map<int, double>& values, double scale, int decimals) {
        out << Padded(name, 44, false);
        for (int size : options.drawingSizes) {
            const auto found = values.find(size);
            // A size without a value still fills its column with a dash, so the sizes after it
            // stay under their headings.
            out << Padded(found == values.end() ? "-" : Fixed(found->second / size * scale, decimals), 12);
        }
        out << "\n";
    };
    row("drawing read, bare parse (microseconds)", drawings.parseSeconds, 1e6, 2);
    row("its plan made (microseconds)", drawings.planSeconds, 1e6, 2);
    row("DXF plan run (microseconds)", drawings.runSeconds, 1e6, 2);
    row("drawing file (bytes)", drawings.fileBytes, 1, 1);
    row("held by the bare parse (bytes)", drawings.heldBytes, 1, 1);
    row("peak of the run, a process of its own (bytes)", drawings.peakBytes, 1, 1);
}

std::string ResultsJson(const BenchOptions& options, const BenchResults& results)
{
    const std::vector<int>& sizes = options.sizes;
    const std::vector<Figure>& figures = results.figures;
    json figuresJson = json::array();
    for (size_t f = 0; f < figures.size(); ++f) {
        const Figure& figure = figures[f];
        json entry = {{"name", figure.name}, {"kind", figure.kind}, {"growth", Growth(figure, sizes)}};
        for (int size : sizes) {
            // Indexing a key that is not there yet makes the inner object, so nothing has to be
            // set up first. The size becomes a string because JSON keys must be strings.
            entry["microsecondsPerElement"][std::to_string(size)] = PerElement(figure, size);
            if (figure.kind == "module")
                entry["moduleToFloor"][std::to_string(size)] = ModuleToFloor(figures, f, size);
        }
        figuresJson.push_back(entry);
    }
    json result = {{"module", options.module},
                   {"repetitions", options.repetitions},
                   {"warmups", options.warmups},
                   {"clock", clockName},
                   {"sizes", sizes},
                   {"figures", figuresJson},
                   {"loadToReadyMilliseconds", Median(results.loadTimes) * 1e3}};
    // These four maps are written as totals, not per element as in the table, and a map with no
    // entries leaves its key out of the document.
    for (const auto& [size, bytes] : results.peakBytes)
        result["peakMemoryBytes"][std::to_string(size)] = bytes;
    for (const auto& [size, bytes] : results.callsPeakBytes)
        result["callsPeakMemoryBytes"][std::to_string(size)] = bytes;
    for (const auto& [size, bytes] : results.outputBytes)
        result["outputBytes"][std::to_string(size)] = bytes;
    for (const auto& [size, bytes] : results.traceBytes)
        result["traceBytes"][std::to_string(size)] = bytes;
    json drawings = {{"sizes", options.drawingSizes}};
    // A size with no value is simply absent here, where the table shows a dash.
    auto perText = [&](const char* key, const std::map<int, double>& values, double scale) {
        for (const auto& [size, value] : values)
            drawings[key][std::to_string(size)] = value / size * scale;
    };
    perText("parseMicrosecondsPerText", results.drawings.parseSeconds, 1e6);
    perText("planMicrosecondsPerText", results.drawings.planSeconds, 1e6);
    perText("runMicrosecondsPerText", results.drawings.runSeconds, 1e6);
    perText("fileBytesPerText", results.drawings.fileBytes, 1);
    perText("parseHeldBytesPerText", results.drawings.heldBytes, 1);
    perText("runPeakBytesPerText", results.drawings.peakBytes, 1);
    result["drawings"] = drawings;
    return result.dump(2) + "\n";
}

}  // namespace host
