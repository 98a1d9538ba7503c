// The control side of DG: what the emulated host and the tests use to see the
// dialogs an add-on made, to act on them as the user would, to answer alerts
// and to draw dialogs as pictures. The add-on never includes this header.
//
// DG is single-threaded, as the host's user interface is: call it from the
// thread that runs the add-on.
#ifndef ZARIK_DG_CONTROL_H
#define ZARIK_DG_CONTROL_H

#include "DG.h"
#include "GSRoot.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dg {

// ---- layouts ---------------------------------------------------------------

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool Contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
};

struct ItemLayout {
    Int16       number  = 0;
    Int16       kind    = 0;   // DG_ITEM_*
    UInt16      setting = 0;
    Rect        rect;
    UInt16      group   = 0;   // radio group, 0 = none
    Int32       iconId  = 0;   // icon buttons and pictures
    std::string text;          // text buttons
};

struct DialogLayout {
    UInt16                  settingA = 0, settingB = 0;
    int                     width = 0, height = 0;   // the inner area, pixels
    std::string             title;
    std::vector<ItemLayout> items;                   // in stored order
};

struct Tooltip {
    Int16       item = 0;
    std::string text;
};

// A layout ('GSDG') or tooltip list ('GSDH') read from resource bytes. On
// malformed bytes, value is empty and error says what is wrong and at which
// byte.
template <typename T>
struct Parsed {
    std::optional<T> value;
    std::string      error;
};
DG_API Parsed<DialogLayout>         ParseDialogLayout(const std::vector<uint8_t>& bytes);
DG_API Parsed<std::vector<Tooltip>> ParseTooltips(const std::vector<uint8_t>& bytes);

// ---- dialogs ---------------------------------------------------------------

struct ItemSnapshot {
    Int16       number  = 0;
    Int16       kind    = 0;
    UInt16      setting = 0;
    Rect        rect;
    UInt16      group   = 0;
    Int32       iconId  = 0;       // the icon it shows now
    Int32       layoutIconId = 0;  // the icon the layout gave it
    std::string text;
    std::string tooltip;           // empty when it has none
    bool        enabled  = true;
    bool        selected = false;  // a selected radio group member
    Int32       value    = 0;
    bool        visible  = true;   // some of it lies inside the inner area
};

struct DialogSnapshot {
    Int16       id = 0;
    Int32       resId = 0;
    GSResModule resModule = InvalidResModule;  // where its layout and icons come from
    std::string title;
    int         width = 0, height = 0;         // the inner area
    bool        modal = false;
    Int32       flags = 0;                     // CreateModelessDialog's flags
    Int32       userData = 0;
    bool        busy = false;                  // one of its callback calls is under way
    std::vector<ItemSnapshot> items;           // in layout order

    const ItemSnapshot* Item(Int16 number) const
    {
        for (const ItemSnapshot& item : items)
            if (item.number == number) return &item;
        return nullptr;
    }
};

// Open dialogs in the order they were made (oldest first). A dialog that is
// closing (its DG_MSG_CLOSE is under way or pending) is not listed.
DG_API std::vector<Int16>            OpenDialogs();
DG_API std::optional<DialogSnapshot> Snapshot(Int16 dialogId);

// ---- the user's actions ------------------------------------------------------

struct ActionResult {
    bool        delivered = false;
    Int16       item      = 0;    // the item the action reached (ClickPoint: the one found)
    Int16       answer    = 0;    // the callback's answer
    bool        closed    = false;  // the dialog closed because of the action
    std::string note;             // why it was not delivered, e.g. "not delivered: item disabled"
};

