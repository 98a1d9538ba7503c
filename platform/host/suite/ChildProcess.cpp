// Child processes (see ChildProcess.h): posix_spawn on Linux, CreateProcessW
// on Windows, their output into files so that nothing is read while they run
// and no pipe can fill up.
#include "suite/ChildProcess.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#  include <climits>
#  include <csignal>
#  include <cstring>
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
// Starts a program with its output sent to two files and reports how it ended, once for Windows
// and once for POSIX. The constructor opens the files and starts the process, or throws. Wait
// blocks until the end and turns the system's status into a ChildEnd, while Kill may come from
// another thread and leaves a flag that makes Wait answer "killed". The destructor ends and
// collects a process nobody waited for. Impl holds what these calls share: the process, whether it
// was waited for and whether it was killed.
extern char** environ;
#endif

namespace host {

#if defined(_WIN32)

namespace {

// One argument as the C runtime's parser reads it back: in quotes when it
// has a space, a tab or a quote or is empty, backslashes doubled before a
// quote and before the closing one.
std::wstring QuotedArgument(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is written only once the next character is known. Before a quote,
        // one backslash becomes three (1 * 2 + 1), which reads back as a backslash and a literal
        // quote; before other characters the run stays as it was.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring Wide(const std::string& utf8)
{
    return std::filesystem::u8path(utf8).wstring();
}

HANDLE OutputFile(const std::string& path)
{
    // TRUE makes the handle inheritable; without it the child could not use the file as its
    // output.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error(path + ": cannot be written");
    return file;
}

// Only one process is made at a time: each inherits its own two files and
// none of another's, which are made and closed under the same lock.
std::mutex starting;

}  // namespace

struct ChildProcess::Impl {
    HANDLE           process = nullptr;
    bool             waited = false;
    std::atomic<bool> killed{false};
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outPath, const std::string& errPath)
    : impl(std::make_unique<Impl>())
{
    std::wstring line = QuotedArgument(Wide(program));
    for (const std::string& arg : args)
        line += L" " + QuotedArgument(Wide(arg));
    std::lock_guard<std::mutex> lock(starting);
    HANDLE out = OutputFile(outPath);
    HANDLE err = INVALID_HANDLE_VALUE;
    try {
        // The first file has to be closed by hand here, since a plain HANDLE does not close itself
        // when the exception leaves.
        err = OutputFile(errPath);
    } catch (...) {
        CloseHandle(out);
        throw;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a mutable copy that ends in NUL.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    const BOOL made = CreateProcessW(Wide(program).c_str(), writable.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    // Read before the handles are closed, as a later system call may overwrite the last error.
    const DWORD error = GetLastError();
    CloseHandle(out);
    CloseHandle(err);
    if (!made)
        throw std::runtime_error(program + ": cannot be started (error " + std::to_string(error) + ")");
    CloseHandle(info.hThread);
    impl->process = info.hProcess;
}

ChildProcess::~ChildProcess()
{
    if (impl->process == nullptr)
        return;
    if (!impl->waited) {
        TerminateProcess(impl->process, 1);
        WaitForSingleObject(impl->process, INFINITE);
    }
    CloseHandle(impl->process);
}

ChildEnd ChildProcess::Wait()
{
    ChildEnd end;
    WaitForSingleObject(impl->process, INFINITE);
    impl->waited = true;
    DWORD code = 0;
    GetExitCodeProcess(impl->process, &code);
    // The exit code of a killed process is the 1 given to TerminateProcess, so the flag is what
    // tells it from a program that exited with 1.
    if (impl->killed) {
        end.how = "killed";
        return end;
    }
    end.exited = true;
    // Codes with the top bit set turn negative: 0xC0000005 becomes -1073741819.
    end.status = (int)code;
    return end;
}

void ChildProcess::Kill()
{
    // Set before the process is terminated, so that a Wait woken by this kill already sees it.
    impl->killed = true;
    TerminateProcess(impl->process, 1);
}

std::string OwnProgram()
{
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    // A path that does not fit is cut and its length given as the buffer's size, so that case
    // takes the plain name too.
    if (length == 0 || length >= path.size())
        return "zarik-host.exe";
    return std::filesystem::path(std::wstring(path.data(), length)).u8string();
}

#else

// The process is reaped only once Wait has marked it ended, under the lock
// Kill takes: a kill never reaches another process that got the number.
struct ChildProcess::Impl {
    pid_t      pid = 0;
    bool       waited = false;
    std::mutex lock;
    bool       ended = false;   // under lock
    bool       killed = false;  // under lock
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outPath, const std::string& errPath)
    : impl(std::make_unique<Impl>())
{
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program has to be a path. It returns the error number
    // itself, which is why strerror gets that and not errno.
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(program + ": cannot be started: " + std::strerror(error));
    impl->pid = pid;
}

ChildProcess::~ChildProcess()
{
    // After Wait has reaped the process its number may belong to another one, so no signal is
    // sent.
    if (impl->pid <= 0 || impl->waited)
        return;
    ::kill(impl->pid, SIGKILL);
    int status = 0;
    while (waitpid(impl->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

ChildEnd ChildProcess::Wait()
{
    ChildEnd end;
    siginfo_t info{};
    // WNOWAIT leaves the ended process unreaped, so its number stays taken until ended is set
    // below; waitpid then reaps it.
    while (waitid(P_PID, (id_t)impl->pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    bool killed = false;
    {
        std::lock_guard<std::mutex> hold(impl->lock);
        impl->ended = true;
        // Copied under the lock; with ended set, Kill returns early and the answer can no longer
        // change.
        killed = impl->killed;
    }
    int status = 0;
    pid_t got;
    while ((got = waitpid(impl->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    impl->waited = true;
    if (got < 0) {
        end.how = "lost (waitpid failed)";
        return end;
    }
    // A kill sent comes before the status: a process that exited with 0 just before the signal is
    // still reported as killed.
    if (killed) {
        end.how = "killed";
    } else if (WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        end.how = "signal " + std::to_string(signal) + (name != nullptr ? " (" + std::string(name) + ")" : "");
    } else {
        end.how = "ended in an unknown way";
    }
    return end;
}

void ChildProcess::Kill()
{
    std::lock_guard<std::mutex> hold(impl->lock);
    if (impl->ended)
        return;
    impl->killed = true;
    ::kill(impl->pid, SIGKILL);
}

std::string OwnProgram()
{
    char path[PATH_MAX + 1];
    // readlink adds no NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    return length > 0 ? std::string(path, (size_t)length) : std::string("zarik-host");
}

#endif

}  // namespace host
