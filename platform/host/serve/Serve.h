// zarik-host serve: the emulated host as a web page on the loopback address,
// for trying the module by hand and recording what was done as a scenario.
#ifndef ZARIK_HOST_SERVE_H
#define ZARIK_HOST_SERVE_H

#include <optional>
#include <ostream>
#include <string>

namespace host {

struct ServeOptions {
    std::optional<std::string> scenario;  // none: the sample plan
    std::string                module;
    int                        port = 0;  // 0: a free port
    bool                       openUrls = false;
    bool                       calls = false;  // record every host call for the page's pane
};

// Serves the page until the user quits or the process is told to stop. out
// receives the page's address, err the host's summary. Answers the exit
// status.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host

#endif