// A click on an item. A click on an enabled radio group member selects it
// before the callback hears the click. Disabled items and items wholly
// outside the inner area receive nothing. None of these actions reaches a
// dialog while one of its callback calls is under way ("dialog N is busy").
DG_API ActionResult ClickItem(Int16 dialogId, Int16 item);
// A click at (x, y) in the inner area: reaches the topmost item there, the
// last in layout order whose rect holds the point.
DG_API ActionResult ClickPoint(Int16 dialogId, int x, int y);
// The item at (x, y) of the inner area: the topmost there (the last in
// layout order whose rect holds the point), which a click there reaches and
// whose tooltip a pointer resting there shows; 0 for none.
DG_API Int16 ItemAt(Int16 dialogId, int x, int y);
// A click on the close box: the callback hears DG_MSG_CLICK, DG_CLOSEBOX;
// when it answers DG_CLOSEBOX the dialog closes.
DG_API ActionResult ClickCloseBox(Int16 dialogId);
// Any other message (DG_MSG_ACTIVATE, DG_MSG_CHANGE, DG_MSG_DOUBLECLICK...).
// DG_MSG_CLICK goes the way of ClickItem / ClickCloseBox; DG_MSG_INIT and
// DG_MSG_CLOSE are DG's own and are refused. item may be DG_CLOSEBOX (a
// double click on the close box).
DG_API ActionResult SendDialogMessage(Int16 dialogId, Int16 message, Int16 item, Int32 msgData = 0);
// Closes a dialog as the host does when it goes away: DG_MSG_CLOSE, then gone.
DG_API ActionResult CloseDialog(Int16 dialogId);

// One step of the scripted user while a modal dialog runs. Message is
// SendDialogMessage's action (that function is not called SendMessage because
// <windows.h> makes that name a macro).
struct Action {
    enum Kind { ClickItem, ClickPoint, ClickCloseBox, Message };
    Kind  kind    = ClickCloseBox;
    Int16 item    = 0;
    int   x = 0, y = 0;
    Int16 message = DG_MSG_NULL;
    Int32 msgData = 0;
};

// Asked for the next action on the modal dialog shown in the snapshot, again
// and again until the dialog closes. No action (empty optional) means the
// user has nothing more to do: DG then closes the dialog as if the close box
// were pressed, and says so through the notice sink. Without a driver, modal
// dialogs close that way at once. The driver may use the rest of this
// interface (snapshots, pictures, actions) before it answers; when its own
// actions closed the dialog, the run is over and its answer is not used.
//
// A driver may throw: its exception counts as "no more actions" and its
// message goes to the notice sink. (Exceptions never cross into DG itself:
// on Windows each module has its own unwinder, so NoThrow catches
// them in the caller's own code, inline here.)
using ModalDriver = std::function<std::optional<Action>(const DialogSnapshot& dialog)>;
struct DriverAnswer {
    std::optional<Action> action;
    std::string           failure;   // set when the driver failed
};
// The driver as DG holds it: what it throws caught in the caller's code.
using ModalDriverNoThrow = std::function<DriverAnswer(const DialogSnapshot& dialog)>;
inline ModalDriverNoThrow NoThrow(ModalDriver driver)
{
    if (!driver) return nullptr;
    return [driver = std::move(driver)](const DialogSnapshot& dialog) -> DriverAnswer {
        try {
            return DriverAnswer{driver(dialog), std::string()};
        } catch (const std::exception& e) {
            return DriverAnswer{std::nullopt, e.what()};
        } catch (...) {
            return DriverAnswer{std::nullopt, "an exception that is not a std::exception"};
        }
    };
}

// ---- alerts ------------------------------------------------------------------

struct Alert {
    Int32                    kind = DG_ALERT_DEFAULT;
    std::string              title, message, detail;
    std::vector<std::string> buttons;   // button n is buttons[n - 1]; an absent button is ""
    Int32                    answer = 0;  // the button chosen
};

// Chooses the button of an alert; empty (or a button the alert lacks) means
// button 1. It may throw, as a modal driver may: button 1 is taken then.
using AlertDriver = std::function<std::optional<Int32>(const Alert& alert)>;
struct AlertChoice {
    std::optional<Int32> button;
    std::string          failure;   // set when the driver failed
};
using AlertDriverNoThrow = std::function<AlertChoice(const Alert& alert)>;
inline AlertDriverNoThrow NoThrow(AlertDriver driver)
{
    if (!driver) return nullptr;
    return [driver = std::move(driver)](const Alert& alert) -> AlertChoice {
        try {
            return AlertChoice{driver(alert), std::string()};
        } catch (const std::exception& e) {
            return AlertChoice{std::nullopt, e.what()};
        } catch (...) {
            return AlertChoice{std::nullopt, "an exception that is not a std::exception"};
        }
    };
}
// Hears each alert after its button was chosen. Observers and report sinks
// must not throw.
using AlertObserver = std::function<void(const Alert& alert)>;
DG_API std::vector<Alert> Alerts();   // every alert shown since the last reset

// ---- what happened -------------------------------------------------------------

