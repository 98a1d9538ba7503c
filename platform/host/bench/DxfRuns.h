// The bench's row for a plan read from a drawing: at each size, a DXF
// drawing of that many entities (half texts, half lines, in millimetres far
// from the origin) is the plan of a scenario that makes every text capitals
// and aligns every line, run whole as `zarik-host run` runs it: the drawing
// read, the module's work, the results and plan-after.dxf written.
#ifndef ZARIK_HOST_BENCH_DXF_RUNS_H
#define ZARIK_HOST_BENCH_DXF_RUNS_H

#include "bench/BenchOptions.h"
#include "bench/Timing.h"

#include <filesystem>

namespace host {

// The drawings and scenarios go to folder. Throws BenchFailure when a run
// does not pass.
Figure DxfPlanRuns(const BenchOptions& options, const std::filesystem::path& folder);

}  // namespace host

#endif
