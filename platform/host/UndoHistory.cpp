/*
 * Gathers element changes into a single open change, which joins the closed ones in closing order.
 */
#include "UndoHistory.h"

namespace host {

bool UndoHistory::OpenChange(const std::string& title)
{
    if (open)
        return false;
    open = NamedChange{title, {}};
    return true;
}

bool UndoHistory::CloseChange()
{
    if (!open)
        return false;
    closed.push_back(std::move(*open));
    // Moving out leaves the optional engaged; without this reset, OpenChange would keep refusing.
    open.reset();
    return true;
}

bool UndoHistory::Record(ElementChange change)
{
    if (!open)
        return false;
    open->changes.push_back(std::move(change));
    return true;
}

}  // namespace host
