// A program run as a process of its own, its standard output and standard
// error into files: what zarik-host test runs each scenario in, so that
// scenarios run side by side (the module, GSRoot and DG are one per process)
// and a module that crashes or hangs takes only its own run with it.
#ifndef ZARIK_HOST_CHILD_PROCESS_H
#define ZARIK_HOST_CHILD_PROCESS_H

#include <memory>
#include <string>
#include <vector>

namespace host {

// How a process ended.
struct ChildEnd {
    bool        exited = false;  // ended by itself, with status
    int         status = 0;      // its exit status (Windows: the exit code as signed 32 bits)
    std::string how;             // else: "signal 11 (SIGSEGV)", "killed", ...
};

class ChildProcess {
public:
    // Starts program (a UTF-8 path) with args, standard input none, standard
    // output and error into the files outPath and errPath (made anew).
    // Throws std::runtime_error naming what could not be done.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
                 const std::string& errPath);
    ~ChildProcess();  // kills the process if it still runs, and waits for it
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the process to end; once.
    ChildEnd Wait();
    // Ends the process at once (it answers Wait as killed); safe from
    // another thread while one waits.
    void Kill();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// This program's own file, as a UTF-8 path.
std::string OwnProgram();

}  // namespace host

#endif
