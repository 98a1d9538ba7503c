#include "report/RunOutcome.h"

namespace host {

int RunOutcome::FailedCount() const
{
    int failed = 0;
    for (const ExpectationResult& result : expectations)
        failed += result.held ? 0 : 1;
    return failed;
}

std::string LeakText(const gsroot::HandleInfo& leak)
{
    return "handle #" + std::to_string(leak.serial) + ", " + std::to_string(leak.size) + " bytes: " +
           (leak.tag.empty() ? "allocated by the module" : leak.tag);
}

}  // namespace host
