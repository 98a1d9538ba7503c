// What "Save as scenario" keeps of the scenario file zarik-host serve was
// started on: the text of its host faults, plan and selection, found without
// a tree. Whatever the text, the finder gives JSON or throws ScenarioError
// naming a byte; for a document the scenario reader takes, each member it
// gives is the document's own.
#include "Finding.h"
#include "scenario/ScenarioDocument.h"
#include "serve/SourceMembers.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> keys = {"host", "plan", "selection"};
    std::string kept;
    try {
        kept = host::SourceMembers(text, keys);
    } catch (const host::ScenarioError& error) {
        if (error.where.rfind("byte ", 0) != 0 || std::string(error.what()).empty())
            fuzz::Fatal("a refusal without its byte or its message");
        return 0;
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("the finder let through: ") + error.what());
    }
    host::Json document;
    try {
        document = host::ParseScenarioJson(text);
    } catch (const std::exception&) {
        return 0;  // not a document the reader takes: nothing to compare with
    }
    if (!document.is_object())
        fuzz::Fatal("members found in a document that is no object");
    host::Json members;
    try {
        members = host::ParseScenarioJson(kept);
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("what was kept is not JSON: ") + error.what());
    }
    for (const std::string& key : keys) {
        if (document.contains(key) != members.contains(key))
            fuzz::Fatal("the member " + key + " kept or lost wrongly");
        if (document.contains(key) && document[key] != members[key])
            fuzz::Fatal("the member " + key + " is not the document's own");
    }
    return 0;
}
