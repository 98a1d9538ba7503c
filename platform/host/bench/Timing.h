// The clock of zarik-host bench and its rounds: things timed side by side,
// each figure the median of its repetitions after warm-up runs. Times are the
// thread's CPU time on Linux (other processes on the machine do not count),
// wall time elsewhere.
#ifndef ZARIK_HOST_BENCH_TIMING_H
#define ZARIK_HOST_BENCH_TIMING_H

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace host {

// Seconds on the bench's clock.
double Now();
double Median(std::vector<double> values);

// One timed thing: run() timed, setUp() and tearDown() around it untimed.
struct Timed {
    std::function<void()> setUp, run, tearDown;
};

// The median of each of timed over warmups and repetitions, taken in turns
// (the first, the second, ..., the first again), so that a command and its
// floor see the machine alike.
std::vector<double> MeasureSideBySide(const std::vector<Timed>& timed, int warmups, int repetitions);

// A row of the bench's table.
struct Figure {
    std::string           name;     // "To Uppercase"
    std::string           kind;     // "module", "floor", "run"
    std::map<int, double> seconds;  // median per size
};

}  // namespace host

#endif
