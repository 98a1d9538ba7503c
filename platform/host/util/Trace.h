// The module's trace: every byte DebugPrint wrote, and its comparison with a
// scenario's expected trace. Comparison is byte for byte, except that in the
// menu handler's banner line the build date and time are matched by their
// form only, on both sides.
#ifndef ZARIK_HOST_TRACE_H
#define ZARIK_HOST_TRACE_H

#include <functional>
#include <string>
#include <vector>

namespace host {

// The trace is kept in pieces of at most PieceSize bytes, so that a trace of
// a whole floor grows without ever being copied whole.
class TraceCapture {
public:
    // echo receives every byte as it arrives (the host's stdout); may be empty.
    explicit TraceCapture(std::function<void(const std::string&)> echo = {}) : echo(std::move(echo)) {}
    void Append(const char* bytes, size_t count);

    std::string All() const { return From(0); }
    // All of it, handed over: the capture starts again empty.
    std::string TakeAll();
    // The same in its pieces, never joined: a whole floor's trace is not
    // held twice.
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
};

// True when actual is expected, banner dates and times matched by form.
bool TraceMatches(const std::string& expected, const std::string& actual);
// A readable account of the first difference: line number, expected and
// actual line with escapes visible. Empty when the traces match.
std::string TraceDifference(const std::string& expected, const std::string& actual);

}  // namespace host

#endif
