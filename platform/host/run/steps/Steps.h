// The kinds of step a scenario may take. Each kind is one file here: a
// reader that checks its value in the scenario file and a handler that runs
// it, registered by one line of the table in StepTable.cpp.
#ifndef ZARIK_HOST_STEPS_H
#define ZARIK_HOST_STEPS_H

#include "scenario/StrictJson.h"

#include <any>
#include <functional>
#include <string>
#include <vector>

namespace host {

class StepContext;

struct StepKind {
    std::string key;  // the step's one key: {"click": {...}}
    // Reads the key's value at where ("/steps/3/click"); throws ScenarioError.
    std::function<std::any(const Json& value, const ReadContext& context, const std::string& where)> read;
    // Runs the step; throws ScenarioError for what the scenario got wrong.
    std::function<void(const Step& step, StepContext& run)> run;
};

// A kind from a reader and a handler of one value type.
template <typename Value>
StepKind MakeStepKind(std::string key, Value (*read)(const Json&, const ReadContext&, const std::string&),
                      void (*run)(const Value&, const Step&, StepContext&))
{
    return {std::move(key),
            [read](const Json& value, const ReadContext& context, const std::string& where) {
                return std::any(read(value, context, where));
            },
            [run](const Step& step, StepContext& state) { run(step.As<Value>(), step, state); }};
}

// Every kind, in the order the file format lists them.
const std::vector<StepKind>& StepKinds();
const StepKind*              FindStepKind(const std::string& key);

// The kinds, each in its own file.
StepKind MenuStep();
StepKind SelectStep();
StepKind SelectWindowStep();
StepKind ExpectStep();
StepKind ClickStep();
StepKind MessageStep();
StepKind ControlStep();
StepKind HoverStep();
StepKind PointStep();
StepKind LineEndStep();
StepKind CancelStep();
StepKind PictureStep();
StepKind UndoStep();
StepKind RedoStep();

}  // namespace host

#endif
