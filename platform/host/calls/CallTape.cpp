/*
 * Records host calls as raw bytes. Begin copies the In arguments and opens a call, Filled notes
 * what the entry wrote, End copies the Out arguments and closes the call, while Allocated and
 * Freed number the handles and tie them to calls. The offsets kept in a call point into one shared
 * byte string, so calls and bytes are dropped together, and not while a call is open. Begin and
 * End have to nest, since the innermost open call is credited with the handles and filled places.
 */
#include "calls/CallTape.h"

#include "HostTable.h"
#include "session/HostSession.h"

#include <chrono>
#include <cstring>

namespace host {
namespace calls {

CallTape* CurrentTape()
{
    HostSession* session = HostSession::Current();
    return session != nullptr ? session->Tape() : nullptr;
}

CallTape::CallTape(const Problems& problems, const EntryForms& forms) : problems(problems), forms(forms)
{
}

// The address splits into a page and a slot: 0x12345678 gives page 0x12345 and offset 0x678, so
// slot 414 of 1024. With make false, a page not seen before gives null and nothing is added.
UInt32* CallTape::NumberSlot(const void* handle, bool make)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(handle);
    const uintptr_t page = address >> PageBits;
    if (lastNumbers == nullptr || page != lastPage) {
        auto found = pages.find(page);
        if (found == pages.end()) {
            if (!make)
                return nullptr;
            // make_unique zeroes the array, and 0 means that no handle was numbered at that slot;
            // handle numbers therefore have to start at 1.
            found = pages.emplace(page, std::make_unique<UInt32[]>((size_t)1 << (PageBits - 2))).first;
        }
        // The array has its own heap block, so the cached pointer stays good when the map grows.
        lastPage = page;
        lastNumbers = found->second.get();
    }
    return &lastNumbers[(address & (((uintptr_t)1 << PageBits) - 1)) >> 2];
}

UInt32 CallTape::NumberOf(const void* handle) const
{
    if (handle == nullptr)
        return 0;
    if (reinterpret_cast<uintptr_t>(handle) % sizeof(char*) != 0)
        return NotAHandle;  // every handle is the address of an aligned slot
    // The look-up's cache of the last page is no part of what the tape holds.
    UInt32* slot = const_cast<CallTape*>(this)->NumberSlot(handle, false);
    // A freed handle still answers with its number, because Freed leaves the slot as it is; a
    // later handle at the same address overwrites it.
    return slot != nullptr && *slot != 0 ? *slot : NotAHandle;
}

namespace {

// A steady clock, so that a change of the system time can't distort a call's duration.
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Calls handed to a sink at a time: a few thousand lines.
constexpr size_t HandOverBatch = 4096;

}  // namespace

void CallTape::HandOver(bool all)
{
    // An open call still has its Out part to copy and is found by its place in calls, so even
    // Flush hands over nothing until the outermost call has returned.
    if (!sink || !open.empty() || (!all && calls.size() < HandOverBatch))
        return;
    for (const TapeCall& call : calls)
        sink(*this, call);
    // Counted after the sink has run: CallNumbered finds a call only while its number is above
    // handedOver, and the sink may look up the call it was given.
    handedOver += calls.size();
    calls.clear();
    bytes.clear();
}

void CallTape::Flush()
{
    HandOver(true);
}

size_t CallTape::Begin(int number, const UInt32* args, int count)
{
    TapeCall call;
    call.step = problems.Step();
    call.entry = (Int16)number;
    call.inAt = (UInt32)bytes.size();
    const EntryForm* form = FormOf(number);
    if (form != nullptr)
        for (int i = 0; i < form->count && i < count; ++i)
            if (((unsigned)form->args[i].way & (unsigned)ArgWay::In) != 0)
                CopyArgument(form->args[i], args, i, false);
    calls.push_back(call);
    // Places count from the start of the log: with 4096 calls handed over and calls empty before,
    // the new one is calls[0] and its place is 4096.
    const size_t index = handedOver + calls.size() - 1;
    open.push_back(index);
    // Marks where this call's filled places will start, so that End can cut the list back to those
    // of the enclosing call.
    openFilled.push_back(filled.size());
    started.push_back(Seconds());
    return index;
}

void CallTape::End(size_t index, GSErr result, const UInt32* args, int count)
{
    TapeCall& call = At(index);
    call.outAt = (UInt32)bytes.size();
    const EntryForm* form = FormOf(call.entry);
    if (form != nullptr)
        for (int i = 0; i < form->count && i < count; ++i)
            if (((unsigned)form->args[i].way & (unsigned)ArgWay::Out) != 0)
                CopyArgument(form->args[i], args, i, true);
    call.result = result;
    call.returned = true;
    // Done after the Out copies above, which still look up the filled places of this call.
    if (!open.empty() && open.back() == index) {
        // Subtracted as doubles and narrowed afterwards; a clock reading held as a float could
        // lose a short duration.
        call.seconds = (float)(Seconds() - started.back());
        open.pop_back();
        started.pop_back();
        filled.resize(openFilled.back());
        openFilled.pop_back();
    }
    HandOver(false);
}

void CallTape::Filled(const void* address)
{
    if (!open.empty())
        filled.push_back(address);
}

bool CallTape::WasFilled(const void* address) const
{
    // With no call open the search starts at the end and finds nothing; otherwise places filled
    // for an enclosing call don't count.
    const size_t from = openFilled.empty() ? filled.size() : openFilled.back();
    for (size_t i = from; i < filled.size(); ++i)
        if (filled[i] == address)
            return true;
    return false;
}

// A module allocation becomes a call of its own, even when it failed. A host allocation adds no
// call: it is credited to the innermost open entry, or to 0 outside any.
void CallTape::Allocated(GSHandle handle, GSSize size, bool byModule)
{
    UInt32 madeBy = 0;
    if (byModule) {
        TapeCall call;
        call.step = problems.Step();
        call.entry = GSRootAllocate;
        call.returned = true;
        call.size = size;
        // The number the push_back below will give: with 20 handles known, the new one is h21.
        call.result = handle != nullptr ? (GSErr)(handles.size() + 1) : 0;
        calls.push_back(call);
        madeBy = (UInt32)(handedOver + calls.size());
    } else if (!open.empty()) {
        madeBy = (UInt32)open.back() + 1;
    }
    if (handle == nullptr) {
        HandOver(false);
        return;
    }
    // Step and entry are kept with the handle, since the call that made it may be handed over long
    // before the handle is described.
    const Int16 maker = byModule ? GSRootAllocate : madeBy != 0 ? At(madeBy - 1).entry : (Int16)0;
    handles.push_back({size, madeBy, 0, problems.Step(), maker});
    const UInt32 number = (UInt32)handles.size();
    if (reinterpret_cast<uintptr_t>(handle) % sizeof(char*) == 0)
        *NumberSlot(handle, true) = number;
    if (!byModule && madeBy != 0) {
        TapeCall& call = At(madeBy - 1);
        // The range may also take in handles made by nested calls or by the module, so a reader
        // has to check madeBy for each number in it.
        if (call.firstMade == 0)
            call.firstMade = number;
        call.lastMade = number;
    }
    HandOver(false);
}

void CallTape::Freed(GSHandle handle)
{
    TapeCall call;
    call.step = problems.Step();
    call.entry = GSRootFree;
    call.returned = true;
    const UInt32 number = NumberOf(handle);
    call.result = (GSErr)number;
    if (number != 0 && number != NotAHandle)
        call.size = handles[number - 1].size;
    calls.push_back(call);
    // Read after the push, so the size is the new call's number counted from 1.
    if (number != 0 && number != NotAHandle)
        handles[number - 1].freedBy = (UInt32)(handedOver + calls.size());
    HandOver(false);
}

UInt32 CallTape::CopyRecord(const RecordForm& form, const void* address)
{
    const UInt32 at = (UInt32)bytes.size();
    Put<UInt8>(address != nullptr ? 1 : 0);
    if (address != nullptr)
        CopyFields(form, static_cast<const char*>(address));
    return at;
}

// Writes a 15-bit length with a flag in bit 15, so MaxTextBytes has to stay below 0x8000. With
// nulFlag, an array of 8 characters without a NUL, if not cut, gets the length word 0x8008; "abc"
// with its NUL gets 3.
void CallTape::CopyText(const char* text, size_t limit, bool nulFlag)
{
    const void* nul = std::memchr(text, '\0', limit);
    size_t length = nul != nullptr ? (size_t)(static_cast<const char*>(nul) - text) : limit;
    UInt16 mark = 0;
    if (nul == nullptr && nulFlag)
        mark = 0x8000;  // no NUL in the whole array
    if (length > MaxTextBytes) {
        length = MaxTextBytes;
        mark = 0x8000;  // cut
    }
    Put<UInt16>((UInt16)(length | mark));
    Put(text, length);
}

void CallTape::CopyFields(const RecordForm& form, const char* record)
{
    for (size_t i = 0; i < form.count; ++i) {
        const Field& field = form.fields[i];
        const char* at = record + field.offset;
        switch (field.kind) {
        case FieldKind::Handle:
        case FieldKind::HandleSet:
        case FieldKind::TextHandle: {
            GSHandle handle;
            // Copied out bytewise, so the field needn't be aligned within the record.
            std::memcpy(&handle, at, sizeof handle);
            const UInt32 number = NumberOf(handle);
            Put<UInt32>(number);
            if (field.kind != FieldKind::TextHandle)
                break;
            // The text as the block holds it now, up to its NUL or its end.
            const bool known = number != 0 && number != NotAHandle && handles[number - 1].freedBy == 0;
            // A block is read only while its handle is alive. Otherwise size and length are
            // written as 0, which keeps the layout the same for the reader.
            const GSSize size = known ? handles[number - 1].size : 0;
            Put<UInt32>((UInt32)size);
            if (known && *handle != nullptr)
                CopyText(*handle, (size_t)size, false);
            else
                Put<UInt16>(0);
            break;
        }
        case FieldKind::Chars:
            CopyText(at, field.size, true);
            break;
        default:
            Put(at, field.size);
            break;
        }
    }
}

void CallTape::CopyNeigs(GSHandle handle, UInt32 wanted)
{
    const UInt32 number = NumberOf(handle);
    const bool known = number != 0 && number != NotAHandle && handles[number - 1].freedBy == 0 && *handle != nullptr;
    const UInt32 held = known ? (UInt32)handles[number - 1].size / (UInt32)sizeof(API_Neig) : 0;
    // The smallest of the count asked for, the entries the block has room for and MaxListedNeigs:
    // asked for 5 with room for 3, at most 3 are read.
    UInt32 kept = wanted < held ? wanted : held;
    if (kept > MaxListedNeigs)
        kept = MaxListedNeigs;
    Put<UInt16>((UInt16)kept);
    for (UInt32 i = 0; i < kept; ++i) {
        API_Neig neig;
        std::memcpy(&neig, *handle + i * sizeof(API_Neig), sizeof neig);
        Put<Int32>(neig.neigKind);
        Put<Int32>(neig.elemIndex);
    }
}

void CallTape::CopyArgument(const ArgForm& arg, const UInt32* args, int index, bool out)
{
    const UInt32 value = args[index];
    const void* address = reinterpret_cast<const void*>((uintptr_t)value);
    const bool record = arg.kind == ArgKind::Record || arg.kind == ArgKind::InputRecord || arg.kind == ArgKind::HandleOut;
    // A null address goes on to the switch and is written as not present; NotFilled is for a real
    // address the entry didn't report through Filled.
    if (out && record && address != nullptr && !WasFilled(address)) {
        Put<UInt8>(NotFilled);
        return;
    }
    switch (arg.kind) {
    case ArgKind::Token:
        break;
    case ArgKind::Value:
        Put<UInt32>(value);
        break;
    case ArgKind::Text:
        Put<UInt8>(address != nullptr ? 1 : 0);
        if (address != nullptr) {
            const char* text = static_cast<const char*>(address);
            // The limit leaves out the NUL, so none is found within it; nulFlag is false to keep
            // that from being marked.
            CopyText(text, std::strlen(text), false);
        }
        break;
    case ArgKind::Record:
        CopyRecord(*arg.form, address);
        break;
    case ArgKind::InputRecord:
        // The argument just before this one picks the form, so an InputRecord can't be the first
        // argument.
        CopyRecord((Int32)args[index - 1] == APIIo_GetLineID ? *arg.lineForm : *arg.form, address);
        break;
    case ArgKind::NeigList: {
        GSHandle handle = reinterpret_cast<GSHandle>((uintptr_t)value);
        Put<UInt32>(NumberOf(handle));
        const Int32 count = (Int32)args[arg.countArg];
        CopyNeigs(handle, count > 0 ? (UInt32)count : 0);
        break;
    }
    case ArgKind::HandleOut: {
        Put<UInt8>(address != nullptr ? 1 : 0);
        if (address == nullptr)
            break;
        GSHandle handle = *static_cast<const GSHandle*>(address);
        const UInt32 number = NumberOf(handle);
        Put<UInt32>(number);
        const bool known = number != 0 && number != NotAHandle;
        // Taken from the recorded size even after the handle was freed, whereas CopyNeigs then
        // keeps 0 entries.
        Put<UInt32>(known ? (UInt32)handles[number - 1].size / (UInt32)sizeof(API_Neig) : 0);
        CopyNeigs(handle, MaxListedNeigs);
        break;
    }
    }
}

}  // namespace calls
}  // namespace host
