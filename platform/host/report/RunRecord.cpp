/*
 * Counts the expectations in a run record that did not hold.
 */
#include "report/RunRecord.h"

namespace host {

int RunRecord::FailedCount() const
{
    int failed = 0;
    for (const ExpectationResult& result : expectations)
        failed += result.held ? 0 : 1;
    return failed;
}

}  // namespace host
