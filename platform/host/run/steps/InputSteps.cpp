// The user's answers to the input the module waits for (host entry 72):
//   {"point": [x, y]} or [x, y, z]   the point asked for
//   {"lineEnd": [x, y]}              the other end of the line asked for
//   {"cancel": true}                 either, cancelled
// An answer the module does not wait for is a mistake of the scenario.
#include "run/steps/Steps.h"

#include "run/steps/StepContext.h"
#include "util/NumberText.h"
#include "util/Text.h"

namespace host {

namespace {

InputStep ReadPoint(const Json& value, const ReadContext&, const std::string& where)
{
    return {InputStep::Kind::Point, Coordinates(value, where)};
}

InputStep ReadLineEnd(const Json& value, const ReadContext&, const std::string& where)
{
    return {InputStep::Kind::LineEnd, Coordinates(value, where)};
}

InputStep ReadCancel(const Json& value, const ReadContext&, const std::string& where)
{
    if (!Bool(value, where))
        Fail(where, "must be true");
    return {InputStep::Kind::Cancel, {}};
}

void Answer(const InputStep& input, const Step& step, StepContext& run)
{
    const char* what = input.kind == InputStep::Kind::Point     ? "a point"
                       : input.kind == InputStep::Kind::LineEnd ? "a line end"
                                                                : "a cancel";
    ModuleWait* wait = run.Waiting();
    if (wait == nullptr)
        throw ScenarioError(step.where, std::string(what) + ", but the module asks for no input");
    if (wait->kind != ModuleWait::Kind::Input)
        throw ScenarioError(step.where, std::string(what) + ", but the module waits for " + WaitText(*wait));
    const bool line = wait->input->kind == InputRequest::Kind::Line;
    if ((input.kind == InputStep::Kind::Point && line) || (input.kind == InputStep::Kind::LineEnd && !line))
        throw ScenarioError(step.where, std::string(what) + ", but the module waits for " + WaitText(*wait));

    InputAnswer answer;
    answer.cancelled = input.kind == InputStep::Kind::Cancel;
    answer.point = input.at;
    run.out << "step " << step.number << ": "
            << (answer.cancelled ? std::string("cancel") : std::string(line ? "line end " : "point ") + PointText(input.at))
            << " for " << QuotedExcerpt(wait->input->prompt, SentenceSize) << "\n";
    wait->answer = answer;
}

}  // namespace

StepKind PointStep()
{
    return MakeStepKind<InputStep>("point", ReadPoint, Answer);
}

StepKind LineEndStep()
{
    return MakeStepKind<InputStep>("lineEnd", ReadLineEnd, Answer);
}

StepKind CancelStep()
{
    return MakeStepKind<InputStep>("cancel", ReadCancel, Answer);
}

}  // namespace host