struct Event {
    Int16 dialogId = 0;
    Int16 message  = DG_MSG_NULL;
    Int16 item     = 0;
    Int32 msgData  = 0;
    Int16 answer   = 0;
};
// Every callback call, in call order (an event is logged when the call returns).
DG_API std::vector<Event> EventLog();
DG_API void               ClearEventLog();

// Misuse and malformed resources ("no dialog 7", "layout 'GSDG' 100 ... at
// byte 24: ..."): default stderr.
using ReportSink = std::function<void(const std::string& text)>;
// What DG did on its own for the scripted user (a modal dialog closed for
// want of actions, an action that was not delivered) goes to a sink of the
// same kind, the notice sink: default stderr.

// ---- the host's hooks -------------------------------------------------------------

// Everything the host application hooks into DG, as one record. They are
// installed together for a session by a HookScope and taken out with it, so
// that no hook outlives the session (or test) that set it.
struct HostHooks {
    ModalDriver   modal;      // the user's actions on a modal dialog
    AlertDriver   alert;      // the user's button for an alert
    AlertObserver alertSeen;  // each alert, its button chosen
    ReportSink    problem;    // misuse and malformed resources
    ReportSink    notice;     // what DG did on its own
};
// The hooks as DG holds them, the drivers wrapped by NoThrow.
struct InstalledHooks {
    ModalDriverNoThrow modal;
    AlertDriverNoThrow alert;
    AlertObserver      alertSeen;
    ReportSink         problem;
    ReportSink         notice;
};
// Installs hooks and answers the ones installed before.
DG_API InstalledHooks ExchangeHostHooks(InstalledHooks hooks);

// Installs hooks for as long as it lives; the ones before come back after it.
// The drivers are wrapped here, in the caller's own code (see ModalDriver).
class HookScope {
public:
    explicit HookScope(HostHooks hooks)
        : previous(ExchangeHostHooks({NoThrow(std::move(hooks.modal)), NoThrow(std::move(hooks.alert)),
                                      std::move(hooks.alertSeen), std::move(hooks.problem),
                                      std::move(hooks.notice)}))
    {
    }
    ~HookScope() { ExchangeHostHooks(std::move(previous)); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    InstalledHooks previous;
};

// Forgets every dialog (without calling anyone), alert and event; the host's
// hooks stay as their scope installed them. Dialog ids still never repeat.
DG_API void ResetForTests();

// ---- pictures --------------------------------------------------------------------

struct Image {
    int                  width = 0, height = 0;
    std::vector<uint8_t> rgba;   // rows top first, 4 bytes a pixel
    // 0xRRGGBBAA; 0 outside the image.
    uint32_t Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        const uint8_t* p = &rgba[((size_t)y * width + x) * 4];
        return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
    }
};

// A dialog's picture: a frame of RenderFrame pixels around it, a title bar of
// RenderTitleBar pixels above the inner area. The inner area's (0, 0) is the
// picture's (RenderFrame, RenderFrame + RenderTitleBar).
constexpr int RenderFrame    = 2;
constexpr int RenderTitleBar = 18;
// Where the close box is drawn in the picture of a dialog whose inner area
// is innerWidth pixels wide: at the right end of the title bar.
constexpr Rect RenderCloseBox(int innerWidth)
{
    return {RenderFrame + innerWidth - 16, RenderFrame + 2, 14, 14};
}
DG_API std::optional<Image> RenderDialog(Int16 dialogId);
// Writes RenderDialog's picture as a PNG file at path (UTF-8, and nowhere else); false,
// with the file left as it was, when there is no such dialog or it cannot be written.
DG_API bool RenderDialogPng(Int16 dialogId, const std::string& path);

// The image of icon group groupId (an 'ICON' in the resource source) of
// module: of its images, the one closest to wantWidth x wantHeight (the
// largest when they are 0). Pixels the mask leaves out are transparent.
// Empty, with error set when given, when there is no such icon or its bytes
// are malformed.
DG_API std::optional<Image> DecodeIconGroup(GSResModule module, Int32 groupId, int wantWidth = 0,
                                            int wantHeight = 0, std::string* error = nullptr);
// One icon image (a BITMAPINFOHEADER, palette, colour bitmap, mask).
DG_API std::optional<Image> DecodeIconImage(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

}  // namespace dg

#endif
