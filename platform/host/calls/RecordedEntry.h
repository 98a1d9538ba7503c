// An entry recorded: the same function, called through a wrapper of the
// entry's declared type that copies its arguments into the session's tape
// before the call and after it. Installed only in a session that records
// its calls (HostSession::RecordCalls), so that other runs pay nothing.
#ifndef ZARIK_HOST_CALLS_RECORDED_ENTRY_H
#define ZARIK_HOST_CALLS_RECORDED_ENTRY_H

#include "calls/CallTape.h"

#include <cstdint>
#include <type_traits>

namespace host {
namespace calls {

template <typename T>
UInt32 RawArgument(T value)
{
    static_assert(sizeof(T) == 4, "a host entry's arguments are 32-bit");
    if constexpr (std::is_pointer<T>::value)
        return (UInt32) reinterpret_cast<uintptr_t>(value);
    else
        return (UInt32)value;
}

template <int Number, typename Proc, Proc Function>
struct RecordedEntry;

template <int Number, typename... Args, GSErr (*Function)(Args...)>
struct RecordedEntry<Number, GSErr (*)(Args...), Function> {
    static GSErr ACAPI_CALL Call(Args... args)
    {
        CallTape* tape = CurrentTape();
        if (tape == nullptr)
            return Function(args...);
        const UInt32 raw[] = {RawArgument(args)...};
        const size_t call = tape->Begin(Number, raw, (int)sizeof...(Args));
        const GSErr result = Function(args...);
        // The session may be gone when a call ends the run; its tape with it.
        if (CallTape* still = CurrentTape(); still == tape)
            tape->End(call, result, raw, (int)sizeof...(Args));
        return result;
    }
};

}  // namespace calls
}  // namespace host

#endif
