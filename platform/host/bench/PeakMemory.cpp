/*
 * Runs this same program in processes of their own and reports the peak memory of each. The
 * constructor forks a spawner that waits in Serve; Of sends it a byte count and the arguments over
 * a pipe, then blocks for one reply of exit status and peak. Calls must go one at a time, as a
 * reply carries nothing that ties it to its request. On Windows nothing is started and Of returns
 * no value.
 */
#include "bench/PeakMemory.h"

#include <cstdint>
#include <cstring>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>
extern char** environ;
#endif

namespace host {

#if !defined(_WIN32)
namespace {

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked, so the rest is sent in further calls.
        const ssize_t written = write(fd, bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t)written;
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        // A read of 0 is the pipe's end; the false it gives is what ends Serve once the bench
        // closes its side.
        if (got <= 0)
            return false;
        bytes += got;
        size -= (size_t)got;
    }
    return true;
}

// The spawner: for each request (the run's arguments), the run with its
// output to /dev/null, answered with its exit status and peak.
void Serve(const char* self, int requests, int replies)
{
    for (;;) {
        uint32_t size = 0;
        if (!ReadAll(requests, &size, sizeof size))
            return;
        std::vector<char> request(size);
        if (!ReadAll(requests, request.data(), size))
            return;
        // argv points into request, which must outlive the spawn. "run" and "a.json" arrive as 4 +
        // 7 bytes with their terminators, so the loop takes arguments at 0 and 4 and ends at 11.
        std::vector<char*> argv = {const_cast<char*>(self)};
        for (size_t at = 0; at < request.size(); at += std::strlen(&request[at]) + 1)
            argv.push_back(&request[at]);
        argv.push_back(nullptr);
        // The -1 stays when the spawn or the wait fails, and Of returns no value for it.
        long long reply[2] = {-1, 0};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) == 0 &&
            wait4(child, &status, 0, &usage) == child) {
            reply[0] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            // wait4 gives the usage of this child, not of the runs before it.
            reply[1] = usage.ru_maxrss;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (!WriteAll(replies, reply, sizeof reply))
            return;
    }
}

}  // namespace
#endif

PeakMemory::PeakMemory()
{
#if !defined(_WIN32)
    char self[4096];
    // readlink adds no terminator, so a byte is kept free for the one set below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    int requests[2], replies[2];
    if (length <= 0 || pipe(requests) != 0)
        return;
    if (pipe(replies) != 0) {
        close(requests[0]);
        close(requests[1]);
        return;
    }
    self[length] = '\0';
    const pid_t spawner = fork();
    if (spawner == 0) {
        // The spawner has to drop its copy of the write end: with it open, its read would see no
        // end of requests and the destructor's waitpid would not return.
        close(requests[1]);
        close(replies[0]);
        Serve(self, requests[0], replies[1]);
        _exit(0);
    }
    close(requests[0]);
    close(replies[1]);
    if (spawner < 0) {
        close(requests[1]);
        close(replies[0]);
        return;
    }
    pid = spawner;
    toSpawner = requests[1];
    fromSpawner = replies[0];
#endif
}

PeakMemory::~PeakMemory()
{
#if !defined(_WIN32)
    if (pid <= 0)
        return;
    close(toSpawner);  // the spawner ends when its requests do
    close(fromSpawner);
    int status = 0;
    waitpid(pid, &status, 0);
#endif
}

std::optional<double> PeakMemory::Of(const std::vector<std::string>& runArgs, std::string& failure)
{
#if defined(_WIN32)
    (void)runArgs;
    (void)failure;
    return std::nullopt;
#else
    if (pid <= 0)
        return std::nullopt;
    std::string request;
    for (const std::string& arg : runArgs)
        request += arg + '\0';
    const uint32_t size = (uint32_t)request.size();
    long long reply[2] = {0, 0};  // exit status, peak in KiB
    if (!WriteAll(toSpawner, &size, sizeof size) || !WriteAll(toSpawner, request.data(), size) ||
        !ReadAll(fromSpawner, reply, sizeof reply) || reply[0] < 0)
        return std::nullopt;
    // A run that did not pass still yields its peak, so the caller has to look at failure as well
    // as at the value.
    if (reply[0] != 0)
        failure = "the scenario run in a process of its own did not pass (exit status " +
                  std::to_string(reply[0]) + ")";
    return (double)reply[1] * 1024.0;
#endif
}

}  // namespace host
