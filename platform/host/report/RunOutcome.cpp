/*
 * Derives from a run's record what its writers need: the joined trace, the number of failed
 * expectations, the full starting plan and a leak's description.
 */
#include "report/RunOutcome.h"

#include <algorithm>
#include <cstddef>

namespace host {

std::string RunOutcome::Trace() const
{
    std::string all;
    for (const std::string& piece : trace)
        all += piece;
    return all;
}

int RunOutcome::FailedCount() const
{
    int failed = 0;
    for (const ExpectationResult& result : expectations)
        failed += result.held ? 0 : 1;
    return failed;
}

std::vector<Element> WholePlanBefore(const RunOutcome& record)
{
    std::vector<Element> plan = record.planAfter;
    for (const Element& was : record.planBefore) {
        // Indices count from 1, so element 3 sits at plan[2]. Index 0 would wrap to a huge
        // position, and an id mismatch leaves planAfter's element in place.
        const size_t at = (size_t)was.index - 1;
        if (was.index >= 1 && at < plan.size() && plan[at].id == was.id)
            plan[at] = was;
    }
    return plan;
}

std::string LeakText(const gsroot::HandleInfo& leak)
{
    return "handle #" + std::to_string(leak.serial) + ", " + std::to_string(leak.size) + " bytes: " +
           (leak.tag.empty() ? "allocated by the module" : leak.tag);
}

}  // namespace host
