// The shell's "open" as the emulated host records it: each ShellExecuteA
// call the module makes (module/ShellHook.h routes them here) is kept in its
// session with what the host did with it. Nothing is started unless the user
// asked for it (zarik-host --open-urls), and even then only http:// and
// https:// addresses are handed on: to xdg-open on Linux, to the system's
// ShellExecuteA on Windows, never through a shell.
#ifndef ZARIK_HOST_SHELL_OPEN_H
#define ZARIK_HOST_SHELL_OPEN_H

#include <functional>
#include <optional>
#include <string>

namespace host {

struct ShellOpen {
    std::optional<std::string> verb;  // nothing: the module passed no verb (the default one)
    std::string                file;
    int                        step = 0;
    bool                       launched = false;
    std::string                outcome;  // "recorded, not launched", "launched", ...
};

// Starts the program the system opens url with; false with the reason in
// error when it could not be started.
using UrlLauncher = std::function<bool(const std::string& url, std::string* error)>;

// True for an address the host may hand on when asked: http:// or https://
// (scheme in any case), with no spaces or control characters.
bool IsWebAddress(const std::string& file);

// The launcher --open-urls uses: xdg-open (Linux) or ShellExecuteA (Windows),
// started directly with the address as its one argument.
bool LaunchWebAddress(const std::string& url, std::string* error);

}  // namespace host

#endif
