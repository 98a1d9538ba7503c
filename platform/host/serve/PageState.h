// The parts of what the web page of zarik-host serve shows of a session, as
// JSON: the add-on's menus, each element, the align lines and moves since
// the user's last command, what the module waits for, the open dialogs as DG
// draws them with their items, the undo history, the addresses opened. Made
// on the module's thread, which owns all of it.
#ifndef ZARIK_HOST_SERVE_PAGE_STATE_H
#define ZARIK_HOST_SERVE_PAGE_STATE_H

#include "run/StepRunner.h"
#include "scenario/StrictJson.h"

#include <cstdint>
#include <map>
#include <string>

namespace host {

// How many element changes of each named change the page is shown, of how
// many named changes (the latest), and about how many bytes of element
// changes in all (the latest changes' first).
constexpr size_t UndoChangesShown = 50;
constexpr size_t UndoEntriesShown = 1000;
constexpr size_t UndoBytesShown = 256 * 1024;

// An element as the page has it: {"id", "type", "index", "text", "box",
// "editable"}, "labelKind" for labels and, for a drawing's elements, its
// "shape" (PageState.cpp) as the drawing placed it, with where its box was
// then, as one line of JSON; its texts as UTF-8, from the code page the
// plan's texts are held in.
std::string ElementText(const Element& element, CodePage page, const PlanGeometry* geometry = nullptr);
// Cheap fingerprints of what ElementText shows, in three parts, so that a
// change sends only the part that changed: the text, the box, and the rest
// (id, type, index, flags). Equal prints, the same JSON (but for a
// collision of 64-bit hashes).
struct ElementPrints {
    uint64_t text = 0;
    uint64_t box = 0;
    uint64_t rest = 0;  // 0: no element shown yet

    bool operator==(const ElementPrints& other) const
    {
        return text == other.text && box == other.box && rest == other.rest;
    }
};
ElementPrints PrintsOf(const Element& element);
// What changed of a known element, as one line of JSON: {"id", "text"} and
// {"id", "box"}, or both.
std::string ElementChangeText(const Element& element, CodePage page, bool text, bool box);
// The selection as a JSON array of its ids.
std::string SelectionText(const std::vector<std::string>& selection);

Json MenusJson(HostSession& session);
// The lines drawn since the first `mark` of them, and which of those (their
// places in that list) the module refused.
Json LinesJson(HostSession& session, size_t mark);
Json RefusedLinesJson(HostSession& session, size_t mark);
// The boxes before the first move, since the first `mark` closed named
// changes, of each element moved since, as one line of JSON.
std::string MarkedText(HostSession& session, size_t mark);
Json WaitJson(StepRunner& run);
// {"done": k, "from": f, "entries": [...]}: the named changes from the
// f-th (from 0), applied and undone, each with its count and the first of
// its changes (as many as the bounds above leave); the first k of all are
// applied, the rest were undone and can be redone. Texts as UTF-8, from
// page.
Json UndoJson(HostSession& session, CodePage page);
Json OpenedJson(const ShellOpen& open);

// The open dialogs; their pictures are made again only when DG draws them
// otherwise than last time.
class DialogPictures {
public:
    Json Dialogs();

private:
    struct Picture {
        uint64_t    print = 0;
        std::string address;  // data: PNG
    };
    std::map<Int16, Picture> pictures;
};

}  // namespace host

#endif
