// A run's summary, counted and let go as it is written.
#ifndef ZARIK_HOST_BENCH_COUNTED_SUMMARY_H
#define ZARIK_HOST_BENCH_COUNTED_SUMMARY_H

#include <streambuf>
#include <string>

namespace host {

// Only a summary's length is a figure, and its start is kept for a run that
// went wrong. A whole floor's summary with --calls is more than a 32-bit
// process can hold in a string (a string stream would fail, and every count
// after it with it).
class CountedSummary : public std::streambuf {
public:
    static constexpr size_t kept = 4000;

    void               Restart();
    double             Bytes() const { return (double)count; }
    const std::string& Start() const { return start; }

protected:
    int_type        overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize n) override;

private:
    long long   count = 0;
    std::string start;
};

}  // namespace host

#endif
