// Names of the host's error codes, both ways, for scenario files and reports.
#ifndef ZARIK_HOST_ERROR_CODES_H
#define ZARIK_HOST_ERROR_CODES_H

#include "HostErrors.h"

#include <optional>
#include <string>

namespace host {

// "NoError", "APIERR_BADINDEX", or "0x12345678" for a code the host does not know.
std::string ErrorName(GSErr code);
// The code of an APIERR_* name (or "NoError"); nothing for an unknown name.
std::optional<GSErr> ErrorCodeNamed(const std::string& name);

}  // namespace host

#endif
