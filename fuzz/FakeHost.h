// What the fuzz programs that drive the module's commands share: a host
// table filled with fakes, sinks that turn every problem GSRoot or DG notices
// into a finding, and the check that the module released every handle the
// fake host handed over.
#ifndef ZARIK_FUZZ_FAKE_HOST_H
#define ZARIK_FUZZ_FAKE_HOST_H

#include "Finding.h"
#include "HostTable.h"

#include <cstddef>
#include <string>

namespace fuzz {

// Once per process: GSRoot's and DG's problems become findings, the trace
// and DG's notices are dropped.
void InstallSinks();

// Hands table to the module; the fakes it holds answer every call.
void HandTable(API_HostEntry (&table)[API_HostTableSize]);

// Live handles now, to compare with after a command.
size_t LiveHandles();
// Fatal unless exactly `expected` handles are live.
void ExpectLiveHandles(size_t expected, const char* when);

}  // namespace fuzz

#endif
