// What made each handle the host hands out, as GSRoot keeps it: a code of
// what it is (a memo's field, a parameter record's array, the selection's
// marquee or entries, or a block the module allocated itself), of which
// element and in which step. Made in a few instructions when the handle is
// made; made text ("memo polyCoords of t1 (step 3)") only when the ledger or
// a leak is shown, by the formatter the session's scope installs.
#ifndef ZARIK_HOST_HANDLE_TAGS_H
#define ZARIK_HOST_HANDLE_TAGS_H

#include "GSRootControl.h"
#include "HostTypes.h"
#include "session/Plan.h"

#include <string>

namespace host {

// A memo's field, by its place in API_ElementMemoHandles, of the element of
// plan index element, made in step.
gsroot::HandleTag MemoFieldTag(const Plan& plan, size_t field, Int32 element, int step);
// The array of the memo's parameter record number record (from 1).
gsroot::HandleTag ParamArrayTag(const Plan& plan, int record, Int32 element, int step);
gsroot::HandleTag SelectionMarqueeTag(int step);
gsroot::HandleTag SelectionEntriesTag(int step);
// A block the module allocated itself (AllocateHandle).
gsroot::HandleTag ModuleAllocationTag(int step);

// The text of a code made above, the plan naming its element.
std::string HandleTagText(const Plan& plan, gsroot::HandleTag tag);

// " (step 3)", " (start-up)" (step 0) or " (shut-down)" (step -1).
std::string WhenText(int step);

}  // namespace host

#endif
