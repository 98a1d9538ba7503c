// The shared state, the trace and problem channels, and memory fill.
#include "GSRootState.h"
#include "TraceFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gsroot {
namespace detail {

// Holds the one shared state of the library and the channels that report through it. DebugPrint
// formats a trace and passes it to the trace sink, while misuse goes through Report to the problem
// sink or, without one, to stderr. ExchangeHostHooks swaps the whole set of hooks in that state,
// and callers reach DebugPrint and ClearMemory through the two exported manager tables.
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

// Makes text fit for a one-line message: a tab becomes \x09 and a quote gets a backslash. The
// limit of 60 counts bytes of the input, so the escaped result can be longer; a cut text ends with
// its full length.
std::string Excerpt(const std::string& text)
{
    constexpr size_t shown = 60;
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '\n') {
            quoted += "\\n";
        } else if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, c == '"' || c == '\\' ? "\\%c" : "\\x%02X", c);
            quoted += escape;
        } else {
            quoted += (char)c;
        }
    }
    if (text.size() <= shown)
        return quoted + "\"";
    return quoted + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string Hex(uintptr_t value)
{
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%08lx", (unsigned long)value);
    return text;
}

}  // namespace detail

HostHooks ExchangeHostHooks(HostHooks hooks)
{
    detail::State& state = detail::TheState();
    // The live handles' codes are the outgoing formatter's to read.
    if (state.tagText)
        detail::SettleTags(state);
    HostHooks previous{std::move(state.trace),        std::move(state.problem),
                       std::move(state.freeObserver), std::move(state.allocationObserver),
                       std::move(state.moduleTagger), std::move(state.releaseObserver),
                       std::move(state.tagText)};
    state.trace = std::move(hooks.trace);
    state.problem = std::move(hooks.problem);
    state.freeObserver = std::move(hooks.freed);
    state.allocationObserver = std::move(hooks.allocated);
    state.moduleTagger = std::move(hooks.moduleTag);
    state.releaseObserver = std::move(hooks.released);
    state.tagText = std::move(hooks.tagText);
    return previous;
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
    // Formatted by GSRoot itself, not by the C library's printf, so that a
    // trace reads the same on every target (TraceFormat.h).
    std::string text;
    text.reserve(160);
    std::string error;
    va_list args;
    va_start(args, format);
    // The result is kept so that va_end runs on both paths. When formatting fails, none of the
    // partial text reaches the sink.
    const bool written = gsroot::detail::FormatTrace(text, format, args, error);
    va_end(args);
    if (!written) {
        Report("DebugPrint: cannot format " + gsroot::detail::Excerpt(format) + ": " + error);
        return;
    }

    gsroot::TraceSink sink = TheState().trace;  // a copy: the sink may replace itself
    if (sink && !text.empty())
        sink(text.data(), text.size());
}

// Fills count bytes with the low byte of fill, as the host's own does. Every
// record the host's callers clear is cleared to zero bytes: any other fill
// is reported, so that a caller passing one is seen even where the bytes it
// leaves are never read.
void ACAPI_CALL ClearMemory(void* address, GSSize count, Int32 fill)
{
    if (fill != 0)
        Report("ClearMemory: fill " + std::to_string(fill) + " for " + std::to_string(count) +
               " bytes; records are cleared with 0");
    if (count <= 0)
        return;
    if (address == nullptr) {
        Report("ClearMemory: " + std::to_string(count) + " bytes at a null address");
        return;
    }
    std::memset(address, (unsigned char)fill, (size_t)count);
}

}  // namespace

extern "C" {
// The explicit extern is needed because a const object at this level would otherwise be private to
// the file.
GSROOT_API extern const GSDebugManager  db02Manager = {&DebugPrint};
GSROOT_API extern const GSMemoryManager bnManager   = {&ClearMemory};
}
