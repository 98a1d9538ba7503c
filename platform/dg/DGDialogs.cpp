// DG's dialogs: making them from the current resource module, the add-on's
// operations (dgFt), the user's actions as the host scripts them, modal runs
// and alerts.
//
// A callback may do anything while it runs, closing its own dialog included.
// A dialog asked to close while one of its callback calls is under way closes
// once that call returns, so DG_MSG_CLOSE never arrives inside another
// message of the same dialog, and the dialog's record outlives every call.
// The user's actions on a dialog whose callback call is under way are not
// delivered: the user cannot click into a dialog that has not answered yet.
#include "DGState.h"

#include "GSRootControl.h"

#include <climits>
#include <cstdio>
#include <map>

namespace dg {
namespace detail {
namespace {

// Everything DG keeps between calls. The map holds a dialog from the end of MakeDialog until its
// DG_MSG_CLOSE has returned or ResetForTests clears it. Functions that work on a dialog hold a
// shared_ptr of their own, so erasing the entry does not destroy the record under them.
struct State {
    std::map<Int16, std::shared_ptr<Dialog>> dialogs;
    Int16              lastId = 0;   // never reset: ids are not handed out twice
    std::vector<Event> events;
    std::vector<Alert> alerts;
    std::function<DriverAnswer(const DialogSnapshot&)> modalDriver;
    std::function<AlertChoice(const Alert&)>           alertDriver;
    AlertObserver      alertObserver;
    ReportSink         problemSink;
    ReportSink         noticeSink;
};

State& S()
{
    // Built on first use, so a call made while other static objects are still being set up finds
    // it ready.
    static State state;
    return state;
}

constexpr Int32 kLayoutType  = FourCC("GSDG");
// A layout and its tooltips are paired by id: MakeDialog looks for both types under the same
// resId.
constexpr Int32 kTooltipType = FourCC("GSDH");

std::string MessageName(Int16 message)
{
    switch (message) {
    case DG_MSG_NULL: return "DG_MSG_NULL";
    case DG_MSG_INIT: return "DG_MSG_INIT";
    case DG_MSG_ACTIVATE: return "DG_MSG_ACTIVATE";
    case DG_MSG_CLOSE: return "DG_MSG_CLOSE";
    case DG_MSG_CLICK: return "DG_MSG_CLICK";
    case DG_MSG_CHANGE: return "DG_MSG_CHANGE";
    case DG_MSG_DOUBLECLICK: return "DG_MSG_DOUBLECLICK";
    default: return "message " + std::to_string(message);
    }
}

std::string DialogName(const Dialog& d)
{
    return "dialog " + std::to_string(d.id) + " (\"" + d.layout.title + "\")";
}

// ---- callback calls and closing ---------------------------------------------

Int16 Call(const std::shared_ptr<Dialog>& d, Int16 message, Int16 item, Int32 msgData)
{
    // A dialog without a callback answers 0, and the message is logged all the same.
    Int16 answer = 0;
    if (d->callback) {
        // depth counts the calls under way on this dialog. While it is above 0, CheckIdle turns
        // the user's actions away and FinishCloseIfDue puts the close off.
        ++d->depth;
        answer = d->callback(message, d->id, item, d->userData, msgData);
        --d->depth;
    }
    // Logged after the callback returns, because the answer is part of the event. Messages sent
    // from within the callback therefore stand before the outer one: a click that opens another
    // dialog is logged after that dialog's DG_MSG_INIT.
    S().events.push_back(Event{d->id, message, item, msgData, answer});
    return answer;
}

// Sends DG_MSG_CLOSE and forgets the dialog once it has been asked to close
// and none of its callback calls is under way.
void FinishCloseIfDue(const std::shared_ptr<Dialog>& d)
{
    // Code that sends a message with Call has to call this function afterwards: a close requested
    // inside the callback finds depth above 0 and is left for this later check.
    if (d->gone || !d->closeRequested || d->closeSent || d->depth > 0) return;
    // Set before the call, so DG_MSG_CLOSE goes out at most once. The dialog stays in the map
    // while its callback handles the message and can still read item values there; only then does
    // its id become unknown.
    d->closeSent = true;
    Call(d, DG_MSG_CLOSE, DG_NO_ITEM, 0);
    d->gone = true;
    S().dialogs.erase(d->id);
}

void RequestClose(const std::shared_ptr<Dialog>& d, Int32 result)
{
    // The first request wins: a later one changes neither the result nor the closing. With depth 0
    // the dialog is closed before this returns; otherwise the code that made the callback call
    // closes it.
    if (d->gone || d->closeRequested) return;
    d->closeRequested = true;
    d->result = result;
    FinishCloseIfDue(d);
}

// ---- the user's actions ----------------------------------------------------------

ActionResult NotDelivered(Int16 item, const std::string& why)
{
    ActionResult r;
    r.item = item;
    r.note = "not delivered: " + why;
    return r;
}

// Returns a refusal to hand on, or nullopt to go ahead. Null is handled here, so callers can pass
// the result of FindDialog untested and use d once this has let them through.
std::optional<ActionResult> CheckOpen(const std::shared_ptr<Dialog>& d, Int16 dialogId)
{
    if (!d) return NotDelivered(0, "no dialog " + std::to_string(dialogId));
    if (!d->IsOpen()) return NotDelivered(0, DialogName(*d) + " is closing");
    return std::nullopt;
}

// The user's actions wait for the dialog's callback: while one of its calls
// is under way (the callback runs a command that waits for the user, say),
// nothing the user does to that dialog reaches it. Requests to close are not
// actions: they wait for the call to return.
std::optional<ActionResult> CheckIdle(const std::shared_ptr<Dialog>& d, Int16 dialogId, Int16 item)
{
    if (auto refused = CheckOpen(d, dialogId)) return refused;
    if (d->depth > 0)
        return NotDelivered(item, "dialog " + std::to_string(d->id) + " is busy: its callback has not returned");
    return std::nullopt;
}

// The group must not be 0, which marks items outside any group: all of those would be cleared.
// Both callers test for it. Clearing the whole group before setting the chosen item leaves exactly
// one item at 1.
void SelectRadio(Dialog& d, ItemState& chosen)
{
    for (ItemState& other : d.items)
        if (other.layout.group == chosen.layout.group) other.value = 0;
    chosen.value = 1;
}

// Expects a dialog that CheckIdle has let through. A refused click changes no value, calls nothing
// and leaves no event in the log.
ActionResult Click(const std::shared_ptr<Dialog>& d, ItemState& item)
{
    Int16 number = item.layout.number;
    if (!item.enabled) return NotDelivered(number, "item disabled");
    if (!d->Visible(item)) return NotDelivered(number, "item outside the visible area");
    // The selection moves before the callback runs, so GetRadioSelection called from the callback
    // already gives the new item.
    if (item.layout.group != 0) SelectRadio(*d, item);

    ActionResult r;
    r.delivered = true;
    r.item      = number;
    Int16 outer = d->clickItem;
    // While the callback handles the click, clickItem tells CloseModalDialog which result to
    // record: closing from a click on item 2 makes RunModalDialog return 2. It is put back
    // afterwards, so a later close outside a click is not credited to this item.
    d->clickItem = number;
    r.answer     = Call(d, DG_MSG_CLICK, number, 0);
    d->clickItem = outer;
    FinishCloseIfDue(d);
    r.closed = d->gone;
    return r;
}

// A click on the close box is a question to the callback. The dialog closes if the answer is
// DG_CLOSEBOX or if the callback asked for the close itself; otherwise it stays open.
ActionResult CloseBox(const std::shared_ptr<Dialog>& d)
{
    ActionResult r;
    r.delivered = true;
    r.item      = DG_CLOSEBOX;
    Int16 outer = d->clickItem;
    d->clickItem = DG_CLOSEBOX;
    r.answer     = Call(d, DG_MSG_CLICK, DG_CLOSEBOX, 0);
    d->clickItem = outer;
    if (r.answer == DG_CLOSEBOX) RequestClose(d, DG_CLOSEBOX);
    // Needed for a callback that called a close operation but answered something else. When
    // RequestClose has already closed the dialog, this does nothing.
    FinishCloseIfDue(d);
    r.closed = d->gone;
    return r;
}

// Goes through the public functions, so a scripted action meets the same checks for a closing or
// busy dialog as one the host sends directly.
ActionResult ApplyAction(Int16 dialogId, const Action& action)
{
    switch (action.kind) {
    case Action::ClickItem: return dg::ClickItem(dialogId, action.item);
    case Action::ClickPoint: return dg::ClickPoint(dialogId, action.x, action.y);
    case Action::ClickCloseBox: return dg::ClickCloseBox(dialogId);
    case Action::Message: return dg::SendDialogMessage(dialogId, action.message, action.item, action.msgData);
    }
    return NotDelivered(0, "unknown action " + std::to_string((int)action.kind));
}

// ---- making dialogs --------------------------------------------------------------

std::shared_ptr<Dialog> MakeDialog(const char* operation, Int32 resId, DGDialCallBack callback, Int32 userData,
                                   bool modal, Int32 flags)
{
    // Read once and kept in the dialog. Layout, tooltips and icons come from this module, and
    // SetItemIcon looks here later even if another module has become current.
    GSResModule module = rsManager.CurrentResModule();
    std::string source = "'GSDG' " + std::to_string(resId) + " of resource module " + ModuleName(module);
    std::optional<gsroot::Resource> res = gsroot::FindModuleResource(module, kLayoutType, resId);
    if (!res) {
        ReportProblem(std::string(operation) + ": no dialog layout " + source);
        return nullptr;
    }
    Parsed<DialogLayout> layout = ParseDialogLayout(res->bytes);
    if (!layout.value) {
        ReportProblem(std::string(operation) + ": dialog layout " + source + " is malformed " + layout.error);
        return nullptr;
    }

    auto d      = std::make_shared<Dialog>();
    d->resId    = resId;
    d->module   = module;
    d->layout   = *layout.value;
    d->modal    = modal;
    d->flags    = flags;
    d->callback = callback;
    d->userData = userData;
    // The icon id is copied out of the layout because SetItemIcon changes the copy; Snapshot shows
    // both the current and the original id.
    for (const ItemLayout& item : d->layout.items) {
        ItemState state;
        state.layout = item;
        state.iconId = item.iconId;
        d->items.push_back(state);
    }

    // Tooltips are optional, so a missing resource is not a problem. A list that is malformed or
    // names an unknown item stops the dialog. If two entries name the same item, the later text
    // stays.
    if (std::optional<gsroot::Resource> tips = gsroot::FindModuleResource(module, kTooltipType, resId)) {
        std::string tipSource = "'GSDH' " + std::to_string(resId) + " of resource module " + ModuleName(module);
        Parsed<std::vector<Tooltip>> parsed = ParseTooltips(tips->bytes);
        if (!parsed.value) {
            ReportProblem(std::string(operation) + ": tooltips " + tipSource + " are malformed " + parsed.error);
            return nullptr;
        }
        for (const Tooltip& tip : *parsed.value) {
            ItemState* item = d->Find(tip.item);
            if (!item) {
                ReportProblem(std::string(operation) + ": tooltips " + tipSource + " name item " +
                              std::to_string(tip.item) + ", which the dialog layout lacks");
                return nullptr;
            }
            item->tooltip = tip.text;
        }
    }

    // A missing icon does not stop the dialog; the item shows a placeholder.
    for (const ItemState& item : d->items) {
        if (item.iconId != 0 &&
            !gsroot::FindModuleResource(module, gsroot::ResType_IconGroup, item.iconId)) {
            ReportProblem(std::string(operation) + ": dialog layout " + source + ": item " +
                          std::to_string(item.layout.number) + " names icon " + std::to_string(item.iconId) +
                          ", which the resource module lacks");
        }
    }

    State& s = S();
    // Tested before the increment, so ids run from 1 to 32767 and 0 stays free to mean no dialog.
    // The id is given out last: a dialog that failed above uses none and never enters the map.
    if (s.lastId == INT16_MAX) {
        ReportProblem(std::string(operation) + ": no dialog ids left");
        return nullptr;
    }
    d->id = ++s.lastId;
    s.dialogs[d->id] = d;
    return d;
}

// The dialog an operation of the add-on names; reports a problem when there
// is none.
std::shared_ptr<Dialog> Named(const char* operation, Int16 dialogId)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (!d) ReportProblem(std::string(operation) + ": no dialog " + std::to_string(dialogId));
    return d;
}

// The pointer leads into d->items, so it is good only while the caller holds d.
ItemState* NamedItem(const char* operation, const std::shared_ptr<Dialog>& d, Int16 item)
{
    ItemState* state = d->Find(item);
    if (!state)
        ReportProblem(std::string(operation) + ": " + DialogName(*d) + " has no item " + std::to_string(item));
    return state;
}

// ---- the add-on's operations ---------------------------------------------------------

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

Int32 ACAPI_CALL ShowAlert(Int32 kind, const char* title, const char* message, const char* detail,
                           const char* button1, const char* button2, const char* button3)
{
    State& s = S();
    Alert alert;
    alert.kind    = kind;
    alert.title   = OrEmpty(title);
    alert.message = OrEmpty(message);
    alert.detail  = OrEmpty(detail);
    // A button's number is its position plus 1, so gaps must be filled: with button3 but no
    // button2, an empty text takes place 2 and button3 keeps number 3.
    alert.buttons.push_back(button1 ? button1 : "Ok");
    if (button2 || button3) alert.buttons.push_back(OrEmpty(button2));
    if (button3) alert.buttons.push_back(button3);

    // Button 1 is the answer when there is no driver, and when the driver chooses nothing or a
    // button that does not exist.
    alert.answer = 1;
    if (s.alertDriver) {
        auto driver = s.alertDriver;   // a copy: the driver may replace itself
        AlertChoice choice = driver(alert);
        std::optional<Int32> chosen = choice.button;
        if (!choice.failure.empty())
            ReportNotice("alert \"" + alert.message + "\": the scripted user failed (" + choice.failure +
                         "); button 1 taken");
        if (chosen) {
            // The range is tested before the text is indexed. With the texts "Ok", "" and "Help",
            // choice 3 is accepted; 2 names the empty filler and 4 lies past the end, so both give
            // a notice and answer 1.
            if (*chosen >= 1 && *chosen <= (Int32)alert.buttons.size() && !alert.buttons[*chosen - 1].empty())
                alert.answer = *chosen;
            else
                ReportNotice("alert \"" + alert.message + "\" has no button " + std::to_string(*chosen) +
                             "; button 1 taken");
        }
    }
    // Stored with its final answer before the observer runs, so an observer that calls Alerts
    // finds this alert there.
    s.alerts.push_back(alert);
    if (s.alertObserver) s.alertObserver(alert);
    return alert.answer;
}

// The whole life of the dialog passes inside this call: DG_MSG_INIT, then one driver answer and
// one action per turn until the dialog is gone. Returns 0 when the dialog cannot be made.
Int32 ACAPI_CALL RunModalDialog(Int32 dialogResId, DGDialCallBack callback, Int32 userData)
{
    std::shared_ptr<Dialog> d = MakeDialog("RunModalDialog", dialogResId, callback, userData, true, 0);
    if (!d) return 0;
    Call(d, DG_MSG_INIT, DG_NO_ITEM, 0);
    FinishCloseIfDue(d);

    // A callback that closed the dialog during DG_MSG_INIT has set gone by now, so the driver is
    // not asked at all.
    while (!d->gone) {
        std::optional<Action> action;
        std::string           why = "the scripted user has no more actions";
        auto                  driver = S().modalDriver;   // a copy: the driver may replace itself
        if (!driver) {
            why = "no scripted user";
        } else if (std::optional<DialogSnapshot> snapshot = Snapshot(d->id)) {
            DriverAnswer answer = driver(*snapshot);
            // A driver may act on the dialog itself; when that closed it,
            // the run is over and there is nothing left to apply.
            if (d->gone) break;
            action = answer.action;
            if (!answer.failure.empty()) why = "the scripted user failed (" + answer.failure + ")";
        }
        // With no action to apply, nothing would end the loop, so the run is closed here. The
        // callback still gets its close-box click first; if that closed the dialog, the request
        // after it does nothing.
        if (!action) {
            ReportNotice("modal " + DialogName(*d) + ": " + why + "; closed with its close box");
            if (d->IsOpen()) CloseBox(d);
            RequestClose(d, DG_CLOSEBOX);   // whatever the callback answered
            break;
        }
        ActionResult r = ApplyAction(d->id, *action);
        // A refused action does not end the run. A click on a disabled item gives a notice, and
        // the driver is asked again with a fresh snapshot.
        if (!r.delivered) ReportNotice("modal " + DialogName(*d) + ": " + r.note);
    }
    return d->result;
}

void ACAPI_CALL CloseModalDialog(Int16 dialogId)
{
    std::shared_ptr<Dialog> d = Named("CloseModalDialog", dialogId);
    if (!d) return;
    if (!d->modal) {
        ReportProblem("CloseModalDialog: " + DialogName(*d) + " is modeless");
        return;
    }
    // During a click the result is the number of the clicked item. At other times, from
    // DG_MSG_INIT or a double click for instance, clickItem is 0 and the result is DG_CLOSEBOX.
    RequestClose(d, d->clickItem != 0 ? d->clickItem : DG_CLOSEBOX);
}

// Returns as soon as DG_MSG_INIT is answered; 0 means the dialog could not be made. If the
// callback closed the dialog during DG_MSG_INIT, the id is returned all the same but no longer
// names a dialog.
Int16 ACAPI_CALL CreateModelessDialog(Int32 dialogResId, DGDialCallBack callback, Int32 userData, Int32 flags)
{
    std::shared_ptr<Dialog> d = MakeDialog("CreateModelessDialog", dialogResId, callback, userData, false, flags);
    if (!d) return 0;
    Call(d, DG_MSG_INIT, DG_NO_ITEM, 0);
    FinishCloseIfDue(d);
    return d->id;
}

void ACAPI_CALL CloseModelessDialog(Int16 dialogId)
{
    std::shared_ptr<Dialog> d = Named("CloseModelessDialog", dialogId);
    if (!d) return;
    if (d->modal) {
        ReportProblem("CloseModelessDialog: " + DialogName(*d) + " is modal");
        return;
    }
    RequestClose(d, DG_CLOSEBOX);
}

// An unknown id gives a plain 0 and no problem report, unlike in the other operations, so an
// add-on can ask about a dialog that may have closed.
Int32 ACAPI_CALL IsDialogOpen(Int16 dialogId)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    return d && d->IsOpen() ? 1 : 0;
}

void SetEnabled(const char* operation, Int16 dialogId, Int16 item, bool enabled)
{
    std::shared_ptr<Dialog> d = Named(operation, dialogId);
    if (!d) return;
    // Tested before NamedItem, which would look for an item with this number and report it as
    // missing.
    if (item == DG_ALL_ITEMS) {
        for (ItemState& state : d->items) state.enabled = enabled;
        return;
    }
    if (ItemState* state = NamedItem(operation, d, item)) state->enabled = enabled;
}

void ACAPI_CALL EnableItem(Int16 dialogId, Int16 item)
{
    SetEnabled("EnableItem", dialogId, item, true);
}

void ACAPI_CALL DisableItem(Int16 dialogId, Int16 item)
{
    SetEnabled("DisableItem", dialogId, item, false);
}

Int32 ACAPI_CALL GetItemIcon(Int16 dialogId, Int16 item)
{
    std::shared_ptr<Dialog> d = Named("GetItemIcon", dialogId);
    if (!d) return 0;
    ItemState* state = NamedItem("GetItemIcon", d, item);
    return state ? state->iconId : 0;
}

void ACAPI_CALL SetItemIcon(Int16 dialogId, Int16 item, Int32 iconId)
{
    std::shared_ptr<Dialog> d = Named("SetItemIcon", dialogId);
    if (!d) return;
    ItemState* state = NamedItem("SetItemIcon", d, item);
    if (!state) return;
    // These two kinds are the ones whose layout records carry an icon id.
    if (state->layout.kind != DG_ITEM_ICONBUTTON && state->layout.kind != DG_ITEM_PICTURE) {
        ReportProblem("SetItemIcon: item " + std::to_string(item) + " of " + DialogName(*d) +
                      " shows no icon (kind " + std::to_string(state->layout.kind) + ")");
        return;
    }
    // A missing icon is reported, but the id is stored anyway, in line with MakeDialog, and
    // GetItemIcon then returns it.
    if (!gsroot::FindModuleResource(d->module, gsroot::ResType_IconGroup, iconId))
        ReportProblem("SetItemIcon: resource module " + ModuleName(d->module) + " of " + DialogName(*d) +
                      " has no icon " + std::to_string(iconId));
    state->iconId = iconId;
}

void ACAPI_CALL SetItemValue(Int16 dialogId, Int16 item, Int32 value)
{
    std::shared_ptr<Dialog> d = Named("SetItemValue", dialogId);
    if (!d) return;
    ItemState* state = NamedItem("SetItemValue", d, item);
    if (!state) return;
    // In a radio group values are only 0 or 1: setting 5 selects the item, stores 1 and clears the
    // others. Setting 0 clears this item alone and can leave the group without a selection.
    // Outside a group the value is stored as given.
    if (state->layout.group != 0) {
        if (value != 0)
            SelectRadio(*d, *state);
        else
            state->value = 0;
    } else {
        state->value = value;
    }
}

Int16 ACAPI_CALL GetRadioSelection(Int16 dialogId, Int16 group)
{
    std::shared_ptr<Dialog> d = Named("GetRadioSelection", dialogId);
    if (!d) return 0;
    // Group 0 means no group, so it has no selection to find. The answer 0 cannot be mistaken for
    // an item, since layouts number their items from 1.
    if (group <= 0) return 0;
    for (const ItemState& state : d->items)
        if (state.layout.group == (UInt16)group && state.value != 0) return state.layout.number;
    return 0;
}

Int32 ACAPI_CALL GetItemValue(Int16 dialogId, Int16 item)
{
    std::shared_ptr<Dialog> d = Named("GetItemValue", dialogId);
    if (!d) return 0;
    ItemState* state = NamedItem("GetItemValue", d, item);
    return state ? state->value : 0;
}

void ToStderr(const std::string& text)
{
    std::fprintf(stderr, "DG: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

ItemState* Dialog::Find(Int16 number)
{
    for (ItemState& item : items)
        if (item.layout.number == number) return &item;
    return nullptr;
}

bool Dialog::Visible(const ItemState& item) const
{
    // An item counts as visible when any part of it lies inside the dialog. In a dialog 300 wide,
    // an item at left 290 with width 20 is visible, one at left 300 is not, and one at left -20
    // with width 20 ends at 0 and is not either.
    const Rect& r = item.layout.rect;
    return r.width > 0 && r.height > 0 && r.left < layout.width && r.top < layout.height &&
           r.left + r.width > 0 && r.top + r.height > 0;
}

std::shared_ptr<Dialog> FindDialog(Int16 id)
{
    // The returned pointer shares ownership, which keeps the record alive through a callback that
    // closes the dialog.
    auto found = S().dialogs.find(id);
    return found == S().dialogs.end() ? nullptr : found->second;
}

// For bad resources and wrong calls by the add-on; what goes wrong with the scripted user goes to
// ReportNotice.
void ReportProblem(const std::string& text)
{
    if (S().problemSink)
        S().problemSink(text);
    else
        ToStderr(text);
}

void ReportNotice(const std::string& text)
{
    if (S().noticeSink)
        S().noticeSink(text);
    else
        ToStderr(text);
}

std::string ModuleName(GSResModule module)
{
    char name[16];
    std::snprintf(name, sizeof name, "0x%08X", (unsigned)module);
    return name;
}

}  // namespace detail

using namespace detail;

// ---- control interface --------------------------------------------------------------

std::vector<Int16> OpenDialogs()
{
    // Ids come out in ascending order, the order of the map, which is also the order in which the
    // dialogs were made.
    std::vector<Int16> ids;
    for (const auto& entry : S().dialogs)
        if (entry.second->IsOpen()) ids.push_back(entry.first);
    return ids;
}

// Copies everything, so the snapshot stays as it was while the dialog changes or closes. A dialog
// that is still in the map but waiting to close has a snapshot too.
std::optional<DialogSnapshot> Snapshot(Int16 dialogId)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (!d) return std::nullopt;
    DialogSnapshot snap;
    snap.id        = d->id;
    snap.resId     = d->resId;
    snap.resModule = d->module;
    snap.title     = d->layout.title;
    snap.width     = d->layout.width;
    snap.height    = d->layout.height;
    snap.modal     = d->modal;
    snap.flags     = d->flags;
    snap.userData  = d->userData;
    snap.busy      = d->depth > 0;
    // Items keep the layout's order, in which a later item lies above an earlier one for ItemAt.
    for (const ItemState& state : d->items) {
        ItemSnapshot item;
        item.number       = state.layout.number;
        item.kind         = state.layout.kind;
        item.setting      = state.layout.setting;
        item.rect         = state.layout.rect;
        item.group        = state.layout.group;
        item.iconId       = state.iconId;
        item.layoutIconId = state.layout.iconId;
        item.text         = state.layout.text;
        item.tooltip      = state.tooltip;
        item.enabled      = state.enabled;
        item.selected     = state.layout.group != 0 && state.value != 0;
        item.value        = state.value;
        item.visible      = d->Visible(state);
        snap.items.push_back(item);
    }
    return snap;
}

ActionResult ClickItem(Int16 dialogId, Int16 item)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (auto refused = CheckIdle(d, dialogId, item)) return *refused;
    // The close box has no ItemState, so it must branch off before Find.
    if (item == DG_CLOSEBOX) return CloseBox(d);
    ItemState* state = d->Find(item);
    if (!state) return NotDelivered(item, DialogName(*d) + " has no item " + std::to_string(item));
    return Click(d, *state);
}

