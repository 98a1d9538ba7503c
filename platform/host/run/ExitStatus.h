// How zarik-host ends, whichever front end ran: the exit status of a run of
// a scenario file, of the bench and of the page alike.
#ifndef ZARIK_HOST_EXIT_STATUS_H
#define ZARIK_HOST_EXIT_STATUS_H

namespace host {

constexpr int ExitHeld = 0;      // every expectation held
constexpr int ExitFailed = 1;    // an expectation failed, or problems or leaks
constexpr int ExitBadInput = 2;  // bad command line, scenario or module

}  // namespace host

#endif
