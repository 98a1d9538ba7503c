#include "session/UndoHistory.h"

#include <algorithm>

namespace host {

namespace {

// One element change of the history put onto the plan: the text or the box
// it had before (back) or after. The record itself is left as it is, so a
// redo after an undo writes exactly what the module wrote: a text kept
// without its NUL stays so, and an element the module could not change has
// no record to apply.
void Apply(Plan& plan, const ElementChange& change, bool back)
{
    Element* element = plan.FindByIndex(change.elementIndex);
    if (element == nullptr)
        return;  // the plan never loses an element; nothing to do if it did
    if (change.boxBefore() && change.boxAfter())
        element->box = back ? *change.boxBefore() : *change.boxAfter();
    else
        element->text = back ? change.before() : change.after();
}

const std::optional<std::string> noText;

bool SameBox(const Box& a, const Box& b)
{
    return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

size_t TextBytes(const std::optional<std::string>& text)
{
    return text ? text->size() : 0;
}

}  // namespace

ElementChange ElementChange::OfText(Int32 index, std::optional<std::string> before, std::optional<std::string> after)
{
    ElementChange change;
    change.elementIndex = index;
    change.what = Texts{std::move(before), std::move(after)};
    return change;
}

ElementChange ElementChange::OfPlace(Int32 index, const Box& before, const Box& after)
{
    ElementChange change;
    change.elementIndex = index;
    change.what = Places{before, after};
    return change;
}

const std::optional<std::string>& ElementChange::before() const
{
    const Texts* texts = std::get_if<Texts>(&what);
    return texts != nullptr ? texts->before : noText;
}

const std::optional<std::string>& ElementChange::after() const
{
    const Texts* texts = std::get_if<Texts>(&what);
    return texts != nullptr ? texts->after : noText;
}

const std::string& ElementChange::Id(const std::vector<Element>& elements) const
{
    static const std::string none;
    return elementIndex >= 1 && (size_t)elementIndex <= elements.size() ? elements[(size_t)elementIndex - 1].id : none;
}

const Box* ElementChange::boxBefore() const
{
    const Places* places = std::get_if<Places>(&what);
    return places != nullptr ? &places->before : nullptr;
}

const Box* ElementChange::boxAfter() const
{
    const Places* places = std::get_if<Places>(&what);
    return places != nullptr ? &places->after : nullptr;
}

bool UndoHistory::OpenChange(const std::string& title)
{
    if (open)
        return false;
    open = NamedChange{title, {}, ++serials, sizeof(NamedChange) + title.size()};
    return true;
}

void UndoHistory::KeepStart(ElementChange& change)
{
    if (ElementChange::Places* places = std::get_if<ElementChange::Places>(&change.what))
        starts.push_back({change.elementIndex, places->before});
    else
        starts.push_back({change.elementIndex, std::move(std::get<ElementChange::Texts>(change.what).before)});
}

void UndoHistory::KeepStarts(NamedChange& change)
{
    // Counted first: a whole floor's change holds a start for every
    // element, and the starts grown by doubling would hold up to twice that.
    size_t count = 0;
    for (const ElementChange& element : change.changes)
        count += element.holdsStart ? 1 : 0;
    if (count == 0)
        return;
    starts.reserve(starts.size() + count);
    for (ElementChange& element : change.changes)
        if (element.holdsStart)
            KeepStart(element);
}

unsigned char& UndoHistory::Known(Int32 index)
{
    const size_t at = index > 0 ? (size_t)index : 0;
    if (at >= startKnown.size())
        startKnown.resize(std::max(at + 1, startKnown.size() * 2));
    return startKnown[at];
}

bool UndoHistory::CloseChange()
{
    if (!open)
        return false;
    for (NamedChange& change : undone) {
        KeepStarts(change);
        bytes -= change.bytes;
    }
    undone.clear();
    bytes += open->bytes;
    closed.push_back(std::move(*open));
    open.reset();
    while (closed.size() > 1 && bytes > bytesKept) {
        KeepStarts(closed.front());
        bytes -= closed.front().bytes;
        closed.pop_front();
        ++dropped;
    }
    return true;
}

bool UndoHistory::Record(ElementChange change)
{
    // The first change of a text or a place holds its start; one made
    // outside a named change is held nowhere, so its start is kept here.
    unsigned char& known = Known(change.elementIndex);
    const unsigned char field = change.boxBefore() != nullptr ? 2 : 1;
    const bool first = (known & field) == 0;
    known |= field;
    if (!open) {
        if (first)
            KeepStart(change);
        return false;
    }
    change.holdsStart = first;
    open->bytes += sizeof(ElementChange) + TextBytes(change.before()) + TextBytes(change.after());
    open->changes.push_back(std::move(change));
    return true;
}

bool UndoHistory::Undo(Plan& plan, size_t count)
{
    if (open || count > closed.size())
        return false;
    for (size_t i = 0; i < count; ++i) {
        NamedChange& change = closed.back();
        for (auto it = change.changes.rbegin(); it != change.changes.rend(); ++it)
            Apply(plan, *it, true);
        undone.push_front(std::move(change));
        closed.pop_back();
    }
    return true;
}

bool UndoHistory::Redo(Plan& plan, size_t count)
{
    if (open || count > undone.size())
        return false;
    for (size_t i = 0; i < count; ++i) {
        NamedChange& change = undone.front();
        for (const ElementChange& element : change.changes)
            Apply(plan, element, false);
        closed.push_back(std::move(change));
        undone.pop_front();
    }
    return true;
}

std::vector<Element> UndoHistory::TakeChangedAtStart(const Plan& plan)
{
    const std::vector<Element>& now = plan.Elements();
    // Each element's start values, pointed at where they are held; a text
    // of the starts kept is moved out, the history's changes are left whole.
    struct Was {
        const std::optional<std::string>* text = nullptr;
        std::optional<std::string>*       kept = nullptr;  // text, when it is one of the starts kept
        const Box*                        box = nullptr;
    };
    std::vector<Was> was(now.size());
    auto note = [&was](Int32 index, bool ofPlace, const std::optional<std::string>& text, const Box* box) {
        if (index < 1 || (size_t)index > was.size())
            return;
        Was& at = was[(size_t)index - 1];
        if (ofPlace)
            at.box = box;
        else
            at.text = &text;
    };
    for (Start& start : starts) {
        if (start.index < 1 || (size_t)start.index > was.size())
            continue;
        Was& at = was[(size_t)start.index - 1];
        if (Box* box = std::get_if<Box>(&start.value))
            at.box = box;
        else
            at.text = at.kept = &std::get<0>(start.value);
    }
    auto noteAll = [&note](const NamedChange& change) {
        for (const ElementChange& element : change.changes)
            if (element.holdsStart)
                note(element.elementIndex, element.boxBefore() != nullptr, element.before(), element.boxBefore());
    };
    for (const NamedChange& change : closed)
        noteAll(change);
    for (const NamedChange& change : undone)
        noteAll(change);
    if (open)
        noteAll(*open);

    auto textChanged = [&now, &was](size_t i) { return was[i].text != nullptr && *was[i].text != now[i].text; };
    auto boxChanged = [&now, &was](size_t i) { return was[i].box != nullptr && !SameBox(*was[i].box, now[i].box); };
    auto changedAt = [&](size_t i) {
        return textChanged(i) || boxChanged(i) || now[i].writeBacks != 0 || now[i].refusedWrites != 0;
    };
    // Counted first: at a whole floor the array is as large as the plan,
    // and one grown by doubling would hold up to twice that while it grows.
    size_t count = 0;
    for (size_t i = 0; i < now.size(); ++i)
        count += changedAt(i) ? 1 : 0;
    std::vector<Element> changed;
    changed.reserve(count);
    for (size_t i = 0; i < now.size(); ++i) {
        if (!changedAt(i))
            continue;
        const Element& element = now[i];
        const Was& at = was[i];
        Element before = element;
        if (at.kept != nullptr && at.text == at.kept)
            before.text = std::move(*at.kept);
        else if (at.text != nullptr)
            before.text = *at.text;
        if (at.box != nullptr)
            before.box = *at.box;
        // The counters count this session's writes.
        before.writeBacks = 0;
        before.refusedWrites = 0;
        changed.push_back(std::move(before));
    }
    starts.clear();
    starts.shrink_to_fit();
    return changed;
}

}  // namespace host
