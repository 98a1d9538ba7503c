// The peak memory of `zarik-host run` of a scenario, each run in a process of
// its own. A process's peak as the system counts it starts from the peak of
// the process it was spawned from, so the runs are spawned by a small process
// forked before the benchmark grows, never by the benchmark itself. Linux
// only; elsewhere nothing is measured.
//
// The spawner's protocol, over two pipes: a request is the run's arguments,
// each ended by a NUL, after their length in bytes (uint32_t); its reply is
// two long longs, the run's exit status (-1: it could not be run) and its peak
// in KiB.
#ifndef ZARIK_HOST_BENCH_PEAK_MEMORY_H
#define ZARIK_HOST_BENCH_PEAK_MEMORY_H

#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <sys/types.h>
#endif

namespace host {

class PeakMemory {
public:
    // Forks the spawner; the bench's standard streams must be flushed first,
    // or what they hold is written twice.
    PeakMemory();
    ~PeakMemory();  // ends the spawner
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

    // The peak in bytes of this program run with runArgs, none when it cannot
    // be measured; failure says when the run did not pass.
    std::optional<double> Of(const std::vector<std::string>& runArgs, std::string& failure);

private:
#if !defined(_WIN32)
    pid_t pid = -1;
    int   toSpawner = -1;
    int   fromSpawner = -1;
#endif
};

}  // namespace host

#endif
