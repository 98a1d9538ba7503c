// What a run leaves behind: result.json, plan-before.svg and plan-after.svg in
// the out folder, and the trace file. Every file is written whole to a
// temporary name beside it and then renamed, so a reader never sees half of
// one; nothing is written before the run is over.
#ifndef ZARIK_HOST_REPORT_H
#define ZARIK_HOST_REPORT_H

#include "Runner.h"

#include <string>

namespace host {

std::string ResultJson(const RunRecord& record);
std::string PlanSvg(const std::vector<Element>& elements, const std::string& title);

// Writes bytes to path through a temporary file and a rename; creates the
// folders on the way. Throws std::runtime_error naming the path on failure.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// result.json and the two plan pictures into folder.
void WriteResults(const RunRecord& record, const std::string& folder);

}  // namespace host

#endif
