// Named changes: the host's undo history. The closed changes applied to the
// plan, one entry per change with the element changes made inside it; the
// changes taken back by an undo, which a redo applies again until a new
// change is closed; and the change open now.
#ifndef ZARIK_HOST_UNDO_HISTORY_H
#define ZARIK_HOST_UNDO_HISTORY_H

#include "session/Plan.h"

#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace host {

// What one host call changed of one element: its text (entry 152: before
// and after) or its place (entry 156: boxBefore and boxAfter), never both.
// The two share their room, so that a whole floor's history stays small.
class ElementChange {
public:
    std::string elementId;

    static ElementChange OfText(std::string id, std::optional<std::string> before, std::optional<std::string> after);
    static ElementChange OfPlace(std::string id, const Box& before, const Box& after);

    // A change of place's texts are none.
    const std::optional<std::string>& before() const;
    const std::optional<std::string>& after() const;
    // Null for a change of text.
    const Box* boxBefore() const;
    const Box* boxAfter() const;

private:
    struct Texts {
        std::optional<std::string> before, after;
    };
    struct Places {
        Box before, after;
    };
    std::variant<Texts, Places> what;
};

// The changes of one named change; a deque, so that a change of a whole
// floor grows without ever being copied. serial numbers the changes in the
// order they were opened, from 1, so that one is known again after it has
// been undone and redone.
struct NamedChange {
    std::string               title;
    std::deque<ElementChange> changes;
    size_t                    serial = 0;
    size_t                    bytes = 0;  // about what it holds, its element changes and their texts
};

// Named changes in order; a deque, so that closing one never copies those
// before it.
using NamedChanges = std::deque<NamedChange>;

// What the history keeps, as a CAD program keeps an undo history of a
// bounded size: past it the oldest applied changes are let go (they can no
// longer be undone), but never the latest, however large, so that a whole
// floor's command can always be undone.
constexpr size_t UndoBytesKept = 64u << 20;

class UndoHistory {
public:
    explicit UndoHistory(size_t bytesKept = UndoBytesKept) : bytesKept(bytesKept) {}

    bool IsOpen() const { return open.has_value(); }
    const NamedChange* Open() const { return open ? &*open : nullptr; }
    // Both answer false, changing nothing, when a change is already open / none is open.
    // Closing one discards the changes that could be redone.
    bool OpenChange(const std::string& title);
    bool CloseChange();
    // Records an element change in the open named change; false when none is open.
    bool Record(ElementChange change);

    // The closed changes applied to the plan, oldest first.
    const NamedChanges& Closed() const { return closed; }
    // The changes an undo took back, in the order they were made: the next
    // redo applies the first.
    const NamedChanges& Undone() const { return undone; }
    // The serial the next change opened gets.
    size_t NextSerial() const { return serials + 1; }
    // The oldest applied changes let go to keep the history in its bytes,
    // and the changes applied, those let go included: a count that an undo
    // lowers and a change closed or redone raises, whatever was let go.
    size_t Dropped() const { return dropped; }
    size_t Applied() const { return dropped + closed.size(); }
    // What the closed and undone changes hold, about.
    size_t Bytes() const { return bytes; }

    // Takes back the last count applied changes, the latest first, each
    // element change of it in reverse order: every text and box as it was
    // before. Redo applies the first count undone ones again, in the order
    // they were made: every text and box as it was after. Both change the
    // elements through plan and answer false, changing nothing, when a change
    // is open or fewer than count changes can be undone / redone.
    bool Undo(Plan& plan, size_t count);
    bool Redo(Plan& plan, size_t count);

    // The closed changes, handed over; the history keeps none of them.
    NamedChanges TakeClosed()
    {
        NamedChanges taken;
        taken.swap(closed);
        for (const NamedChange& change : taken)
            bytes -= change.bytes;
        return taken;
    }
    NamedChanges TakeUndone()
    {
        NamedChanges taken;
        taken.swap(undone);
        for (const NamedChange& change : taken)
            bytes -= change.bytes;
        return taken;
    }

private:
    std::optional<NamedChange> open;
    NamedChanges               closed;
    NamedChanges               undone;
    size_t                     serials = 0;
    size_t                     bytesKept;
    size_t                     bytes = 0;
    size_t                     dropped = 0;
};

}  // namespace host

#endif
