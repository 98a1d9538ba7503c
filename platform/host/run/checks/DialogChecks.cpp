// The module's dialogs now:
//   dialogs   the open dialogs, oldest first: titles, sizes, modal or not
//   items     the state of items of open dialogs, by title and item (or range)
//   palettes  the palettes registered with the host, in registration order
#include "run/checks/Checks.h"

#include <algorithm>

#include "util/Text.h"

namespace host {

namespace {

// Titles need not be unique. The loop runs on past a match, so with the ids oldest first the last
// dialog of that title wins. An id that gives no snapshot is skipped, and no match at all gives an
// empty result.
std::optional<dg::DialogSnapshot> NewestOpen(const std::string& title)
{
    std::optional<dg::DialogSnapshot> found;
    for (Int16 id : dg::OpenDialogs())
        if (std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id))
            if (dialog->title == title)
                found = dialog;
    return found;
}

// ---- dialogs --------------------------------------------------------------------

// One open dialog as expected: its title, and its inner area's size and
// whether it is modal when given.
struct DialogExpectation {
    std::string                        title;
    // Width, then height. Left unset when the scenario gives no size, and CheckDialogs then does
    // not compare it.
    std::optional<std::pair<int, int>> size;
    std::optional<bool>                modal;
};

// The order of the list is kept, because CheckDialogs compares it with the open dialogs position
// by position. An empty list is valid and expects that no dialog is open.
std::vector<DialogExpectation> ReadDialogs(const Json& list, const ReadContext&, const std::string& where)
{
    Array(list, where);
    std::vector<DialogExpectation> dialogs;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        DialogExpectation dialog;
        // A bare string is the short form: it checks the title alone and leaves size and modal
        // unset.
        if (list[i].is_string()) {
            dialog.title = list[i].get<std::string>();
        } else {
            RequireType(list[i], at, list[i].is_object(), "a dialog's title or {\"title\": ..., \"size\": [w, h]}");
            CheckObject(list[i], at, {"title", "size", "modal"});
            dialog.title = String(Required(list[i], at, "title"), At(at, "title"));
            if (list[i].contains("size")) {
                const Json& size = Array(list[i]["size"], At(at, "size"));
                // The count is checked before size[0] and size[1] are used, so a list such as
                // [300] is reported at "size" itself and not at one of its numbers.
                if (size.size() != 2)
                    Fail(At(at, "size"), "must be [width, height], not " + std::to_string(size.size()) + " numbers");
                dialog.size = std::make_pair((int)Integer(size[0], At(At(at, "size"), 0), 0, INT16_MAX),
                                             (int)Integer(size[1], At(At(at, "size"), 1), 0, INT16_MAX));
            }
            if (list[i].contains("modal"))
                dialog.modal = Bool(list[i]["modal"], At(at, "modal"));
        }
        dialogs.push_back(dialog);
    }
    return dialogs;
}

// Works in two stages: first the titles as a whole, then size and modality of each dialog by
// position. The second stage is reached only when the first one held.
void CheckDialogs(const std::vector<DialogExpectation>& expected, CheckRun& check)
{
    // Each dialog's snapshot is taken once, up front, so its title, size and modality are all
    // judged from the same one.
    std::vector<dg::DialogSnapshot> open;
    for (Int16 id : dg::OpenDialogs())
        if (std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id))
            open.push_back(*dialog);
    std::vector<std::string> titles, wanted;
    for (const dg::DialogSnapshot& dialog : open)
        titles.push_back(dialog.title);
    for (const DialogExpectation& dialog : expected)
        wanted.push_back(dialog.title);
    // Compares count, order and repeats at once: open "A", "B" against expected "B", "A" fails,
    // and so does a second "A" that was not expected.
    if (titles != wanted) {
        check.Fail("the open dialogs are " + QuotedList(titles) + ", expected " + QuotedList(wanted));
        // Leaving here is needed as well as convenient: the loop below indexes expected by a
        // position in open, which is in range only when both lists have the same length.
        return;
    }
    for (size_t i = 0; i < open.size(); ++i) {
        const DialogExpectation& want = expected[i];
        const std::string name = QuotedExcerpt(open[i].title);
        if (want.size)
            check.Expect(open[i].width == want.size->first && open[i].height == want.size->second,
                         name + " is " + std::to_string(open[i].width) + " x " + std::to_string(open[i].height) +
                             ", expected " + std::to_string(want.size->first) + " x " +
                             std::to_string(want.size->second));
        if (want.modal)
            check.Expect(open[i].modal == *want.modal,
                         name + (open[i].modal ? " is modal" : " is modeless") + ", expected " +
                             (*want.modal ? "modal" : "modeless"));
    }
}

