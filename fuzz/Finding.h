// A finding of a fuzz target that is no crash of its own: a broken promise
// of the code under test. It ends the process as a crash does, so that the
// fuzzer keeps the input.
#ifndef ZARIK_FUZZ_FINDING_H
#define ZARIK_FUZZ_FINDING_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void Fatal(const std::string& what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz

#endif
