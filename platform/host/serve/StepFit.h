// Whether a step the page sent still fits when its turn comes. The page
// shows what was so when it was sent; by the step's turn a dialog may be
// busy (its callback runs a command that waits for the user) or an item
// disabled, or Undo no longer offered, and a scenario file's step there is
// a problem, but a live user's is only a step that came too late: it is
// refused and listed, and the session goes on.
#ifndef ZARIK_HOST_SERVE_STEP_FIT_H
#define ZARIK_HOST_SERVE_STEP_FIT_H

#include "run/StepRunner.h"

#include <string>

namespace host {

// Why the step does not fit now, or empty when it may be taken (the step's
// own handler still refuses what it refuses).
std::string StepMisfit(const Step& step, StepRunner& run);

}  // namespace host

#endif
