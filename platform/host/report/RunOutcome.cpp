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

void KeepPlanBefore(RunOutcome& record, std::vector<Element> startPlan)
{
    const size_t common = std::min(startPlan.size(), record.planAfter.size());
    size_t changed = 0;
    for (size_t i = 0; i < common; ++i)
        changed += SameElement(startPlan[i], record.planAfter[i]) ? 0 : 1;
    // Most of the plan changed (a whole floor's command): the changed
    // elements are gathered at the front of the start plan itself, so that
    // no second array of them is made beside it while both plans are held.
    if (changed * 2 > startPlan.size()) {
        size_t kept = 0;
        for (size_t i = 0; i < common; ++i)
            if (!SameElement(startPlan[i], record.planAfter[i])) {
                if (kept != i)
                    startPlan[kept] = std::move(startPlan[i]);
                ++kept;
            }
        startPlan.erase(startPlan.begin() + (std::ptrdiff_t)kept, startPlan.end());
        record.planBefore = std::move(startPlan);
        return;
    }
    record.planBefore.clear();
    record.planBefore.reserve(changed);
    for (size_t i = 0; i < common; ++i)
        if (!SameElement(startPlan[i], record.planAfter[i]))
            record.planBefore.push_back(std::move(startPlan[i]));
}

std::vector<Element> WholePlanBefore(const RunOutcome& record)
{
    std::vector<Element> plan = record.planAfter;
    for (const Element& was : record.planBefore) {
        const size_t at = (size_t)was.index - 1;
        if (was.index >= 1 && at < plan.size() && plan[at].id == was.id)
            plan[at] = was;
    }
    return plan;
}

bool SameElement(const Element& a, const Element& b)
{
    return a.id == b.id && a.typeID == b.typeID && a.index == b.index && a.text == b.text &&
           a.unterminated == b.unterminated && a.labelKind == b.labelKind && a.testField == b.testField &&
           a.box.xMin == b.box.xMin && a.box.yMin == b.box.yMin && a.box.xMax == b.box.xMax &&
           a.box.yMax == b.box.yMax && a.editable == b.editable && a.layer == b.layer &&
           a.writeBacks == b.writeBacks && a.refusedWrites == b.refusedWrites;
}

std::string LeakText(const gsroot::HandleInfo& leak)
{
    return "handle #" + std::to_string(leak.serial) + ", " + std::to_string(leak.size) + " bytes: " +
           (leak.tag.empty() ? "allocated by the module" : leak.tag);
}

}  // namespace host
