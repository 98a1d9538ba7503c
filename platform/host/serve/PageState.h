// What the web page of zarik-host serve shows of a session, as JSON: the
// add-on and its menus, the plan (the host's own picture of it, where plan
// coordinates land in the picture, its elements and the selection), what the
// module waits for, the open dialogs as DG draws them with their items, the
// undo history, the addresses opened and the problems. Made on the module's
// thread, which owns all of it.
#ifndef ZARIK_HOST_SERVE_PAGE_STATE_H
#define ZARIK_HOST_SERVE_PAGE_STATE_H

#include "RunState.h"
#include "ScenarioJson.h"

namespace host {

// The plan's picture marks the align lines drawn and the moves made since
// these counts of lines and closed named changes (the user's last command).
struct PlanMarks {
    size_t lines = 0;
    size_t changes = 0;
};

Json PageState(RunState& run, const PlanMarks& marks);

}  // namespace host

#endif
