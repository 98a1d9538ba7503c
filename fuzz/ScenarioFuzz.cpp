// A scenario file as zarik-host reads it. Whatever the text, the reader
// either gives a scenario or throws ScenarioError, which says where the
// scenario is wrong; any other exception would reach the user without a
// place in the file. A file is parsed as it is read from its stream, so the
// same text parsed whole and parsed from a stream must give the same
// document, or the same refusal at the same place; and a plan element read
// straight from its events must be the one its strict reader reads. An
// expect's texts and boxes, taken as they are parsed when the plan came
// first, must be read as from the document when the steps come first.
#include "Finding.h"
#include "run/ElementReader.h"
#include "run/ScenarioReader.h"
#include "scenario/ScenarioDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>
#include <vector>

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

// The document's members as a text, the plan first or the steps and
// expectAtEnd first.
std::string Reordered(const host::Json& document, bool planFirst)
{
    std::vector<std::string> keys;
    for (const char* key : planFirst ? std::vector<const char*>{"plan"} : std::vector<const char*>{"steps", "expectAtEnd"})
        if (document.contains(key))
            keys.push_back(key);
    for (auto it = document.begin(); it != document.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
            keys.push_back(it.key());
    std::string text = "{";
    for (const std::string& key : keys)
        text += (text.size() > 1 ? "," : "") + host::Json(key).dump() + ":" + document[key].dump();
    return text + "}";
}

// The texts and boxes of a scenario's expects, or its refusal, as one text.
std::string TextsAndBoxes(const std::string& text)
{
    std::string read;
    try {
        const host::Scenario scenario = host::ParseScenario(text, "fuzz");
        std::vector<const host::Expectations*> expects;
        for (const host::Step& step : scenario.steps)
            if (step.kind == "expect")
                expects.push_back(&step.As<host::Expectations>());
        if (scenario.expectAtEnd)
            expects.push_back(&*scenario.expectAtEnd);
        for (const host::Expectations* expect : expects) {
            if (const host::CheckValue* texts = expect->Find("texts"))
                for (const auto& [id, value] : texts->As<host::TextsExpectation>())
                    read += texts->where + " " + id + "=" + (value ? "\"" + *value + "\"" : "null") + "\n";
            if (const host::CheckValue* boxes = expect->Find("boxes"))
                for (const host::BoxExpectation& box : boxes->As<std::vector<host::BoxExpectation>>()) {
                    char corners[128];
                    std::snprintf(corners, sizeof corners, "%a %a %a %a %d", box.box.xMin, box.box.yMin,
                                  box.box.xMax, box.box.yMax, (int)box.exact);
                    read += boxes->where + " " + box.id + "=" + corners + "\n";
                }
        }
    } catch (const host::ScenarioError& error) {
        read = "refused at " + error.where + ": " + error.what();
    }
    return read;
}

void CheckTakenTextsAndBoxes(const host::Json& document)
{
    if (!document.is_object() || !document.contains("plan") || !document["plan"].is_array())
        return;
    if (TextsAndBoxes(Reordered(document, true)) != TextsAndBoxes(Reordered(document, false)))
        fuzz::Fatal("an expect's texts or boxes taken as parsed differ from those read from the document");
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
        if (!whole.refused) {
            CheckPlainElements(whole.document);
            CheckTakenTextsAndBoxes(whole.document);
        }
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("parsing a scenario's text let through: ") + error.what());
    }
    return 0;
}
