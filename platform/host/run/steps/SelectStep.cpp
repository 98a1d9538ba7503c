// {"select": ["t1", "l2"]}: the user replaces the selection, in this order.
// {"select": {"layer": "A-ANNO"}}, {"select": {"type": "text"}}: every
// element on the layer or of the type, in plan order, as a user selects on a
// drawing of thousands (the summary names the layer or type and the count).
// {"select": "all"}: every element of the plan, in plan order, as the host's
// Select All does; the step names no element, so that it costs the same on
// a floor of 100,000 elements as on one of ten.
#include "run/steps/Steps.h"

#include "run/steps/StepContext.h"
#include "util/Text.h"

namespace host {

namespace {

struct Chosen {
    Selection   ids;
    std::string by;  // "layer \"A-ANNO\"", "type text", "all"; empty: listed
    bool        all = false;
};

Chosen Read(const Json& value, const ReadContext& context, const std::string& where)
{
    if (value.is_string()) {
        if (value.get<std::string>() != "all")
            Fail(where, "must be a list of element ids, {\"layer\": ...}, {\"type\": ...} or \"all\", not " +
                            QuotedExcerpt(value.get<std::string>()));
        return Chosen{{}, "all", true};
    }
    Chosen chosen{ChosenElements(context, value, where), "", false};
    if (value.is_object())
        chosen.by = value.contains("layer") ? "layer " + QuotedExcerpt(value["layer"].get<std::string>())
                                            : "type " + value["type"].get<std::string>();
    return chosen;
}

void Run(const Chosen& chosen, const Step& step, StepContext& run)
{
    Plan& plan = run.Session().plan();
    if (chosen.all) {
        Selection every;
        every.reserve(plan.Elements().size());
        for (const Element& element : plan.Elements())
            every.push_back(element.id);
        plan.SetSelection(std::move(every));
    } else {
        plan.SetSelection(chosen.ids);
    }
    const size_t count = plan.Selection().size();
    if (!chosen.by.empty()) {
        run.out << "step " << step.number << ": select " << chosen.by << ": " << count
                << (count == 1 ? " element" : " elements") << "\n";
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
