// Basic types of the host's add-on interface, shared by the module, the
// support libraries and the emulated host.
//
// The host of 2003 is a 32-bit Windows program: every handle, pointer and
// entry point it exchanges with an add-on is 32 bits wide, so everything here
// is built for 32-bit x86 on both targets.
#ifndef ZARIK_HOST_TYPES_H
#define ZARIK_HOST_TYPES_H

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void*) == 4, "the host interface is 32-bit x86 only");

typedef int8_t   Int8;
typedef uint8_t  UInt8;
typedef int16_t  Int16;
typedef uint16_t UInt16;
typedef int32_t  Int32;
typedef uint32_t UInt32;

// A host call's result: 0 on success, an APIERR_* code otherwise.
typedef Int32 GSErr;

// Calling convention of every host entry, export and library operation.
#if defined(_WIN32)
#define ACAPI_CALL __cdecl
#else
#define ACAPI_CALL
#endif

// Four-character codes are 32-bit values in big-endian character order:
// FourCC("DRAG") == 0x44524147.
constexpr Int32 FourCC(const char (&code)[5])
{
    return (Int32)(((UInt32)(UInt8)code[0] << 24) | ((UInt32)(UInt8)code[1] << 16) |
                   ((UInt32)(UInt8)code[2] << 8) | (UInt32)(UInt8)code[3]);
}
static_assert(FourCC("DRAG") == 0x44524147, "four-character codes are big-endian");
static_assert(FourCC("TEXT") == 0x54455854, "four-character codes are big-endian");

// Records exchanged with the host are byte-exact: declare them between these.
#define HOST_RECORDS_BEGIN _Pragma("pack(push, 1)")
#define HOST_RECORDS_END   _Pragma("pack(pop)")

// Checks a record field's offset where it is declared.
#define HOST_FIELD_AT(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " must be at byte " #offset)
#define HOST_RECORD_SIZE(record, size) \
    static_assert(sizeof(record) == (size), #record " must be " #size " bytes")

#endif
