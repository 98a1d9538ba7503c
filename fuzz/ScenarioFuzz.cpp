// A scenario file as zarik-host reads it. Whatever the text, the reader
// either gives a scenario or throws ScenarioError, which says where the
// scenario is wrong; any other exception would reach the user without a
// place in the file. A file is parsed as it is read from its stream, so the
// same text parsed whole and parsed from a stream must give the same
// document, or the same refusal at the same place.
#include "Finding.h"
#include "run/ScenarioReader.h"
#include "scenario/ScenarioDocument.h"

#include <exception>
#include <sstream>

namespace {

struct Parsed {
    bool refused = false;
    host::Json document;
    std::string where, what;
};

template <class Parse>
Parsed Outcome(Parse parse)
{
    Parsed parsed;
    try {
        parsed.document = parse();
    } catch (const host::ScenarioError& error) {
        parsed.refused = true;
        parsed.where = error.where;
        parsed.what = error.what();
    }
    return parsed;
}

}  // namespace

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

    try {
        const Parsed whole = Outcome([&] { return host::ParseScenarioJson(text); });
        const Parsed streamed = Outcome([&] {
            std::istringstream in(text);
            return host::ParseScenarioStream(in, nullptr, [&] { return text; });
        });
        if (whole.refused != streamed.refused)
            fuzz::Fatal(whole.refused ? "the stream took a text the whole parse refuses: " + whole.where + ": " + whole.what
                                      : "the stream refused a text the whole parse takes: " + streamed.where + ": " +
                                            streamed.what);
        if (whole.refused && (whole.where != streamed.where || whole.what != streamed.what))
            fuzz::Fatal("the stream refused at " + streamed.where + ": " + streamed.what + ", the whole parse at " +
                        whole.where + ": " + whole.what);
        if (!whole.refused && whole.document != streamed.document)
            fuzz::Fatal("the stream's document differs from the whole parse's");
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("parsing a scenario's text let through: ") + error.what());
    }
    return 0;
}
