// What zarik-host bench found, as its table and as JSON.
#ifndef ZARIK_HOST_BENCH_TABLE_H
#define ZARIK_HOST_BENCH_TABLE_H

#include "bench/BenchOptions.h"
#include "bench/DxfRuns.h"
#include "bench/Timing.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace host {

struct BenchResults {
    // Each command followed by its floor, then the scenario run; a median
    // for every size.
    std::vector<Figure>   figures;
    std::map<int, double> peakBytes;  // of the scenario run, per size; none where it is not measured
    std::map<int, double> callsPeakBytes;  // of the scenario run with --calls
    std::map<int, double> outputBytes;     // what the plain run wrote: the out folder and the summary
    std::map<int, double> traceBytes;      // the module's trace of it
    std::vector<double>   loadTimes;  // seconds of each load to ready
    DrawingRuns           drawings;   // at the drawing sizes
};

// The table: microseconds per element at each size, the growth from the
// smallest plan to the largest, the module-to-floor ratios, the peak memory
// and the load time; then the runs of drawings, per TEXT: their bare parse,
// their plan, the whole run, the bytes the parse holds and the run's peak.
void WriteTable(std::ostream& out, const BenchOptions& options, const BenchResults& results);

// The same figures as a JSON document.
std::string ResultsJson(const BenchOptions& options, const BenchResults& results);

}  // namespace host

#endif
