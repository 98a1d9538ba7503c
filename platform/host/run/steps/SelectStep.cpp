// {"select": ["t1", "l2"]}: the user replaces the selection, in this order.
// {"select": {"layer": "A-ANNO"}}, {"select": {"type": "text"}}: every
// element on the layer or of the type, in plan order, as a user selects on a
// drawing of thousands (the summary names the layer or type and the count).
#include "run/steps/Steps.h"

#include "run/steps/StepContext.h"
#include "util/Text.h"

namespace host {

namespace {

struct Chosen {
    Selection   ids;
    std::string by;  // "layer \"A-ANNO\"", "type text"; empty: listed
};

Chosen Read(const Json& value, const ReadContext& context, const std::string& where)
{
    Chosen chosen{ChosenElements(context, value, where), ""};
    if (value.is_object())
        chosen.by = value.contains("layer") ? "layer " + QuotedExcerpt(value["layer"].get<std::string>())
                                            : "type " + value["type"].get<std::string>();
    return chosen;
}

void Run(const Chosen& chosen, const Step& step, StepContext& run)
{
    run.Session().plan().SetSelection(chosen.ids);
    if (!chosen.by.empty()) {
        run.out << "step " << step.number << ": select " << chosen.by << ": " << chosen.ids.size()
                << (chosen.ids.size() == 1 ? " element" : " elements") << "\n";
        return;
    }
    std::string list;
    for (const std::string& id : chosen.ids)
        list += (list.empty() ? "" : ", ") + id;
    run.out << "step " << step.number << ": select " << (list.empty() ? "nothing" : list) << "\n";
}

}  // namespace

StepKind SelectStep()
{
    return MakeStepKind<Chosen>("select", Read, Run);
}

}  // namespace host
