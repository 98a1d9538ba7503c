// What zarik-host bench is asked to measure (its options are the command's,
// commands/BenchCommand.cpp).
#ifndef ZARIK_HOST_BENCH_OPTIONS_H
#define ZARIK_HOST_BENCH_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

namespace host {

struct BenchOptions {
    std::vector<int>           sizes = {1000, 10000, 100000};  // ascending, each once
    std::vector<int>           drawingSizes = {100000, 1000000};  // TEXTs of the drawings, likewise
    int                        warmups = 1;
    int                        repetitions = 7;
    std::string                module;
    std::optional<std::string> keep;  // folder for the scenario files and their results
    std::optional<std::string> json;  // the figures as JSON too
};

}  // namespace host

#endif
