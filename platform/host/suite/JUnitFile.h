// The outcomes of zarik-host test as JUnit XML, for CI: one testcase per
// scenario file, a failure with the failed expectation as its message, an
// error for a scenario the host refused or a run that went wrong.
#ifndef ZARIK_HOST_JUNIT_FILE_H
#define ZARIK_HOST_JUNIT_FILE_H

#include "suite/SuiteOutcome.h"

#include <string>
#include <vector>

namespace host {

// The XML text.
std::string JUnitXml(const std::vector<ScenarioOutcome>& outcomes, double seconds);
// Writes it to path, whole or not at all; throws std::runtime_error naming the path.
void WriteJUnitFile(const std::string& path, const std::vector<ScenarioOutcome>& outcomes, double seconds);

}  // namespace host

#endif