// ---- items ------------------------------------------------------------------------

// "7" or "1-9".
bool ItemRange(const std::string& key, Int16& first, Int16& last)
{
    const size_t dash = key.find('-');
    auto number = [](const std::string& digits, Int16& out) {
        // At most five digits get through, so stol cannot overflow; "32768" passes here and is
        // refused by the INT16_MAX test. Signs and spaces are refused too, as only digits are let
        // in.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const long value = std::stol(digits);
        if (value > INT16_MAX)
            return false;
        out = (Int16)value;
        return true;
    };
    if (dash == std::string::npos)
        return number(key, first) && number(key, last);
    // The split is at the first dash, so "1-2-3" leaves "2-3" as the second part, which is refused
    // for its dash.
    return number(key.substr(0, dash), first) && number(key.substr(dash + 1), last) && first <= last;
}

// Turns one member of a dialog's object into an expectation: the key gives the item numbers, the
// object the states wanted. A state left out stays unset, and CheckItems then skips it for the
// whole range.
ItemExpectation ReadItem(const Json& object, const std::string& key, const std::string& where)
{
    ItemExpectation item;
    item.where = where;
    if (!ItemRange(key, item.first, item.last))
        Fail(where, QuotedExcerpt(key) + " is not an item number or a range like \"1-9\"");
    CheckObject(object, where, {"icon", "enabled", "selected", "value", "visible"});
    // An icon is wanted either by its id or relative to the icon the layout gave the item. One
    // form sets iconId, the other layoutOffset, never both.
    if (object.contains("icon")) {
        const Json& icon = object["icon"];
        const std::string at = At(where, "icon");
        if (icon.is_string()) {
            const std::string text = icon.get<std::string>();
            // Skips the six letters of "layout" and the sign: "layout+50" leaves "50". For
            // "layout+" the cut falls at the very end and gives an empty string, which the size
            // test on the next line refuses.
            const std::string offset = text.size() > 6 ? text.substr(7) : "";
            // Looks only at the sign and the digits; the word before them is compared separately
            // below. Nine digits at most keep stoi within an int, since 999999999 still fits.
            const bool signedOffset = text.size() > 7 && (text[6] == '+' || text[6] == '-') && offset.size() <= 9 &&
                                      offset.find_first_not_of("0123456789") == std::string::npos;
            if (text == "layout")
                item.layoutOffset = 0;
            else if (text.compare(0, 6, "layout") == 0 && signedOffset)
                item.layoutOffset = (text[6] == '-' ? -1 : 1) * std::stoi(offset);
            else
                Fail(at, "must be an icon id, \"layout\" or \"layout+50\", not " + QuotedExcerpt(text));
        } else {
            RequireType(icon, at, icon.is_number_integer(), "an icon id, \"layout\" or \"layout+50\"");
            item.iconId = (Int32)Integer(icon, at, INT32_MIN, INT32_MAX);
        }
    }
    if (object.contains("enabled"))
        item.enabled = Bool(object["enabled"], At(where, "enabled"));
    if (object.contains("selected"))
        item.selected = Bool(object["selected"], At(where, "selected"));
    if (object.contains("value"))
        item.value = (Int32)Integer(object["value"], At(where, "value"), INT32_MIN, INT32_MAX);
    if (object.contains("visible"))
        item.visible = Bool(object["visible"], At(where, "visible"));
    return item;
}

// The members are dialog titles, each with an object of items. A title with no items is still an
// expectation: CheckItems fails when no dialog of that title is open.
std::vector<DialogItemsExpectation> ReadItems(const Json& object, const ReadContext&, const std::string& where)
{
    RequireType(object, where, object.is_object(), "an object of dialog titles and their items");
    std::vector<DialogItemsExpectation> dialogs;
    for (auto dialog = object.begin(); dialog != object.end(); ++dialog) {
        const std::string at = At(where, dialog.key());
        RequireType(dialog.value(), at, dialog.value().is_object(), "an object of items (\"1-9\", \"13\")");
        DialogItemsExpectation expected{dialog.key(), {}};
        for (auto item = dialog.value().begin(); item != dialog.value().end(); ++item)
            expected.items.push_back(ReadItem(item.value(), item.key(), At(at, item.key())));
        dialogs.push_back(expected);
    }
    return dialogs;
}

