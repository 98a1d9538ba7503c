// The commands of zarik-host bench beside their floors: "To Uppercase" and
// the align command in each direction, each beside the same host calls made
// by a plain loop (Floors.h), at every size.
#ifndef ZARIK_HOST_BENCH_COMMAND_FIGURES_H
#define ZARIK_HOST_BENCH_COMMAND_FIGURES_H

#include "bench/BenchOptions.h"
#include "bench/ReadyModule.h"
#include "bench/Timing.h"

#include <ostream>
#include <vector>

namespace host {

// The figures, in the table's order: each command, then its floor.
std::vector<Figure> CommandFigureRows();

// Every command and its floor at every size, in turns: each round runs all of
// them once, so that the sizes and the floors see the machine alike. module
// is ready in a session of its own; each run works a fresh one. Fills the
// seconds of figures (CommandFigureRows()); progress goes to err. Throws
// BenchFailure for a run that went wrong.
void MeasureCommands(const BenchOptions& options, ReadyModule& module, std::vector<Figure>& figures,
                     std::ostream& err);

}  // namespace host

#endif
