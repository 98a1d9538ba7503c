/*
 * Translates error codes to names and back through one table, so both directions agree on the
 * codes it lists.
 */
#include "session/ErrorCodes.h"

#include <cstdio>

namespace host {

namespace {

struct NamedCode {
    const char* name;
    GSErr       code;
};

#define HOST_ERROR_ROW(name, code) {#name, (GSErr)(UInt32)(code)},
const NamedCode knownCodes[] = {{"NoError", NoError}, HOST_ERROR_CODES(HOST_ERROR_ROW)};
#undef HOST_ERROR_ROW

}  // namespace

std::string ErrorName(GSErr code)
{
    // The first row wins where two names share a code.
    for (const NamedCode& known : knownCodes)
        if (known.code == code)
            return known.name;
    // "0x" and eight digits take 11 bytes with the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", (unsigned)(UInt32)code);
    return text;
}

std::optional<GSErr> ErrorCodeNamed(const std::string& name)
{
    for (const NamedCode& known : knownCodes)
        if (name == known.name)
            return known.code;
    return std::nullopt;
}

}  // namespace host