ActionResult ClickPoint(Int16 dialogId, int x, int y)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (auto refused = CheckIdle(d, dialogId, 0)) return *refused;
    std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    if (x < 0 || y < 0 || x >= d->layout.width || y >= d->layout.height)
        return NotDelivered(0, where + " is outside " + DialogName(*d));
    // ItemAt gives 0 where there is no item, and Find then returns null because no item has number
    // 0.
    if (ItemState* item = d->Find(ItemAt(dialogId, x, y))) return Click(d, *item);
    return NotDelivered(0, "no item at " + where);
}

Int16 ItemAt(Int16 dialogId, int x, int y)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (!d || x < 0 || y < 0 || x >= d->layout.width || y >= d->layout.height) return 0;
    // Searched from the back, so where items overlap the last one in the layout gets the click.
    // Its enabled state is not looked at: a disabled item on top takes the click, and Click
    // refuses it.
    for (auto it = d->items.rbegin(); it != d->items.rend(); ++it)
        if (it->layout.rect.Contains(x, y)) return it->layout.number;
    return 0;
}

ActionResult ClickCloseBox(Int16 dialogId)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (auto refused = CheckIdle(d, dialogId, DG_CLOSEBOX)) return *refused;
    return CloseBox(d);
}

ActionResult SendDialogMessage(Int16 dialogId, Int16 message, Int16 item, Int32 msgData)
{
    // Clicks take the route of ClickItem, which moves the radio selection and sets clickItem.
    // msgData is dropped on this route: the callback gets 0.
    if (message == DG_MSG_CLICK) return ClickItem(dialogId, item);
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    if (auto refused = CheckIdle(d, dialogId, item)) return *refused;
    if (message == DG_MSG_INIT || message == DG_MSG_CLOSE)
        return NotDelivered(item, MessageName(message) + " is sent by DG itself");
    if (message < DG_MSG_NULL || message > DG_MSG_DOUBLECLICK)
        return NotDelivered(item, "unknown " + MessageName(message));
    // The close box is a place of the title bar, not an item of the layout:
    // a double click on it reaches the callback with DG_CLOSEBOX.
    if (item != DG_NO_ITEM && item != DG_CLOSEBOX) {
        ItemState* state = d->Find(item);
        if (!state) return NotDelivered(item, DialogName(*d) + " has no item " + std::to_string(item));
        if (!state->enabled) return NotDelivered(item, "item disabled");
        if (!d->Visible(*state)) return NotDelivered(item, "item outside the visible area");
    }
    ActionResult r;
    r.delivered = true;
    r.item      = item;
    r.answer    = Call(d, message, item, msgData);
    FinishCloseIfDue(d);
    r.closed = d->gone;
    return r;
}