// Gives the id with its distance from the layout's icon, in the terms a scenario can use: id 1050
// with layout icon 1000 reads "1050 (the layout's +50)". A minus sign comes from to_string, so
// only the plus is added here.
std::string IconText(Int32 id, Int32 layoutId)
{
    const Int32 offset = id - layoutId;
    return std::to_string(id) + (offset == 0 ? " (the layout's)"
                                              : " (the layout's " + std::string(offset > 0 ? "+" : "") +
                                                    std::to_string(offset) + ")");
}

void CheckItems(const std::vector<DialogItemsExpectation>& expected, CheckRun& check)
{
    for (const DialogItemsExpectation& dialog : expected) {
        // One snapshot serves all the items of this entry. When several open dialogs share the
        // title, the newest is the one checked.
        const std::optional<dg::DialogSnapshot> snapshot = NewestOpen(dialog.dialog);
        if (!snapshot) {
            check.Fail("no open dialog " + QuotedExcerpt(dialog.dialog));
            continue;
        }
        for (const ItemExpectation& wanted : dialog.items) {
            // number is an int on purpose of range: last may be 32767, and an Int16 counter could
            // never get past it to end the loop.
            for (int number = wanted.first; number <= wanted.last; ++number) {
                const std::string name = "item " + std::to_string(number) + " of " + QuotedExcerpt(dialog.dialog);
                const dg::ItemSnapshot* item = snapshot->Item((Int16)number);
                // A number the dialog lacks is a failure even inside a range, so "1-9" on a dialog
                // with items 1 to 8 fails for 9 while the others are still checked.
                if (item == nullptr) {
                    check.Fail(QuotedExcerpt(dialog.dialog) + " has no item " + std::to_string(number));
                    continue;
                }
                if (wanted.iconId || wanted.layoutOffset) {
                    // The offset is applied per item, so one range can cover items with different
                    // icons: with "layout+50", items whose layout icons are 1000 and 1001 must
                    // show 1050 and 1051.
                    const Int32 icon = wanted.iconId ? *wanted.iconId : item->layoutIconId + *wanted.layoutOffset;
                    check.Expect(item->iconId == icon, name + " shows icon " + IconText(item->iconId, item->layoutIconId) +
                                                           ", expected " + IconText(icon, item->layoutIconId));
                }
                if (wanted.enabled)
                    check.Expect(item->enabled == *wanted.enabled,
                                 name + " is " + (item->enabled ? "enabled" : "disabled") + ", expected " +
                                     (*wanted.enabled ? "enabled" : "disabled"));
                if (wanted.selected)
                    check.Expect(item->selected == *wanted.selected,
                                 name + " is " + (item->selected ? "selected" : "not selected") + ", expected " +
                                     (*wanted.selected ? "selected" : "not selected"));
                if (wanted.visible)
                    check.Expect(item->visible == *wanted.visible,
                                 name + " is " + (item->visible ? "visible" : "outside the visible area") +
                                     ", expected " + (*wanted.visible ? "visible" : "outside it"));
                if (wanted.value)
                    check.Expect(item->value == *wanted.value, name + " has the value " + std::to_string(item->value) +
                                                                   ", expected " + std::to_string(*wanted.value));
            }
        }
    }
}

// ---- palettes -------------------------------------------------------------------------

std::vector<PaletteExpectation> ReadPalettes(const Json& list, const ReadContext&, const std::string& where)
{
    Array(list, where);
    std::vector<PaletteExpectation> palettes;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        CheckObject(list[i], at, {"dialog", "flags"});
        PaletteExpectation palette;
        palette.dialog = String(Required(list[i], at, "dialog"), At(at, "dialog"));
        if (list[i].contains("flags"))
            palette.flags = (Int32)Integer(list[i]["flags"], At(at, "flags"), INT32_MIN, INT32_MAX);
        palettes.push_back(palette);
    }
    return palettes;
}

