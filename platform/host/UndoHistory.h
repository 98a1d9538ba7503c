// Named changes: what the host's undo would take back, one entry per closed
// change with the element changes made inside it.
#ifndef ZARIK_HOST_UNDO_HISTORY_H
#define ZARIK_HOST_UNDO_HISTORY_H

#include "Plan.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What one host call changed of one element: its text (entry 152) or its
// place (entry 156, boxBefore and boxAfter set).
struct ElementChange {
    std::string                elementId;
    std::optional<std::string> before;
    std::optional<std::string> after;
    std::optional<Box>         boxBefore;
    std::optional<Box>         boxAfter;
};

// The changes of one named change; a deque, so that a change of a whole
// floor grows without ever being copied.
struct NamedChange {
    std::string               title;
    std::deque<ElementChange> changes;
};

// Named changes in order; a deque, so that closing one never copies those
// before it.
using NamedChanges = std::deque<NamedChange>;

class UndoHistory {
public:
    bool IsOpen() const { return open.has_value(); }
    const NamedChange* Open() const { return open ? &*open : nullptr; }
    // Both answer false, changing nothing, when a change is already open / none is open.
    bool OpenChange(const std::string& title);
    bool CloseChange();
    // Records an element change in the open named change; false when none is open.
    bool Record(ElementChange change);

    const NamedChanges& Closed() const { return closed; }
    // The closed changes, handed over; the history keeps none of them.
    NamedChanges        TakeClosed()
    {
        NamedChanges taken;
        taken.swap(closed);
        return taken;
    }

private:
    std::optional<NamedChange> open;
    NamedChanges               closed;
};

}  // namespace host

#endif
