// What "Save as scenario" keeps of the scenario file zarik-host serve was
// started on: the text of its host faults, plan and selection, found without
// a tree. Whatever the text, the finder gives JSON or throws ScenarioError
// naming a byte; for a document the scenario reader takes, each member it
// gives is the document's own, and emptying the steps and expectations
// serve does not take leaves the rest of it as it was.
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
    // The steps and expectations serve does not take, emptied: the rest of
    // the document as it was, each entry counted.
    const std::vector<std::string> unread = {"steps", "expectAtEnd"};
    std::string emptied = text;
    std::vector<size_t> entries;
    if (host::SourceMembers(emptied, keys, unread, &entries) != kept)
        fuzz::Fatal("the members kept differ when the steps are emptied");
    host::Json read;
    try {
        read = host::ParseScenarioJson(emptied);
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("the emptied document is not JSON: ") + error.what());
    }
    host::Json expected = document;
    for (size_t i = 0; i < unread.size(); ++i) {
        const std::string& key = unread[i];
        const bool container = expected.contains(key) && (expected[key].is_array() || expected[key].is_object());
        if (entries[i] != (container ? expected[key].size() : 0))
            fuzz::Fatal("the entries of " + key + " miscounted");
        if (container)
            expected[key] = expected[key].is_array() ? host::Json::array() : host::Json::object();
    }
    if (read != expected)
        fuzz::Fatal("emptying the steps changed more than the steps");
    return 0;
}
