// The host's symbolic names of its error codes, for trace lines.
#ifndef ZARIK_ERROR_NAMES_H
#define ZARIK_ERROR_NAMES_H

#include "HostErrors.h"

// The name of code ("APIERR_NOSEL"), or "???" for any code not in the host's
// list, 0 included. The text is a constant of the module.
const char* ApiErrorName(Int32 code);

#endif
