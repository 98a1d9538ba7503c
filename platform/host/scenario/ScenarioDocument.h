// A scenario file's JSON text made a document, stricter than the library is
// by itself: a duplicate key is refused by its pointer (the library would
// keep the last one silently), nesting beyond a handful of levels before it
// is built, and every error names its place as "line:column".
#ifndef ZARIK_HOST_SCENARIO_DOCUMENT_H
#define ZARIK_HOST_SCENARIO_DOCUMENT_H

#include "scenario/JsonTape.h"
#include "scenario/Scenario.h"
#include "util/JsonValue.h"

#include <functional>
#include <istream>
#include <string>

namespace host {

// Parts of a scenario's document taken as they are read instead of kept in
// it, so that a whole floor's plan is never held as a tree: each element of
// the array at /plan, as its events (a JsonTape, made a value only when
// it is wrong), and each step of the array at /steps. What a part's
// reader finds wrong it keeps, to be said once the whole text is known to
// be JSON: a file's syntax is refused before anything it holds.
class DocumentParts {
public:
    virtual ~DocumentParts() = default;
    // /plan is an array: its elements come to PlanElement, in order, and it
    // stays empty in the document; PlanEnd when it has ended.
    virtual void PlanArray() {}
    virtual void PlanElement(const JsonTape& element, size_t index) = 0;
    virtual void PlanEnd() {}
    // Each element of the array at /steps: true when it is taken (it does not
    // stay in the document), false to keep it there.
    virtual bool TakeStep(Json& step, size_t index) = 0;
    // An object that is a member's value in an object of a step, or in an
    // object at the top level ("/steps/2/expect/texts", "/expectAtEnd/boxes"):
    // true to be given its members as they come, each value as its events,
    // to TakeMember. A member it takes is left out of the object in the
    // document (which stays, without it); one it does not is kept there.
    virtual bool TakesMembers(const std::string&) { return false; }
    virtual bool TakeMember(const std::string&, const JsonTape&) { return false; }
};

// The document of text; throws ScenarioError. With parts, the parts above
// go to them as they are read.
Json ParseScenarioJson(const std::string& text, DocumentParts* parts = nullptr);

// The same of the text in gives, read as it comes, so that a whole floor's
// file is never held whole; only a refusal reads it whole (text()), to say
// where and why exactly as ParseScenarioJson says it.
Json ParseScenarioStream(std::istream& in, DocumentParts* parts, const std::function<std::string()>& text);

}  // namespace host

#endif
