/*
 * Draws bytes from the operating system's random source and spells them as lowercase hex; an empty
 * text means the source failed.
 */
#include "serve/SystemRandom.h"

#include <cstdio>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#  include <bcrypt.h>
#endif

namespace host {

namespace {

// Names the source before trying it, so a failure can be reported with it.
bool FillRandom(unsigned char* bytes, size_t count, std::string* source)
{
#if defined(_WIN32)
    *source = "BCryptGenRandom";
    return BCryptGenRandom(nullptr, bytes, (ULONG)count, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
    *source = "/dev/urandom";
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    // A short read fails too, else bytes still zero from the vector would pass as random.
    const bool read = random != nullptr && std::fread(bytes, 1, count, random) == count;
    if (random != nullptr)
        std::fclose(random);
    return read;
#endif
}

}  // namespace

std::string RandomHex(size_t count, std::string* source)
{
    std::vector<unsigned char> bytes(count);
    if (!FillRandom(bytes.data(), count, source))
        return std::string();
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // High half first: 0x3f gives "3f", and 16 bytes give 32 digits.
    for (unsigned char byte : bytes)
        text += hex[byte >> 4], text += hex[byte & 15];
    return text;
}

}  // namespace host
