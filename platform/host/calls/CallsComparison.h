// Two call logs side by side (compare-calls): the first call in which they
// differ, and how -- the argument, answer or handles made that differ.
#ifndef ZARIK_HOST_CALLS_CALLS_COMPARISON_H
#define ZARIK_HOST_CALLS_CALLS_COMPARISON_H

#include "session/PlanJson.h"

#include <string>

namespace host {
namespace calls {

// The difference of two results' "hostCalls" (CallText.h), as lines naming
// a and b; empty when they are the same. Throws std::runtime_error naming
// the side when either is not a call log.
std::string CallsDifference(const Json& a, const Json& b, const std::string& aName, const std::string& bName);

}  // namespace calls
}  // namespace host

#endif
