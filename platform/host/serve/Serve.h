// zarik-host serve: the emulated host as a web page on the loopback address,
// for trying the module by hand and recording what was done as a scenario.
#ifndef ZARIK_HOST_SERVE_H
#define ZARIK_HOST_SERVE_H

#include <ostream>
#include <string>
#include <vector>

namespace host {

// zarik-host serve [SCENARIO.json] [--module PATH] [--port N] [--open-urls]:
// args[0] is "serve". out receives the page's address, err the host's
// summary. Answers the exit status.
int RunServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host

#endif
