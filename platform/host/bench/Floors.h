// The floors of zarik-host bench: the host calls and trace lines of each
// command, made by a plain loop without the module's logic, so that a
// command's time beside its floor's is the module's own overhead.
#ifndef ZARIK_HOST_BENCH_FLOORS_H
#define ZARIK_HOST_BENCH_FLOORS_H

#include "bench/BenchPlan.h"
#include "session/HostSession.h"

namespace host {

// The case change's host calls and trace lines: every entry fetched, traced
// and written back as it came, inside one named change.
void UppercaseFloor(const HostSession& session);

// The align command's host calls and trace lines: the change, the two
// inputs, the selection, and for each entry its type, element, box and drag.
void AlignFloor(const HostSession& session, const AlignCase& line);

}  // namespace host

#endif
