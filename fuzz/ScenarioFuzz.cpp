// A scenario file as zarik-host reads it. Whatever the text, the reader
// either gives a scenario or throws ScenarioError, which says where the
// scenario is wrong; any other exception would reach the user without a
// place in the file.
#include "Finding.h"
#include "run/ScenarioReader.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        host::ParseScenario(text, "fuzz");
    } catch (const host::ScenarioError& error) {
        if (error.where.empty() || std::string(error.what()).empty())
            fuzz::Fatal("a scenario error without its place or its message");
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("the scenario reader let through: ") + error.what());
    }
    return 0;
}
