// A scenario file as zarik-host reads it. Whatever the text, the reader
// either gives a scenario or throws ScenarioError, which says where the
// scenario is wrong; any other exception would reach the user without a
// place in the file. A file is parsed as it is read from its stream, so the
// same text parsed whole and parsed from a stream must give the same
// document, or the same refusal at the same place; and a plan element read
// straight from its events must be the one its strict reader reads.
#include "Finding.h"
#include "run/ElementReader.h"
#include "run/ScenarioReader.h"
#include "scenario/ScenarioDocument.h"

#include <cstring>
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

// Each element of the plan read straight from its events, when it is, is
// the element the strict reader reads of it.
void CheckPlainElements(const host::Json& document)
{
    if (!document.is_object() || !document.contains("plan") || !document["plan"].is_array())
        return;
    const host::Json& plan = document["plan"];
    for (size_t i = 0; i < plan.size(); ++i) {
        host::Element plain;
        if (!host::ReadPlainElement(host::JsonTape::Of(plan[i]), i, plain))
            continue;
        host::Element strict;
        try {
            strict = host::ReadElement(plan[i], "/plan", i);
        } catch (const host::ScenarioError& error) {
            fuzz::Fatal(std::string("an element read plainly that the strict reader refuses: ") + error.what());
        }
        if (plain.id != strict.id || plain.typeID != strict.typeID || plain.text != strict.text ||
            plain.unterminated != strict.unterminated || plain.labelKind != strict.labelKind ||
            plain.testField != strict.testField || plain.editable != strict.editable ||
            std::memcmp(&plain.box, &strict.box, sizeof plain.box) != 0)
            fuzz::Fatal("an element read plainly differs from the strict reader's");
    }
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
        if (!whole.refused)
            CheckPlainElements(whole.document);
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("parsing a scenario's text let through: ") + error.what());
    }
    return 0;
}