ActionResult CloseDialog(Int16 dialogId)
{
    std::shared_ptr<Dialog> d = FindDialog(dialogId);
    // Only CheckOpen is used, so a busy dialog accepts the request. Then closed is false on
    // return, and the dialog closes when its callback call ends. The callback is not asked first
    // and cannot refuse.
    if (auto refused = CheckOpen(d, dialogId)) return *refused;
    ActionResult r;
    r.delivered = true;
    RequestClose(d, DG_CLOSEBOX);
    r.closed = d->gone;
    return r;
}

InstalledHooks ExchangeHostHooks(InstalledHooks hooks)
{
    auto& s = S();
    // The whole set is exchanged, and the old one is returned so that the caller can put it back
    // later. An empty function removes a hook: without a problem sink, for example, problems go to
    // stderr.
    InstalledHooks previous{std::move(s.modalDriver), std::move(s.alertDriver), std::move(s.alertObserver),
                            std::move(s.problemSink), std::move(s.noticeSink)};
    s.modalDriver = std::move(hooks.modal);
    s.alertDriver = std::move(hooks.alert);
    s.alertObserver = std::move(hooks.alertSeen);
    s.problemSink = std::move(hooks.problem);
    s.noticeSink = std::move(hooks.notice);
    return previous;
}

std::vector<Alert> Alerts()
{
    return S().alerts;
}

