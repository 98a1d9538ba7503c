// The bench's runs of plans read from drawings: at each of the drawing
// sizes, a DXF drawing of that many TEXTs (an R2000 drawing's groups, in
// millimetres far from the origin, about 90 bytes a TEXT) is the plan of a
// scenario that makes every text capitals and aligns every text, run whole
// as `zarik-host run` runs it: the drawing read, the module's work, the
// results and plan-after.dxf written. Beside it, in the same rounds, the
// reader's bare parse of the same drawing (its groups, header, layers,
// blocks and entities) and the plan made from it; the bytes the parse holds
// and the run's peak, in a process of its own.
#ifndef ZARIK_HOST_BENCH_DXF_RUNS_H
#define ZARIK_HOST_BENCH_DXF_RUNS_H

#include "bench/BenchOptions.h"
#include "bench/PeakMemory.h"
#include "bench/Timing.h"

#include <filesystem>
#include <map>

namespace host {

struct DrawingRuns {
    std::map<int, double> parseSeconds, planSeconds, runSeconds;  // medians, per size
    std::map<int, double> fileBytes;   // the drawing's size
    std::map<int, double> heldBytes;   // what the bare parse holds: the bytes, its groups and entities
    std::map<int, double> peakBytes;   // of the whole run; none where it is not measured
};

// The drawings and scenarios go to folder. Throws BenchFailure when a run
// does not pass.
DrawingRuns DxfPlanRuns(const BenchOptions& options, const std::filesystem::path& folder, PeakMemory& peakMemory);

}  // namespace host

#endif
