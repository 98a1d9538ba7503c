// zarik-host bench: how the module's work and the host's grow with the plan.
// For plans of several sizes it measures, in one run, the case change on
// that many texts and text labels, the align command in each direction, a
// whole scenario run from its file, and the module's load to ready; beside
// each command, the floor: the same host calls and trace lines issued by a
// plain loop of the benchmark, without the module's logic. Each figure is the
// median of several repetitions after warm-up runs.
#ifndef ZARIK_HOST_BENCH_H
#define ZARIK_HOST_BENCH_H

#include "bench/BenchOptions.h"

#include <ostream>

namespace host {

// The table goes to out, progress and errors to err. Exit status 0 when
// every measurement ran and the module did its work each time, 2 for a
// module that cannot be used, 1 when a run went wrong (the module left the
// work undone, a scenario failed, problems or leaks).
int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host

#endif
