// Named changes: the host's undo history. The closed changes applied to the
// plan, one entry per change with the element changes made inside it; the
// changes taken back by an undo, which a redo applies again until a new
// change is closed; and the change open now.
#ifndef ZARIK_HOST_UNDO_HISTORY_H
#define ZARIK_HOST_UNDO_HISTORY_H

#include "session/Plan.h"

#include <algorithm>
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
    // The element by its plan index, from 1: a plan's elements keep their
    // places, and an index is a fifth of the room of an id, for every
    // element change of a whole floor's history.
    Int32 elementIndex = 0;

    static ElementChange OfText(Int32 index, std::optional<std::string> before, std::optional<std::string> after);
    static ElementChange OfPlace(Int32 index, const Box& before, const Box& after);

    // The element's id, from the plan (or its elements) the change was made
    // on; empty if it has no such element.
    const std::string& Id(const std::vector<Element>& elements) const;
    const std::string& Id(const Plan& plan) const { return Id(plan.Elements()); }

    // A change of place's texts are none.
    const std::optional<std::string>& before() const;
    const std::optional<std::string>& after() const;
    // Null for a change of text.
    const Box* boxBefore() const;
    const Box* boxAfter() const;

private:
    friend class UndoHistory;
    struct Texts {
        std::optional<std::string> before, after;
    };
    struct Places {
        Box before, after;
    };
    std::variant<Texts, Places> what;
    // Whether before is what the element held at the start of the session:
    // the first change of its text (or of its place) the history recorded.
    bool                        holdsStart = false;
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
    // Records an element change in the open named change; false when none
    // is open: the element is changed all the same, and the history keeps
    // what it was at the start.
    bool Record(ElementChange change);

    // The elements of plan that the session changed (their text, box,
    // writeBacks or refusedWrites), each as it was at the start, in plan
    // order. Made from the changes the history holds and the start values it
    // kept of those it let go, so that a whole floor's session holds no
    // second copy of its plan; those start values are handed over (the
    // history's own changes are left whole): once, at the session's end.
    std::vector<Element> TakeChangedAtStart(const Plan& plan);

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
    // Where in Closed() the changes applied since Applied() was applied
    // begin: the oldest let go since then shift the rest forward.
    size_t ClosedSince(size_t applied) const
    {
        return applied > dropped ? std::min(applied - dropped, closed.size()) : 0;
    }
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
    // What an element held at the start, for a change the history lets go
    // (the oldest, past its bytes; one that could be redone, discarded) or
    // never held (made outside a named change).
    struct Start {
        Int32                                          index;
        std::variant<std::optional<std::string>, Box> value;  // a text's start, or a place's
    };
    void KeepStart(ElementChange& change);
    // change is let go: the starts it holds are moved out of it.
    void KeepStarts(NamedChange& change);
    unsigned char& Known(Int32 index);

    // Per element index, from 1: whether the start of its text (1) and of
    // its place (2) is known, in a change held or in starts.
    std::vector<unsigned char> startKnown;
    std::vector<Start>         starts;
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
