// {"select": ["t1", "l2"]}: the user replaces the selection, in this order.
#include "steps/Steps.h"

#include "RunState.h"

namespace host {

namespace {

Selection Read(const Json& value, const ReadContext& context, const std::string& where)
{
    return ElementIds(context, value, where, true);
}

void Run(const Selection& ids, const Step& step, RunState& run)
{
    run.session->plan().SetSelection(ids);
    std::string list;
    for (const std::string& id : ids)
        list += (list.empty() ? "" : ", ") + id;
    run.out << "step " << step.number << ": select " << (list.empty() ? "nothing" : list) << "\n";
}

}  // namespace

StepKind SelectStep()
{
    return MakeStepKind<Selection>("select", Read, Run);
}

}  // namespace host
