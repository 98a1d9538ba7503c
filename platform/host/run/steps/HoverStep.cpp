// The pointer resting on an item of a dialog, which shows the item's tooltip:
//   {"hover": {"dialog": "About Zarik Solutions", "at": [300, 170], "tooltip": "https://..."}}
//   {"hover": {"item": 1}}
// With "tooltip" the step is also an expectation of the tooltip shown (null:
// none).
#include "run/steps/Steps.h"

#include "run/steps/StepContext.h"
#include "util/Text.h"

namespace host {

namespace {

// Turns the step's JSON into a Hover with either an item number or a point. A missing "dialog"
// leaves that field unset, and the choice is then left to DialogFor when the step runs.
Hover ReadHover(const Json& value, const ReadContext&, const std::string& where)
{
    CheckObject(value, where, {"dialog", "item", "at", "tooltip"});
    Hover hover;
    if (value.contains("dialog")) {
        hover.dialog = String(value["dialog"], At(where, "dialog"));
        if (hover.dialog->empty())
            Fail(At(where, "dialog"), "must not be empty");
    }
    // Equal answers mean both keys are there or neither is, so the else branch below can read "at"
    // without asking for it again.
    if (value.contains("item") == value.contains("at"))
        Fail(where, "a hover names exactly one of \"item\" and \"at\"");
    if (value.contains("item")) {
        // The range is checked before the cast: 40000 is refused here instead of wrapping to
        // -25536.
        hover.item = (Int16)Integer(value["item"], At(where, "item"), INT16_MIN, INT16_MAX);
    } else {
        const Json& at = value["at"];
        RequireType(at, At(where, "at"), at.is_array(), "[x, y] in the dialog's inner area");
        if (at.size() != 2)
            Fail(At(where, "at"), "must be [x, y], not " + std::to_string(at.size()) + " numbers");
        hover.x = (int)Integer(at[0], At(At(where, "at"), 0), INT16_MIN, INT16_MAX);
        hover.y = (int)Integer(at[1], At(At(where, "at"), 1), INT16_MIN, INT16_MAX);
    }
    if (value.contains("tooltip")) {
        const Json& tooltip = value["tooltip"];
        // Two optionals are nested: a missing key leaves the outer one unset (nothing expected),
        // while null sets it around an empty inner one (no tooltip expected).
        hover.tooltip = tooltip.is_null() ? std::optional<std::string>()
                                          : std::optional<std::string>(String(tooltip, At(where, "tooltip")));
    }
    return hover;
}

void RunHover(const Hover& hover, const Step& step, StepContext& run)
{
    const dg::DialogSnapshot dialog = run.DialogFor(step, hover.dialog, "a hover");
    // From here on 0 stands for no item, whether the point hit none or the step itself named 0.
    const Int16 number = hover.item ? *hover.item : dg::ItemAt(dialog.id, hover.x, hover.y);
    const std::string place = hover.item ? "item " + std::to_string(number)
                                         : "(" + std::to_string(hover.x) + ", " + std::to_string(hover.y) + ")" +
                                               (number != 0 ? ", item " + std::to_string(number) : ", no item");
    // What the user sees: a visible item's tooltip, when it has one.
    const dg::ItemSnapshot* item = number != 0 ? dialog.Item(number) : nullptr;
    // Stays empty for an unknown item, a hidden one and one with an empty tooltip; all three read
    // as "no tooltip".
    std::optional<std::string> shown;
    if (item != nullptr && item->visible && !item->tooltip.empty())
        shown = item->tooltip;
    run.out << "step " << step.number << ": hover over " << place << " of " << QuotedExcerpt(dialog.title) << ": "
            << (shown ? "tooltip " + QuotedExcerpt(*shown, SentenceSize) : std::string("no tooltip")) << "\n";
    if (hover.tooltip) {
        const std::optional<std::string>& wanted = *hover.tooltip;
        // Each side keeps "none" unless it has a text: a tooltip shown against an expected null
        // replaces only the first.
        std::pair<std::string, std::string> texts{"none", "none"};
        if (shown && wanted)
            texts = QuotedDifference(*shown, *wanted, SentenceSize);
        else if (shown)
            texts.first = QuotedExcerpt(*shown, SentenceSize);
        else if (wanted)
            texts.second = QuotedExcerpt(*wanted, SentenceSize);
        // The whole texts are compared, not the excerpts in the message. Two empty optionals are
        // equal, so an expected null holds just when nothing is shown.
        run.Note(step.number, step.where + "/hover/tooltip", shown == wanted,
                 "the tooltip shown is " + texts.first + ", expected " + texts.second);
    }
}

}  // namespace

StepKind HoverStep()
{
    return MakeStepKind<Hover>("hover", ReadHover, RunHover);
}

}  // namespace host
