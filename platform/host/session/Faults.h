// Faults a scenario injects into the host: entries left out of the table,
// entries that answer an error code instead of doing their work -- for every
// call, for calls about given elements only, and optionally only the n-th of
// those calls --, and GSRoot's AllocateHandle answering null, as when memory
// has run out.
#ifndef ZARIK_HOST_FAULTS_H
#define ZARIK_HOST_FAULTS_H

#include "HostTypes.h"

#include <set>
#include <string>
#include <vector>

namespace host {

// The entry number that stands for GSRoot's AllocateHandle in a FaultRule.
constexpr int AllocateHandleFault = -1;

struct FaultRule {
    int                      entry = 0;  // AllocateHandleFault: the rule is about allocations
    GSErr                    answer = 0;
    std::vector<std::string> elements;   // empty: every call
    int                      call = 0;   // 0: every matching call; n: only the n-th matching call
    int                      matched = 0;  // matching calls so far (kept by Faults)
};

class Faults {
public:
    void NullEntry(int entry) { nulled.insert(entry); }
    bool IsNulled(int entry) const { return nulled.count(entry) != 0; }
    const std::set<int>& Nulled() const { return nulled; }

    // An entry's rule, or (entry AllocateHandleFault) the allocation rule.
    void Add(FaultRule rule);

    // Whether AllocateHandle is to fail, and which of its calls: the n-th
    // (from the module's load) when allocationCall is n, every one when 0.
    bool FailsAllocations() const { return failAllocations; }
    int  AllocationCall() const { return allocationCall; }

    // The code a call of entry about element elementId (empty: none known)
    // must answer instead of doing its work; 0 when the call runs normally.
    // (Which entries' calls name their element is the entries' own to say:
    // entries/EntryTable.h.)
    // Every rule the call matches counts it, whether or not it fires.
    GSErr AnswerFor(int entry, const std::string& elementId);

private:
    std::set<int>          nulled;
    std::vector<FaultRule> rules;
    bool                   failAllocations = false;
    int                    allocationCall = 0;
};

}  // namespace host

#endif
