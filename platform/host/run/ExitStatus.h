// How zarik-host ends, whichever front end ran: the exit status of a run of
// a scenario file, of the bench and of the page alike.
#ifndef ZARIK_HOST_EXIT_STATUS_H
#define ZARIK_HOST_EXIT_STATUS_H

#include <ostream>
#include <string>

namespace host {

constexpr int ExitHeld = 0;      // every expectation held
constexpr int ExitFailed = 1;    // an expectation failed, or problems or leaks
constexpr int ExitBadInput = 2;  // bad command line, scenario or module
// Memory ran out: a drawing or scenario larger than the 32-bit process can
// hold. Not 3, which is what a Windows program's abort() ends with.
constexpr int ExitOutOfMemory = 4;

// The one line for memory run out while doing something on file (a drawing,
// a scenario), "zarik-host: FILE: out of memory while DOING", on err; answers
// ExitOutOfMemory.
int ReportOutOfMemory(std::ostream& err, const std::string& file, const std::string& doing);

}  // namespace host

#endif
