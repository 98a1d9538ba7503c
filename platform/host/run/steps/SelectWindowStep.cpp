// The user drags a selection window over the plan, as in a CAD program:
//   {"selectWindow": {"box": [xMin, yMin, xMax, yMax]}}
// selects every element whose box lies wholly inside the window, in plan
// order; with "crossing": true (a window dragged leftwards) also every
// element whose box the window crosses; with "add": true (shift held) the
// elements found are added after those already selected. The elements are
// found when the step is taken, in the boxes they have then, so that the
// step names none of them: a window over a whole floor costs what one over a
// room does.
#include "run/steps/Steps.h"

#include "run/steps/StepContext.h"
#include "util/NumberText.h"

#include <unordered_set>

namespace host {

namespace {

struct Window {
    Box  box;
    bool crossing = false;
    bool add = false;
};

Window Read(const Json& value, const ReadContext&, const std::string& where)
{
    CheckObject(value, where, {"box", "crossing", "add"});
    Window window;
    window.box = ReadBox(Required(value, where, "box"), At(where, "box"));
    if (value.contains("crossing"))
        window.crossing = Bool(value["crossing"], At(where, "crossing"));
    if (value.contains("add"))
        window.add = Bool(value["add"], At(where, "add"));
    return window;
}

// Inside: the element's box within the window's; crossing: the two meet.
// A box that is not a number in every corner is in no window.
bool Caught(const Box& element, const Window& window)
{
    const Box& w = window.box;
    if (window.crossing)
        return element.xMin <= w.xMax && element.xMax >= w.xMin && element.yMin <= w.yMax && element.yMax >= w.yMin;
    return element.xMin >= w.xMin && element.xMax <= w.xMax && element.yMin >= w.yMin && element.yMax <= w.yMax;
}

void Run(const Window& window, const Step& step, StepContext& run)
{
    Plan& plan = run.Session().plan();
    Selection next;
    std::unordered_set<std::string> already;
    if (window.add) {
        next = plan.Selection();
        already.insert(next.begin(), next.end());
    }
    size_t caught = 0;
    for (const Element& element : plan.Elements()) {
        if (!Caught(element.box, window))
            continue;
        ++caught;
        if (!window.add || already.insert(element.id).second)
            next.push_back(element.id);
    }
    plan.SetSelection(std::move(next));
    run.out << "step " << step.number << ": select " << (window.crossing ? "crossing " : "window ")
            << BoxText(window.box) << ": " << caught << (caught == 1 ? " element" : " elements");
    if (window.add)
        run.out << " added, " << plan.Selection().size() << " selected";
    run.out << "\n";
}

}  // namespace

StepKind SelectWindowStep()
{
    return MakeStepKind<Window>("selectWindow", Read, Run);
}

}  // namespace host