std::vector<Event> EventLog()
{
    return S().events;
}

void ClearEventLog()
{
    // The recorded alerts stay; only ResetForTests empties them.
    S().events.clear();
}

void ResetForTests()
{
    State& s = S();
    // Marks the records before dropping them: a RunModalDialog still on the stack holds its own
    // pointer, and its loop ends on gone. No DG_MSG_CLOSE is sent. The hooks and lastId are kept.
    for (auto& entry : s.dialogs) entry.second->gone = true;
    s.dialogs.clear();
    s.events.clear();
    s.alerts.clear();
}

}  // namespace dg

extern "C" {
// Filled by position, so the order must be that of the members of DGFunctions. EnableItem and
// DisableItem have the same signature, as do GetItemIcon and GetItemValue, and the compiler would
// not notice them swapped. The extern keeps the table visible outside, since a const at this level
// is otherwise local to its file.
DG_API extern const DGFunctions dgFt = {
    dg::detail::ShowAlert,
    dg::detail::RunModalDialog,
    dg::detail::CloseModalDialog,
    dg::detail::CreateModelessDialog,
    dg::detail::CloseModelessDialog,
    dg::detail::IsDialogOpen,
    dg::detail::EnableItem,
    dg::detail::DisableItem,
    dg::detail::GetItemIcon,
    dg::detail::SetItemIcon,
    dg::detail::SetItemValue,
    dg::detail::GetRadioSelection,
    dg::detail::GetItemValue,
};
}
