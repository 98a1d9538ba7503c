// A call on the tape read back into text: its arguments and records by the
// forms the tape was written with (EntryForms.h, RecordForms.h), the forms
// of the values as CallText.h describes them. Everything appends to a text
// the caller keeps, so that a log of millions of calls makes no text of its
// own per value.
#ifndef ZARIK_HOST_CALLS_CALL_DECODE_H
#define ZARIK_HOST_CALLS_CALL_DECODE_H

#include "calls/CallTape.h"

#include <string>

namespace host {
namespace calls {

void AppendNumber(std::string& text, Int32 value);
void AppendNumber(std::string& text, UInt32 value);
// "h5", "null", "not-a-handle".
void AppendHandle(std::string& text, UInt32 number);
// The call's arguments: "elems=[...], count=1, editPars={...}".
void        AppendArguments(std::string& text, const CallTape& tape, const TapeCall& call);
std::string ArgumentsText(const CallTape& tape, const TapeCall& call);
// The answer: an entry's error name, the handle AllocateHandle made.
std::string ResultText(const TapeCall& call);
// "AllocateHandle", "FreeHandle".
const char* GSRootName(int entry);

// A record of form at address as a call shows it: copied into tape, read back.
std::string RecordText(CallTape& tape, const RecordForm& form, const void* address);

}  // namespace calls
}  // namespace host

#endif
