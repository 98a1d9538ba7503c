// Random bytes from the operating system's own source, for the session
// token of zarik-host serve: BCryptGenRandom on Windows, /dev/urandom
// elsewhere. The one place that knows which system it runs on for this.
#ifndef ZARIK_HOST_SERVE_SYSTEM_RANDOM_H
#define ZARIK_HOST_SERVE_SYSTEM_RANDOM_H

#include <string>

namespace host {

// count random bytes as 2 * count lower-case hex digits; empty when the
// system has none to give. *source names the system's source either way.
std::string RandomHex(size_t count, std::string* source);

}  // namespace host

#endif
