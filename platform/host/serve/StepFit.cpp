#include "serve/StepFit.h"

#include "session/AddOnProfile.h"
#include "util/Text.h"

namespace host {

namespace {

// The newest open dialog with that title (any: the newest one), as a click
// finds it.
std::optional<dg::DialogSnapshot> TargetDialog(const std::optional<std::string>& title)
{
    std::optional<dg::DialogSnapshot> found;
    for (Int16 id : dg::OpenDialogs())
        if (std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id))
            if (!title || dialog->title == *title)
                found = dialog;
    return found;
}

// The item a click names, when it names one: by number, or by its role in
// a dialog the add-on's profile knows.
std::optional<Int16> TargetItem(const Click& click, const dg::DialogSnapshot& dialog)
{
    if (click.target == Click::Target::Item)
        return click.item;
    if (click.target != Click::Target::Anchor && click.target != Click::Target::Direction)
        return std::nullopt;
    for (const DialogRoles& roles : ZarikAccessoriesProfile().dialogs) {
        if (dialog.title != roles.title || dialog.resId != roles.resId)
            continue;
        if (click.target == Click::Target::Anchor)
            return roles.anchors[click.anchor - 1];
        for (const DialogRoles::Direction& direction : roles.directions)
            if (click.direction == direction.name)
                return direction.item;
    }
    return std::nullopt;
}

// An undo or redo that the host's Edit menu would not offer now.
std::string UndoMisfit(const UndoRedo& undo, StepRunner& run)
{
    const char* what = undo.redo ? "redo" : "undo";
    if (const ModuleWait* wait = run.Waiting())
        return std::string(what) + " is disabled while the module waits for " + WaitText(*wait);
    const UndoHistory& history = run.session->undo();
    if (history.IsOpen())
        return std::string(what) + " is disabled while a named change is open";
    const size_t can = undo.redo ? history.Undone().size() : history.Closed().size();
    if (undo.count > can)
        return std::string(what) + " of " + std::to_string(undo.count) + " named change" +
               (undo.count == 1 ? "" : "s") + ", but only " + std::to_string(can) + " can be " +
               (undo.redo ? "redone" : "undone");
    return std::string();
}

}  // namespace

std::string StepMisfit(const Step& step, StepRunner& run)
{
    if (step.kind == "undo" || step.kind == "redo")
        return UndoMisfit(step.As<UndoRedo>(), run);
    if (step.kind != "click")
        return std::string();
    const Click& click = step.As<Click>();
    const std::optional<dg::DialogSnapshot> dialog = TargetDialog(click.dialog);
    if (!dialog)
        return std::string();  // the handler says that no such dialog is open
    const std::string name = QuotedExcerpt(dialog->title) + " (dialog " + std::to_string(dialog->id) + ")";
    if (dialog->busy)
        return "a click on " + name + ", but it is busy: its callback has not returned";
    if (const std::optional<Int16> number = TargetItem(click, *dialog)) {
        const dg::ItemSnapshot* item = dialog->Item(*number);
        if (item != nullptr && !item->enabled)
            return "a click on item " + std::to_string(*number) + " of " + name + ", but it is disabled";
        if (item != nullptr && !item->visible)
            return "a click on item " + std::to_string(*number) + " of " + name + ", but it is hidden";
    }
    return std::string();
}

}  // namespace host
