/*
 * Writes the out-of-memory line, flushes it and hands back the matching exit status.
 */
#include "run/ExitStatus.h"

namespace host {

int ReportOutOfMemory(std::ostream& err, const std::string& file, const std::string& doing)
{
    err << "zarik-host: " << file << ": out of memory while " << doing << "\n";
    err.flush();
    return ExitOutOfMemory;
}

}  // namespace host
