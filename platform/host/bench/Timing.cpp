/*
 * Reads the bench's clock and times several things in rounds. MeasureSideBySide runs everything
 * once per round, keeps the times of the rounds after the warm-ups, and reduces each list with
 * Median.
 */
#include "bench/Timing.h"

#include <algorithm>
#include <chrono>

#if !defined(_WIN32)
#  include <time.h>
#endif

namespace host {

double Now()
{
#if defined(_WIN32)
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
#endif
}

double Median(std::vector<double> values)
{
    // Needs at least one value. Sorted {1, 2, 4} gives 2; {1, 2, 4, 9} gives (2 + 4) / 2 = 3.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> MeasureSideBySide(const std::vector<Timed>& timed, int warmups, int repetitions)
{
    std::vector<std::vector<double>> times(timed.size());
    for (int i = 0; i < warmups + repetitions; ++i) {
        for (size_t t = 0; t < timed.size(); ++t) {
            timed[t].setUp();
            const double start = Now();
            timed[t].run();
            // Taken before tearDown, so that its cost stays out of the figure.
            const double time = Now() - start;
            timed[t].tearDown();
            // With 2 warm-ups and 5 repetitions, rounds 0 and 1 are dropped and 2 to 6 kept.
            if (i >= warmups)
                times[t].push_back(time);
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& each : times)
        medians.push_back(Median(each));
    return medians;
}

}  // namespace host
