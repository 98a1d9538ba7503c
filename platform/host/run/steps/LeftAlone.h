// What a call into the module left undone, said in the summary: a command
// that found nothing selected (or nothing editable), and the selected
// elements it left alone, each with the reason the host sees (not editable,
// not a text, a label of another kind). Lines are written only where
// something was left: a run that skipped nothing reads as before.
#ifndef ZARIK_HOST_LEFT_ALONE_H
#define ZARIK_HOST_LEFT_ALONE_H

#include "run/steps/StepContext.h"

#include <cstddef>

namespace host {

// Where the session's logs stood before a call into the module.
struct WorkMark {
    size_t changes = 0;  // named changes applied (UndoHistory::Applied: those let go counted)
    size_t calls = 0;    // host calls kept (HostSession::Calls)
    int    selections = 0;  // calls of the selection entry made
};

WorkMark MarkWork(StepContext& run);

// After the call: a line for a selection the module was refused
// (APIERR_NOSEL), and one naming the selected elements that no named change
// closed since before changed, when the module took the selection.
void ShowLeftAlone(StepContext& run, const WorkMark& before);

}  // namespace host

#endif
