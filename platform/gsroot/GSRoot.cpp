// The shared state, the trace and problem channels, and memory fill.
#include "GSRootState.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gsroot {
namespace detail {

State& TheState()
{
    static State* state = new State;   // never destroyed, on purpose
    return *state;
}

void Report(const std::string& problem)
{
    ProblemSink sink = TheState().problem;   // a copy: the sink may replace itself
    if (sink) {
        sink(problem);
        return;
    }
    std::fprintf(stderr, "GSRoot: %s\n", problem.c_str());
    std::fflush(stderr);
}

std::string Hex(uintptr_t value)
{
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%08lx", (unsigned long)value);
    return text;
}

}  // namespace detail

void SetTraceSink(TraceSink sink)
{
    detail::TheState().trace = std::move(sink);
}

void SetProblemSink(ProblemSink sink)
{
    detail::TheState().problem = std::move(sink);
}

}  // namespace gsroot

using gsroot::detail::Report;
using gsroot::detail::TheState;

namespace {

void ACAPI_CALL DebugPrint(const char* format, ...)
{
    if (format == nullptr) {
        Report("DebugPrint: no format");
        return;
    }
    // Formatted once into a buffer on the stack; only a longer line is
    // formatted again into one of its own size.
    char line[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        Report(std::string("DebugPrint: cannot format \"") + format + "\"");
        return;
    }
    std::string longer;
    const char* text = line;
    if ((size_t)length >= sizeof line) {
        longer.resize((size_t)length + 1);
        std::vsnprintf(&longer[0], longer.size(), format, again);
        text = longer.data();
    }
    va_end(again);

    gsroot::TraceSink sink = TheState().trace;  // a copy: the sink may replace itself
    if (sink && length > 0)
        sink(text, (size_t)length);
}

void ACAPI_CALL ClearMemory(void* address, GSSize count, Int32 /*fill*/)
{
    if (count <= 0)
        return;
    if (address == nullptr) {
        Report("ClearMemory: " + std::to_string(count) + " bytes at a null address");
        return;
    }
    std::memset(address, 0, (size_t)count);
}

}  // namespace

extern "C" {
GSROOT_API extern const GSDebugManager  db02Manager = {&DebugPrint};
GSROOT_API extern const GSMemoryManager bnManager   = {&ClearMemory};
}
