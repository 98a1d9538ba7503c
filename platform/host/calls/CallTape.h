// The host calls of one session, as the module made them: every entry call
// with the bytes of its arguments and records copied when it was made (the
// In parts) and when it returned (the Out parts), its answer and its step,
// and GSRoot's handle events -- each handle the module allocates or frees,
// and each the host makes inside an entry -- every handle by its number in
// the log (1, 2, ... in allocation order), so that two runs compare. Nothing
// is decoded here (CallText.h reads the tape); kept only with `run --calls`.
//
// The copied bytes, one after the other for each argument shown (token aside),
// in argument order:
//   Value         the 32-bit value; a handle as its number
//   Text          present (1 byte), length (2 bytes; bit 15: cut), the bytes
//   Record        present (1 byte), then each field of the form: fixed kinds
//                 their bytes; handles their number (4 bytes), a TextHandle
//                 then the block's size (4 bytes), length (2) and bytes; Chars
//                 length (2; bit 15: no NUL) and bytes
//   InputRecord   as Record, of the form the code argument names
//                 (present 2 for an Out part the entry did not fill, and
//                 nothing after it; the same for HandleOut)
//   NeigList      the handle's number (4), the entries kept (2), each entry's
//                 neigKind and elemIndex (8)
//   HandleOut     present (1), the handle's number (4), the entries it holds
//                 (4), the entries kept (2), each entry's neigKind and elemIndex
#ifndef ZARIK_HOST_CALLS_CALL_TAPE_H
#define ZARIK_HOST_CALLS_CALL_TAPE_H

#include "GSRoot.h"
#include "calls/EntryForms.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class Problems;

namespace calls {

// The entry of a GSRoot handle event: the module's AllocateHandle and FreeHandle.
constexpr Int16 GSRootAllocate = -1;
constexpr Int16 GSRootFree = -2;

// The present byte of a record the entry did not fill.
constexpr UInt8 NotFilled = 2;

// A handle's number when it is none the log knows: not a handle, or one made
// before the log began.
constexpr UInt32 NotAHandle = 0xFFFFFFFFu;

struct TapeCall {
    Int32  step;              // the step it was made in: from 1; 0 start-up, -1 shut-down
    Int16  entry;             // the entry's number, or GSRootAllocate, GSRootFree
    bool   returned = false;  // an entry call: it has returned
    GSErr  result = 0;        // an entry: its answer; GSRoot: the handle's number (0: none made)
    GSSize size = 0;          // GSRoot: the handle's size
    UInt32 inAt = 0;          // where the bytes copied when it was made start
    UInt32 outAt = 0;         // where those copied when it returned start
    UInt32 firstMade = 0;     // the numbers of the handles the host made in it, first and last (0: none)
    UInt32 lastMade = 0;
    float  seconds = 0;       // an entry: how long it took, for the table of calls (never compared)
};

struct TapeHandle {
    GSSize size;
    UInt32 madeBy;     // the call (from 1) that made it; 0: the host outside any call
    UInt32 freedBy;    // the call (from 1) that freed it; 0: alive
    Int32  makerStep;  // the step of the call that made it
    Int16  makerEntry; // its entry, or GSRootAllocate
};

// Where a tape hands its calls once they are complete, in the order they
// were made: the call log of `run --calls`, written as it goes.
using CallSink = std::function<void(const class CallTape& tape, const TapeCall& call)>;

class CallTape {
public:
    // problems gives the step each call belongs to; forms are the entries'
    // the tape reads its calls by.
    CallTape(const Problems& problems, const EntryForms& forms);

    // The form of entry number; null for an entry the tape has none of.
    const EntryForm* FormOf(int number) const
    {
        return number >= 0 && number < API_HostTableSize ? forms[(size_t)number] : nullptr;
    }

    // An entry call of number with its arguments as 32-bit values; answers
    // the call's place in the log, for End.
    size_t Begin(int number, const UInt32* args, int count);
    void   End(size_t call, GSErr result, const UInt32* args, int count);
    // The entry call under way filled the record (or value) at address: its
    // Out part is copied when the call returns. A record of an Out argument
    // not said filled is logged as not filled, never read: the host did not
    // write it, so what it holds is the caller's (uninitialised memory, as
    // often as not).
    void   Filled(const void* address);

    // GSRoot's events (the session's hooks): a handle made by the module's
    // AllocateHandle (byModule; null when it failed) or by the host, one freed.
    void Allocated(GSHandle handle, GSSize size, bool byModule);
    void Freed(GSHandle handle);

    // With a sink, every call is handed to it once it and every call before
    // it are complete, and then let go: the tape holds only the calls under
    // way and those not handed over yet, whatever the length of the run.
    void SetSink(CallSink sink) { this->sink = std::move(sink); }
    // Hands what is left to the sink (the run is over).
    void Flush();
    // Every call made so far, handed over or not.
    size_t CallCount() const { return handedOver + calls.size(); }

    // The calls kept: all of them without a sink; with one, those not handed
    // over yet. Call n (from 1) of the log is Calls()[n - 1] without a sink.
    const std::deque<TapeCall>&    Calls() const { return calls; }
    // Call number (from 1), null when it was handed over.
    const TapeCall* CallNumbered(UInt32 number) const
    {
        return number > handedOver && number - handedOver <= calls.size() ? &calls[number - 1 - handedOver] : nullptr;
    }
    const std::vector<TapeHandle>& Handles() const { return handles; }  // handle n is Handles()[n - 1]
    const std::string&             Bytes() const { return bytes; }
    // A handle's number: 0 for null, NotAHandle for one the log does not know.
    UInt32 NumberOf(const void* handle) const;

    // Copies a record of form at address as a Record argument does, for the
    // tests of the decoded forms.
    UInt32 CopyRecord(const RecordForm& form, const void* address);

private:
    void CopyArgument(const ArgForm& arg, const UInt32* args, int index, bool out);
    void CopyFields(const RecordForm& form, const char* record);
    bool WasFilled(const void* address) const;  // by the innermost open call
    void CopyText(const char* text, size_t limit, bool nulFlag);
    void CopyNeigs(GSHandle handle, UInt32 wanted);
    void Put(const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); }
    template <typename T>
    void Put(T value)
    {
        Put(&value, sizeof value);
    }

    // Handle numbers by address (every handle is an aligned slot's), a page
    // of 4 KiB of slots at a time: GSRoot hands out
    // its slots from blocks of consecutive ones, so that a look-up is mostly
    // the page of the one before.
    static constexpr unsigned PageBits = 12;
    UInt32* NumberSlot(const void* handle, bool make);

    // The calls complete, handed to the sink when no call is under way.
    void HandOver(bool all);
    TapeCall& At(size_t call) { return calls[call - handedOver]; }

    const Problems&                          problems;
    EntryForms                               forms;
    CallSink                                 sink;
    size_t                                   handedOver = 0;  // calls handed to the sink and let go
    std::vector<double>                      started;  // when each open call began
    std::deque<TapeCall>                     calls;
    std::vector<TapeHandle>                  handles;
    std::unordered_map<uintptr_t, std::unique_ptr<UInt32[]>> pages;
    uintptr_t                                lastPage = 0;
    UInt32*                                  lastNumbers = nullptr;
    std::vector<size_t>                      open;  // the entry calls not returned yet, innermost last
    std::vector<size_t>                      openFilled;  // where each open call's filled places start in filled
    std::vector<const void*>                 filled;      // the places the open calls filled
    std::string                              bytes;
};

// The tape of the current session, or null when its calls are not recorded.
CallTape* CurrentTape();

}  // namespace calls
}  // namespace host

#endif
