// What a run leaves in its out folder: result.json, plan-before.svg,
// plan-after.svg (for a plan of a readable size, PictureSize.h) and the
// pictures the steps asked for. Nothing is written
// before the run is over, and every file is written whole (AtomicFile.h).
#ifndef ZARIK_HOST_REPORT_H
#define ZARIK_HOST_REPORT_H

#include "report/RunOutcome.h"

#include <string>

namespace host {

// result.json, the two plan pictures and record.pictures into folder. Throws
// std::runtime_error, before writing anything, when a picture's file name is
// not a plain name or names another output.
void WriteResults(const RunOutcome& record, const std::string& folder);

}  // namespace host

#endif
