/*
 * Gathers the step kinds into one table and finds a kind in it by its key.
 */
#include "run/steps/Steps.h"

namespace host {

const std::vector<StepKind>& StepKinds()
{
    // Made on the first call and kept from then on, so pointers from FindStepKind stay valid.
    static const std::vector<StepKind> kinds = {
        MenuStep(),
        SelectStep(),
        SelectWindowStep(),
        ExpectStep(),
        ClickStep(),
        MessageStep(),
        ControlStep(),
        HoverStep(),
        PointStep(),
        LineEndStep(),
        CancelStep(),
        PictureStep(),
        UndoStep(),
        RedoStep(),
    };
    return kinds;
}

const StepKind* FindStepKind(const std::string& key)
{
    for (const StepKind& kind : StepKinds())
        if (kind.key == key)
            return &kind;
    return nullptr;
}

}  // namespace host
