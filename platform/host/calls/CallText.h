// The call log read back for people and files (the tape: CallTape.h).
//
// One call, compact (result.json's "hostCalls", and what compare-calls
// compares):
//   3 156 elems=[{neigKind=text, elemIndex=2}], count=1, editPars={...} = NoError
//   3 AllocateHandle size=16 = h21
//   3 FreeHandle h21
// its step (from 1; 0 start-up, -1 shut-down), the entry's number (or
// GSRoot's operation), the arguments, and " = " with the answer (an entry's
// error name, the handle AllocateHandle made), and after an entry that made
// handles " new h1(32) h2(8) ...", each with its size. The same, readable
// (the summary of `run --calls`):
//   /steps/2 156 ACAPI_Element_Edit(elems=[...], count=1, editPars={...}) = NoError
//   /steps/2 GSRoot AllocateHandle(size=16) = h21
// with the step as the scenario's pointer and the entry's name.
//
// An argument is name=value: numbers as they are, element types by name,
// four-character codes quoted ('DRAG'), points (x, y), handles hN or null,
// texts quoted; a record {field=value, ...} (null for none); a record the
// entry reads and fills {what was given} -> {what came back}.
#ifndef ZARIK_HOST_CALLS_CALL_TEXT_H
#define ZARIK_HOST_CALLS_CALL_TEXT_H

#include "calls/CallTape.h"
#include "util/JsonWriter.h"

#include <ostream>
#include <string>

namespace host {
namespace calls {

// "/steps/3" (the step's pointer), "start-up", "shut-down".
std::string StepPlace(int step);

// The compact and the readable line of a call, appended, decoded once for both.
void AppendLines(std::string& compact, std::string& readable, const CallTape& tape, const TapeCall& call);
// The compact and the readable line of a call.
std::string CompactCall(const CallTape& tape, const TapeCall& call);
std::string ReadableCall(const CallTape& tape, const TapeCall& call);
// A compact line made readable again (compare-calls): its step and entry
// named; a line of another form comes back as it is.
std::string ReadableFromCompact(const std::string& compact);

// The summary's part: "host calls (N):" with a line per call, then "handles
// alive at the end (N):" with each handle left, its size and the call that
// made it. With compact, each call's compact line goes there too, one a
// line, for WriteCallsJson: every call decoded once for both.
void WriteCallsSummary(std::ostream& out, const CallTape& tape, std::string* compact = nullptr);
// "h5, 24 bytes, made by /steps/3 144 ACAPI_Element_GetMemo".
std::string HandleSourceText(const CallTape& tape, UInt32 number);

// result.json's "hostCalls": {"calls": [compact line, ...]}; from compact
// when WriteCallsSummary made it.
void WriteCallsJson(JsonWriter& out, const CallTape& tape, const std::string* compact = nullptr);
// The same as a JSON value for the web page: each call as an object
// {"step", "entry", "name", "arguments", "result", "line"} (entry: the
// number, or "AllocateHandle", "FreeHandle"), and the handles.
Json CallsJson(const CallTape& tape);

}  // namespace calls
}  // namespace host

#endif
