#include "session/UndoHistory.h"

namespace host {

namespace {

// One element change of the history put onto the plan: the text or the box
// it had before (back) or after. The record itself is left as it is, so a
// redo after an undo writes exactly what the module wrote: a text kept
// without its NUL stays so, and an element the module could not change has
// no record to apply.
void Apply(Plan& plan, const ElementChange& change, bool back)
{
    Element* element = plan.FindById(change.elementId);
    if (element == nullptr)
        return;  // the plan never loses an element; nothing to do if it did
    if (change.boxBefore() && change.boxAfter())
        element->box = back ? *change.boxBefore() : *change.boxAfter();
    else
        element->text = back ? change.before() : change.after();
}

const std::optional<std::string> noText;

size_t TextBytes(const std::optional<std::string>& text)
{
    return text ? text->size() : 0;
}

}  // namespace

ElementChange ElementChange::OfText(std::string id, std::optional<std::string> before, std::optional<std::string> after)
{
    ElementChange change;
    change.elementId = std::move(id);
    change.what = Texts{std::move(before), std::move(after)};
    return change;
}

ElementChange ElementChange::OfPlace(std::string id, const Box& before, const Box& after)
{
    ElementChange change;
    change.elementId = std::move(id);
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

bool UndoHistory::CloseChange()
{
    if (!open)
        return false;
    for (const NamedChange& change : undone)
        bytes -= change.bytes;
    undone.clear();
    bytes += open->bytes;
    closed.push_back(std::move(*open));
    open.reset();
    while (closed.size() > 1 && bytes > bytesKept) {
        bytes -= closed.front().bytes;
        closed.pop_front();
        ++dropped;
    }
    return true;
}

bool UndoHistory::Record(ElementChange change)
{
    if (!open)
        return false;
    open->bytes += sizeof(ElementChange) + change.elementId.size() + TextBytes(change.before()) + TextBytes(change.after());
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

}  // namespace host
