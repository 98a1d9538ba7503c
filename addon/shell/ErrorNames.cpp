/*
 * Finds the name of a host error code by scanning a table expanded from the host's own code list.
 */
#include "shell/ErrorNames.h"

namespace {

struct ErrorName {
    GSErr       code;
    const char* name;
};

#define ERROR_NAME_ROW(name, code) {(GSErr)(UInt32)(code), #name},
const ErrorName errorNames[] = {HOST_ERROR_CODES(ERROR_NAME_ROW)};
#undef ERROR_NAME_ROW

}  // namespace

const char* ApiErrorName(Int32 code)
{
    // If two names share a code, the first one listed wins.
    for (const ErrorName& row : errorNames) {
        if (row.code == code)
            return row.name;
    }
    return "???";
}
