/*
 * Texts are known by address, not content, so a string must stay alive and in place from a
 * successful Hold to its last Release.
 */
#include "serve/InFlight.h"

namespace host {

bool InFlight::Hold(const std::string* text, size_t size)
{
    auto found = held.find(text);
    if (found != held.end()) {
        ++found->second.senders;
        return true;
    }
    if (size > alwaysSent && total + size > limit)
        return false;
    held.emplace(text, Entry{size, 1});
    total += size;
    return true;
}

void InFlight::Release(const std::string* text)
{
    auto found = held.find(text);
    if (found == held.end())
        return;
    // Only the last sender's release gives the bytes back.
    if (--found->second.senders == 0) {
        total -= found->second.size;
        held.erase(found);
    }
}

}  // namespace host
