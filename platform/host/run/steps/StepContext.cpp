/*
 * Tells whether a wait of the module is over, and puts it into words for messages.
 */
#include "run/steps/StepContext.h"

#include "util/Text.h"

namespace host {

bool ModuleWait::Done() const
{
    if (kind == Kind::Input)
        return answer.has_value();
    for (Int16 id : dg::OpenDialogs())
        if (id == dialogId)
            return false;
    return true;
}

std::string WaitText(const ModuleWait& wait)
{
    if (wait.kind == ModuleWait::Kind::Modal)
        return "the modal dialog " + QuotedExcerpt(wait.title) + " to close";
    // Reads through input, so a wait of kind Input must have it set.
    return std::string(wait.input->kind == InputRequest::Kind::Line ? "a line end: " : "a point: ") +
           QuotedExcerpt(wait.input->prompt, SentenceSize);
}

}  // namespace host
