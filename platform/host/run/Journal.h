// What happened since the previous expect. Every log of a run only grows --
// the trace, the problems, the calls per host entry, the shell's opens, the
// alerts, the inputs asked, the named changes opened -- so one mark of
// where each stood at the previous expect is all it takes to hand out what
// came after: the event checks' window, and the problems a failing step
// names as its cause. No log keeps a cursor of its own.
#ifndef ZARIK_HOST_JOURNAL_H
#define ZARIK_HOST_JOURNAL_H

#include "DGControl.h"
#include "session/HostSession.h"
#include "session/Problems.h"
#include "util/Trace.h"

#include <map>
#include <string>
#include <vector>

namespace host {

// What happened since the previous expect.
// The trace the window holds, read from the capture only when a check asks
// for it: most expects check no trace, and a whole floor's is megabytes.
struct TraceWindow {
    const TraceCapture* capture = nullptr;
    size_t              from = 0, to = 0;
    std::string Text() const { return capture != nullptr ? capture->Between(from, to) : std::string(); }
};

struct ExpectWindow {
    TraceWindow                       trace;
    std::map<int, int>                calls;  // per host entry
    std::vector<Problem>              problems;
    std::vector<ShellOpen>            opens;
    std::vector<dg::Alert>            alerts;
    std::vector<InputRequest>         inputs;
    // The module's changes of place (boxBefore and boxAfter set) since the
    // previous expect that the plan holds now, in the history: made in named
    // changes opened since then, or in the one open then, past what it held.
    // An undo takes a change's moves out of the history, a redo puts them
    // back; an undo or redo is itself no move of the module's.
    std::vector<const ElementChange*> moves;
};

class Journal {
public:
    // What the logs hold past the mark; the mark moves to their ends. The
    // moves are the undo history's own changes, by reference.
    ExpectWindow Take(const TraceCapture& trace, const HostSession& session, const std::vector<dg::Alert>& alerts);
    // The problems noted past the mark: those no expect has looked at yet.
    std::vector<Problem> ProblemsSince(const Problems& problems) const;

private:
    size_t           trace = 0;
    size_t           problems = 0;
    size_t           opens = 0;
    size_t           alerts = 0;
    size_t           inputs = 0;
    size_t           nextChange = 1;  // the serial of the first named change opened after the mark
    size_t           openChange = 0;  // the serial of the named change open at the mark; 0: none
    size_t           openSeen = 0;    // its element changes at the mark
    std::vector<int> calls;        // per host entry
};

}  // namespace host

#endif
