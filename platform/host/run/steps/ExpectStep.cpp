// {"expect": {...}}: checks of what happened since the previous expect and of
// the state now (checks/).
#include "run/steps/Steps.h"

#include "run/checks/Checks.h"
#include "run/steps/StepContext.h"

namespace host {

namespace {

Expectations Read(const Json& value, const ReadContext& context, const std::string& where)
{
    return ReadExpectations(value, context, where);
}

void Run(const Expectations& expect, const Step& step, StepContext& run)
{
    const CheckCount checked = run.Check(expect, step.number);
    run.out << "step " << step.number << ": expect: " << (checked.made - checked.failed) << " of " << checked.made
            << " held\n";
}

}  // namespace

StepKind ExpectStep()
{
    return MakeStepKind<Expectations>("expect", Read, Run);
}

}  // namespace host
