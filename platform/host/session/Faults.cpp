/*
 * Keeps the injected faults and decides which call one hits; AnswerFor advances the rules'
 * counters, so ask once per call.
 */
#include "session/Faults.h"

#include <algorithm>

namespace host {

void Faults::Add(FaultRule rule)
{
    if (rule.entry == AllocateHandleFault) {
        failAllocations = true;
        allocationCall = rule.call;
        return;
    }
    rules.push_back(std::move(rule));
}

GSErr Faults::AnswerFor(int entry, const std::string& elementId)
{
    GSErr answer = 0;
    for (FaultRule& rule : rules) {
        if (rule.entry != entry)
            continue;
        if (!rule.elements.empty() &&
            std::find(rule.elements.begin(), rule.elements.end(), elementId) == rule.elements.end())
            continue;
        // Counted even after an earlier rule has answered, or a later rule's n-th call would
        // shift.
        ++rule.matched;
        if (answer == 0 && (rule.call == 0 || rule.call == rule.matched))
            answer = rule.answer;
    }
    return answer;
}

}  // namespace host
