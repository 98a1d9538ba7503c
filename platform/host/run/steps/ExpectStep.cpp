// {"expect": {...}}: checks of what happened since the previous expect and of
// the state now (checks/).
#include "run/steps/Steps.h"

#include "run/StepRunner.h"
#include "run/checks/Checks.h"

namespace host {

namespace {

Expectations Read(const Json& value, const ReadContext& context, const std::string& where)
{
    return ReadExpectations(value, context, where);
}

void Run(const Expectations& expect, const Step& step, RunState& run)
{
    const size_t before = run.record.expectations.size();
    Evaluate(run, expect, step.number, false);
    int failed = 0;
    for (size_t k = before; k < run.record.expectations.size(); ++k)
        failed += run.record.expectations[k].held ? 0 : 1;
    const size_t checked = run.record.expectations.size() - before;
    run.out << "step " << step.number << ": expect: " << (checked - (size_t)failed) << " of " << checked
            << " held\n";
}

}  // namespace

StepKind ExpectStep()
{
    return MakeStepKind<Expectations>("expect", Read, Run);
}

}  // namespace host
