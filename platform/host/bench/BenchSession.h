// The host side of one timed run of zarik-host bench: a session of its own
// over a fresh copy of the plan, all selected, the trace captured as
// zarik-host captures it, and the user's points answered at once.
#ifndef ZARIK_HOST_BENCH_SESSION_H
#define ZARIK_HOST_BENCH_SESSION_H

#include "bench/BenchPlan.h"
#include "session/HostSession.h"
#include "session/SessionScope.h"
#include "util/Trace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct BenchSession {
    TraceCapture                 trace;
    std::unique_ptr<HostSession> session;
    std::vector<std::string>     problems;
    size_t                       liveBefore = 0;
    std::optional<SessionScope>  scope;  // the session's hooks, for as long as it lives

    // A session over elements; line, when given, is the line the user draws.
    BenchSession(const std::vector<Element>& elements, const AlignCase* line);
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // What must hold after a run for its time to count: the named change
    // with every element in it, no problem, no handle left. Throws
    // BenchFailure naming what when it does not.
    void Check(const std::string& what, const std::string& title, size_t changed);
};

}  // namespace host

#endif
