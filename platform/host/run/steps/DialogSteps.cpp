// What the user does to the module's dialogs, and what the host asks of a
// registered palette:
//   {"click": {"dialog": "Align", "direction": "vertical"}}
//   {"message": {"dialog": "Align", "message": 6, "item": 10, "msgData": 0}}
//   {"control": {"dialog": "Align", "message": 1}}
// Each action goes to DG as the user's (a dialog that is busy, an item that
// is disabled: not delivered), and from there to the module's callback.
#include "run/steps/Steps.h"

#include "run/steps/LeftAlone.h"
#include "run/steps/StepContext.h"
#include "session/AddOnProfile.h"
#include "util/Text.h"

namespace host {

namespace {

// ---- shared ---------------------------------------------------------------------

// Items a click may name by their role instead of their number, per dialog.
const std::vector<DialogRoles>& dialogRoles = ZarikAccessoriesProfile().dialogs;

// The roles of a dialog with this title (and, once it is open, this layout).
const DialogRoles* RolesOf(const std::string& title, std::optional<Int32> resId)
{
    // The first match wins. Without a resId the title alone decides; with one, a dialog that has
    // the right title but another layout gets no roles, so its item numbers are not mistaken for
    // the profile's.
    for (const DialogRoles& roles : dialogRoles)
        if (title == roles.title && (!resId || *resId == roles.resId))
            return &roles;
    return nullptr;
}

std::string KnownRoleDialogs()
{
    std::string list;
    for (const DialogRoles& roles : dialogRoles)
        list += (list.empty() ? "" : ", ") + Quoted(roles.title);
    return list;
}

// No title is passed on as nullopt, which leaves the choice of dialog to the step when it runs. An
// empty title is refused, so it cannot be confused with leaving the key out.
std::optional<std::string> OptionalTitle(const Json& object, const std::string& where)
{
    if (!object.contains("dialog"))
        return std::nullopt;
    std::string title = String(object["dialog"], At(where, "dialog"));
    if (title.empty())
        Fail(At(where, "dialog"), "must not be empty");
    return title;
}

// Three states matter to Outcome: true and false are each checked and noted, while an absent key
// makes an undelivered action a problem and a delivered one pass without a note.
std::optional<bool> OptionalDelivered(const Json& object, const std::string& where)
{
    if (!object.contains("delivered"))
        return std::nullopt;
    return Bool(object["delivered"], At(where, "delivered"));
}

std::string DialogName(const dg::DialogSnapshot& dialog)
{
    return QuotedExcerpt(dialog.title) + " (dialog " + std::to_string(dialog.id) + ")";
}

// After an action has come back from DG (and from the module, with the steps
// taken inside): its outcome in the summary, and an action not delivered is a
// problem unless the step expected as much.
void Outcome(StepContext& run, const Step& step, const std::string& action, const dg::ActionResult& result,
             const std::optional<bool>& expected, size_t taken, const WorkMark& before)
{
    // Both taken and before must have been read ahead of the call into the module; read
    // afterwards, they would already include what the action did.
    run.ShowReturn(step, taken);
    run.ShowNamedChanges(before.changes);
    ShowLeftAlone(run, before);
    if (result.delivered)
        run.out << "  delivered; the callback answered " << result.answer
                << (result.closed ? "; the dialog closed" : "") << "\n";
    else
        run.out << "  " << result.note << (expected && !*expected ? " (as expected)" : "") << "\n";
    // With "delivered": false, an undelivered action holds and a delivered one does not; with true
    // it is the other way round. Either way the result goes to Note and not to the problems, so a
    // failed expectation is not reported twice.
    if (expected) {
        const bool held = result.delivered == *expected;
        // The text is worded for the failing case: when held is false, a delivered action can only
        // mean that false was expected, and an undelivered one that true was.
        run.Note(step.number, step.where + "/" + step.kind + "/delivered", held,
                 result.delivered ? action + " was delivered, expected it not to be"
                                  : action + " was " + result.note + ", expected it to be delivered");
    } else if (!result.delivered) {
        run.problems().Add(action + ": " + result.note);
    }
}

// ---- click -------------------------------------------------------------------------

Click ReadClick(const Json& value, const ReadContext&, const std::string& where)
{
    CheckObject(value, where, {"dialog", "item", "anchor", "direction", "closeBox", "at", "delivered"});
    Click click;
    click.dialog = OptionalTitle(value, where);
    click.delivered = OptionalDelivered(value, where);
    int targets = 0;
    for (const char* key : {"item", "anchor", "direction", "closeBox", "at"})
        targets += value.contains(key) ? 1 : 0;
    // Refusing none and several alike lets the chain below stop at the first key it finds, with no
    // order of precedence among the keys.
    if (targets != 1)
        Fail(where, "a click has exactly one of \"item\", \"anchor\", \"direction\", \"closeBox\", \"at\"");

    // The layout of the dialog is not known while the scenario is read, so only the title is
    // matched here; RunClick looks again with the resId of the open dialog.
    const DialogRoles* roles = click.dialog ? RolesOf(*click.dialog, std::nullopt) : nullptr;
    // Refuses a role early only when the step names a dialog that has none. A click without a
    // title passes, since its dialog is known only when the step runs.
    auto needRoles = [&](const std::string& key, const std::string& what) {
        if (click.dialog && roles == nullptr)
            Fail(At(where, key), QuotedExcerpt(*click.dialog) + " has no " + what + " (only " + KnownRoleDialogs() +
                                     " has)");
    };
    if (value.contains("item")) {
        click.target = Click::Target::Item;
        // The range is what keeps the cast from changing the number: 40000 would otherwise wrap to
        // -25536 in 16 bits.
        click.item = (Int16)Integer(value["item"], At(where, "item"), INT16_MIN, INT16_MAX);
    } else if (value.contains("anchor")) {
        needRoles("anchor", "anchor buttons");
        click.target = Click::Target::Anchor;
        // RunClick uses this number less one as an index into the anchors of the roles: 1 picks
        // index 0 and 9 picks index 8.
        click.anchor = (int)Integer(value["anchor"], At(where, "anchor"), 1, 9);
    } else if (value.contains("direction")) {
        needRoles("direction", "direction buttons");
        click.target = Click::Target::Direction;
        click.direction = String(value["direction"], At(where, "direction"));
        std::string known;
        bool found = false;
        // With a titled dialog only its own directions count. Without a title a direction of any
        // dialog in the profile is accepted, and the list of known names covers them all.
        for (const DialogRoles& each : dialogRoles) {
            if (roles != nullptr && &each != roles)
                continue;
            for (const DialogRoles::Direction& direction : each.directions) {
                found = found || click.direction == direction.name;
                known += (known.empty() ? "" : ", ") + Quoted(direction.name);
            }
        }
        if (!found)
            Fail(At(where, "direction"),
                 "unknown direction " + QuotedExcerpt(click.direction) + " (known: " + known + ")");
    } else if (value.contains("closeBox")) {
        if (!Bool(value["closeBox"], At(where, "closeBox")))
            Fail(At(where, "closeBox"), "must be true (leave it out to click something else)");
        click.target = Click::Target::CloseBox;
    } else {
        // Only "at" can be left here: exactly one target was given, and the other four are ruled
        // out above.
        const Json& at = value["at"];
        RequireType(at, At(where, "at"), at.is_array(), "[x, y] in the dialog's inner area");
        if (at.size() != 2)
            Fail(At(where, "at"), "must be [x, y], not " + std::to_string(at.size()) + " numbers");
        click.target = Click::Target::Point;
        click.x = (int)Integer(at[0], At(At(where, "at"), 0), INT16_MIN, INT16_MAX);
        click.y = (int)Integer(at[1], At(At(where, "at"), 1), INT16_MIN, INT16_MAX);
    }
    return click;
}

void RunClick(const Click& click, const Step& step, StepContext& run)
{
    // A snapshot held by this function, so the title and id can still be named in the outcome
    // after the click has closed the dialog.
    const dg::DialogSnapshot dialog = run.DialogFor(step, click.dialog, "a click");
    // Starts as the number the step gave. An anchor or direction replaces it below with the item
    // found in the roles, so that all three go out through the same ClickItem call.
    Int16 item = click.item;
    std::string target;
    switch (click.target) {
    case Click::Target::Item: target = "item " + std::to_string(item); break;
    case Click::Target::CloseBox: target = "the close box"; break;
    case Click::Target::Point: target = "(" + std::to_string(click.x) + ", " + std::to_string(click.y) + ")"; break;
    case Click::Target::Anchor:
    case Click::Target::Direction: {
        // Looked up by title and layout this time. This also catches what ReadClick had to let
        // through: a click without a title whose dialog turns out to have no roles.
        const DialogRoles* roles = RolesOf(dialog.title, dialog.resId);
        const bool anchor = click.target == Click::Target::Anchor;
        const std::string role = anchor ? "anchor " + std::to_string(click.anchor) : "direction " + click.direction;
        if (roles == nullptr)
            throw ScenarioError(step.where, "a click on " + role + ", but " + DialogName(dialog) + " has no " +
                                                (anchor ? "anchor" : "direction") + " buttons");
        if (anchor)
            item = roles->anchors[click.anchor - 1];
        else
            for (const DialogRoles::Direction& direction : roles->directions)
                if (click.direction == direction.name)
                    item = direction.item;
        target = "item " + std::to_string(item) + " (" + role + ")";
        break;
    }
    }
    const std::string action = "the click on " + target + " of " + DialogName(dialog);
    // Written before the call, so that this line stands ahead of whatever the steps taken inside
    // the module's callback write.
    run.out << "step " << step.number << ": click " << target << " of " << DialogName(dialog) << "\n";
    const size_t taken = run.Taken();
    const WorkMark before = MarkWork(run);
    // The default case serves items, anchors and directions, the last two already turned into an
    // item number above.
    const dg::ActionResult result = run.CallModule(action, [&] {
        switch (click.target) {
        case Click::Target::CloseBox: return dg::ClickCloseBox(dialog.id);
        case Click::Target::Point: return dg::ClickPoint(dialog.id, click.x, click.y);
        default: return dg::ClickItem(dialog.id, item);
        }
    });
    Outcome(run, step, action, result, click.delivered, taken, before);
}

// ---- message ------------------------------------------------------------------------

DialogMessage ReadMessage(const Json& value, const ReadContext&, const std::string& where)
{
    CheckObject(value, where, {"dialog", "message", "item", "msgData", "delivered"});
    DialogMessage message;
    message.dialog = OptionalTitle(value, where);
    message.delivered = OptionalDelivered(value, where);
    message.message = (Int16)Integer(Required(value, where, "message"), At(where, "message"), INT16_MIN, INT16_MAX);
    // Unlike the message number, item and msgData may be left out and then keep the values a new
    // DialogMessage has.
    if (value.contains("item"))
        message.item = (Int16)Integer(value["item"], At(where, "item"), INT16_MIN, INT16_MAX);
    if (value.contains("msgData"))
        message.msgData = (Int32)Integer(value["msgData"], At(where, "msgData"), INT32_MIN, INT32_MAX);
    return message;
}

// Runs in the same order as RunClick: find the dialog, write the step's line, mark the work, call,
// then Outcome. One text serves as the name of the call, the summary line and the wording of a
// problem.
void RunMessage(const DialogMessage& message, const Step& step, StepContext& run)
{
    const dg::DialogSnapshot dialog = run.DialogFor(step, message.dialog, "a message");
    const std::string what = "message " + std::to_string(message.message) + " for item " +
                             std::to_string(message.item) + " of " + DialogName(dialog) +
                             (message.msgData != 0 ? " (msgData " + std::to_string(message.msgData) + ")" : "");
    run.out << "step " << step.number << ": " << what << "\n";
    const size_t taken = run.Taken();
    const WorkMark before = MarkWork(run);
    const dg::ActionResult result = run.CallModule(what, [&] {
        return dg::SendDialogMessage(dialog.id, message.message, message.item, message.msgData);
    });
    Outcome(run, step, what, result, message.delivered, taken, before);
}

// ---- control ------------------------------------------------------------------------------

PaletteControl ReadControl(const Json& value, const ReadContext&, const std::string& where)
{
    // There is no "delivered" key here: RunControl calls the palette's callback itself instead of
    // going through DG, so there is no delivery to expect.
    CheckObject(value, where, {"dialog", "message"});
    PaletteControl control;
    control.dialog = OptionalTitle(value, where);
    control.message = (Int32)Integer(Required(value, where, "message"), At(where, "message"), INT32_MIN, INT32_MAX);
    return control;
}

void RunControl(const PaletteControl& control, const Step& step, StepContext& run)
{
    // The newest registration of a dialog with that title (any, untitled).
    std::optional<PaletteRegistration> palette;
    std::string title;
    // The loop runs to the end without a break, so a later match replaces an earlier one. A
    // registration without a snapshot has an empty title here; it can match a step without a
    // title, but not one that names a dialog.
    for (const PaletteRegistration& registered : run.Session().Palettes()) {
        std::optional<dg::DialogSnapshot> dialog = dg::Snapshot((Int16)registered.dialogId);
        const std::string registeredTitle = dialog ? dialog->title : std::string();
        if (!control.dialog || (dialog && registeredTitle == *control.dialog)) {
            palette = registered;
            title = registeredTitle;
        }
    }
    const std::string message = "control message " + std::to_string(control.message);
    // A missing palette is a problem of the run and not an exception: the step ends here, before
    // anything is called.
    if (!palette) {
        const std::string whose = control.dialog ? "for " + QuotedExcerpt(*control.dialog) : "at all";
        run.out << "step " << step.number << ": " << message << ": no palette is registered " << whose
                << "; nothing happens\n";
        run.problems().Add(message + ": no palette is registered " + whose);
        return;
    }
    const std::string what = message + " to the palette " + QuotedExcerpt(title) + " (dialog " +
                             std::to_string(palette->dialogId) + ")";
    run.out << "step " << step.number << ": " << what << "\n";
    const size_t taken = run.Taken();
    const WorkMark before = MarkWork(run);
    // The registration was copied out of the session's list, so the callback called here does not
    // depend on that list staying as it is during the call.
    const Int32 answer = run.CallModule("the palette control callback",
                                        [&] { return palette->callback(palette->dialogId, control.message); });
    // Reports as Outcome does, but the answer is only written to the summary: no value of it
    // counts as a problem.
    run.ShowReturn(step, taken);
    run.ShowNamedChanges(before.changes);
    ShowLeftAlone(run, before);
    run.out << "  the control callback answered " << answer << "\n";
}

}  // namespace

StepKind ClickStep()
{
    return MakeStepKind<Click>("click", ReadClick, RunClick);
}

StepKind MessageStep()
{
    return MakeStepKind<DialogMessage>("message", ReadMessage, RunMessage);
}

StepKind ControlStep()
{
    return MakeStepKind<PaletteControl>("control", ReadControl, RunControl);
}

}  // namespace host
