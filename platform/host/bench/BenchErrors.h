// How a measurement of zarik-host bench goes wrong.
#ifndef ZARIK_HOST_BENCH_ERRORS_H
#define ZARIK_HOST_BENCH_ERRORS_H

#include <stdexcept>

namespace host {

// What the bench was given cannot be used: a module that does not load or
// has no menu, a folder that cannot be made. Exit status 2.
struct BenchBadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A run whose outcome makes its figure meaningless: the module left its work
// undone, the host noted problems, a scenario failed. Exit status 1.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace host

#endif
