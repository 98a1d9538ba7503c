// The ways an operating system tells zarik-host serve to stop: SIGINT and
// SIGTERM on Linux, the console's Ctrl-C, Ctrl-Break and close events on
// Windows. The one place that knows which system it runs on for this.
#ifndef ZARIK_HOST_SERVE_STOP_SIGNALS_H
#define ZARIK_HOST_SERVE_STOP_SIGNALS_H

#include <chrono>
#include <string>

namespace host {

class StopSignals {
public:
    // Made before any other thread starts: on Linux the signals are then
    // taken by the thread that waits here alone (every later thread has
    // them blocked).
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits at most for timeout; what the system said ("interrupted", "told
    // to stop"), or empty when it said nothing.
    std::string Wait(std::chrono::milliseconds timeout);
};

}  // namespace host

#endif
