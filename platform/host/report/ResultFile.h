// result.json: what a run did and found, every part of the run's record, in
// one JSON object with its keys sorted. Written as it is made, never held in
// memory whole: a run over a whole floor holds millions of values.
#ifndef ZARIK_HOST_RESULT_FILE_H
#define ZARIK_HOST_RESULT_FILE_H

#include "report/RunOutcome.h"

#include <ostream>
#include <string>

namespace host {

void        WriteResultFile(std::ostream& stream, const RunOutcome& record);
std::string ResultJson(const RunOutcome& record);

}  // namespace host

#endif