// Compares the whole list and reports at most one failure, which shows both lists in full.
void CheckPalettes(const std::vector<PaletteExpectation>& expected, CheckRun& check)
{
    const std::vector<PaletteRegistration>& actual = check.session.Palettes();
    std::vector<std::string> titles;
    for (const PaletteRegistration& palette : actual) {
        // A registration holds only a dialog id, so the title is looked up now. titles stays
        // parallel to actual: an id with no dialog adds an empty string and is not skipped, which
        // keeps the indexes below in step.
        std::optional<dg::DialogSnapshot> dialog = dg::Snapshot((Int16)palette.dialogId);
        titles.push_back(dialog ? dialog->title : std::string());
    }
    // The count is compared first, and held guards the loop, so expected[i] is read only when both
    // lists are equally long. The flags must be equal as a whole number, not merely contain the
    // expected bits.
    bool held = actual.size() == expected.size();
    for (size_t i = 0; held && i < actual.size(); ++i)
        held = titles[i] == expected[i].dialog && (!expected[i].flags || actual[i].flags == *expected[i].flags);
    if (held)
        return;
    // The list shows ids and flags of every registration, also of those that matched.
    std::string shown, wanted;
    for (size_t i = 0; i < actual.size(); ++i)
        shown += "\n      dialog " + std::to_string(actual[i].dialogId) + " " +
                 (titles[i].empty() ? std::string("(no such dialog)") : QuotedExcerpt(titles[i])) + ", flags " +
                 std::to_string(actual[i].flags);
    for (const PaletteExpectation& palette : expected)
        wanted += "\n      " + QuotedExcerpt(palette.dialog) +
                  (palette.flags ? ", flags " + std::to_string(*palette.flags) : std::string());
    check.Fail("the registered palettes are" + (shown.empty() ? std::string(" none") : shown) + "\n    expected" +
               (wanted.empty() ? std::string(" none") : wanted));
}

// ---- what each sees, written as its value (run --accept) ---------------------------

// By title, with size and modality where the expect checks them.
std::optional<OrderedJson> ObserveDialogs(const std::vector<DialogExpectation>* expected, const CheckView&)
{
    // One dialog with a size or modality is enough to have all of them written as objects: if one
    // of three expected dialogs gives a size, all three get title, size and modal. With titles
    // alone expected, plain strings are written.
    const bool details =
        expected != nullptr && std::any_of(expected->begin(), expected->end(), [](const DialogExpectation& dialog) {
            return dialog.size || dialog.modal;
        });
    OrderedJson dialogs = OrderedJson::array();
    for (Int16 id : dg::OpenDialogs())
        if (std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id)) {
            // A title that is not UTF-8 cannot be put into the scenario, and leaving it out would
            // make a list that fails the check. So nothing is written and the value stays as it
            // was.
            if (!IsUtf8(dialog->title))
                return std::nullopt;
            if (details)
                dialogs.push_back(
                    {{"title", dialog->title}, {"size", {dialog->width, dialog->height}}, {"modal", dialog->modal}});
            else
                dialogs.push_back(dialog->title);
        }
    return dialogs;
}

// Does not look at what was expected: flags are written for every palette, even where the expect
// left them out.
std::optional<OrderedJson> ObservePalettes(const std::vector<PaletteExpectation>*, const CheckView& view)
{
    OrderedJson palettes = OrderedJson::array();
    for (const PaletteRegistration& palette : view.session.Palettes()) {
        std::optional<dg::DialogSnapshot> dialog = dg::Snapshot((Int16)palette.dialogId);
        // A palette whose dialog is gone has no title to write, so the whole list is given up, as
        // it is for a title that is not UTF-8.
        if (!dialog || !IsUtf8(dialog->title))
            return std::nullopt;
        palettes.push_back({{"dialog", dialog->title}, {"flags", palette.flags}});
    }
    return palettes;
}

}  // namespace

// The value type named here must be the one ObserveDialogs takes, because the value travels as a
// std::any and the cast back throws on any other type.
CheckKind DialogsCheck()
{
    return Observing(MakeCheckKind<std::vector<DialogExpectation>>("dialogs", CheckKind::Scope::Everywhere,
                                                                   ReadDialogs, CheckDialogs),
                     ObserveDialogs);
}

// Has no observer, so ObserveChecks passes it over: under --accept a failing items value is left
// as written and must be changed by hand.
CheckKind ItemsCheck()
{
    return MakeCheckKind<std::vector<DialogItemsExpectation>>("items", CheckKind::Scope::Everywhere, ReadItems,
                                                              CheckItems);
}

// Has no always value, so palettes are compared only where an expect names the key; an unexpected
// palette goes unnoticed elsewhere.
CheckKind PalettesCheck()
{
    return Observing(MakeCheckKind<std::vector<PaletteExpectation>>("palettes", CheckKind::Scope::Everywhere,
                                                                    ReadPalettes, CheckPalettes),
                     ObservePalettes);
}

}  // namespace host
