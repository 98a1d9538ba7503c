// The module's trace: every byte DebugPrint wrote, and its comparison with a
// scenario's expected trace. Comparison is byte for byte, except that in the
// menu handler's banner line the build date and time are matched by their
// form only, on both sides.
#ifndef ZARIK_HOST_TRACE_H
#define ZARIK_HOST_TRACE_H

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// The trace is kept in pieces of at most PieceSize bytes, so that a trace of
// a whole floor grows without ever being copied whole; or, once KeepOnDisk,
// in a file of its own, so that it is not held in memory at all (a whole
// floor's is as large as its plan, and a run's checks read little of it).
class TraceCapture {
public:
    // echo receives every byte as it arrives (the host's stdout); may be empty.
    explicit TraceCapture(std::function<void(const std::string&)> echo = {}) : echo(std::move(echo)) {}
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    void Append(const char* bytes, size_t count);

    // What arrived so far and all that follows go to file, made anew and
    // removed with the capture; false (the capture stays in memory) when it
    // cannot be made.
    bool KeepOnDisk(const std::filesystem::path& file);
    bool OnDisk() const { return disk.is_open(); }
    // All it holds to out, never joined in memory.
    void WriteTo(std::ostream& out) const;

    std::string All() const { return From(0); }
    // All of it, handed over: the capture starts again empty.
    std::string TakeAll();
    // The pieces held in memory, never joined, handed over: a whole floor's
    // trace is not held twice. Nothing for a capture on disk, which keeps
    // what it holds (WriteTo).
    std::vector<std::string> TakePieces();
    size_t      Size() const { return total; }
    // What arrived from byte offset on; from offset up to end.
    std::string From(size_t offset) const;
    std::string Between(size_t offset, size_t end) const;

    static constexpr size_t PieceSize = 1 << 20;

private:
    std::function<void(const std::string&)> echo;
    std::vector<std::string>                pieces;  // each full but the last
    size_t                                  total = 0;
    // On disk: the file, written at its end and read back where a check
    // looks (reading moves its position, hence mutable).
    mutable std::fstream                    disk;
    std::filesystem::path                   diskPath;
};

// True when actual is expected, banner dates and times matched by form.
bool TraceMatches(const std::string& expected, const std::string& actual);
// A readable account of the first difference: line number, expected and
// actual line with escapes visible. Empty when the traces match.
std::string TraceDifference(const std::string& expected, const std::string& actual);

}  // namespace host

#endif
