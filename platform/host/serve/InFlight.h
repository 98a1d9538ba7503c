// The bytes the server of zarik-host serve is sending, all connections'
// together, counted by the text that holds them: one count for a text
// however many connections send it (a snapshot, to all its readers).
#ifndef ZARIK_HOST_SERVE_IN_FLIGHT_H
#define ZARIK_HOST_SERVE_IN_FLIGHT_H

#include <cstddef>
#include <map>
#include <string>

namespace host {

class InFlight {
public:
    // limit: the most bytes held at once; a text of alwaysSent bytes or
    // fewer may always be sent.
    InFlight(size_t limit, size_t alwaysSent) : limit(limit), alwaysSent(alwaysSent) {}
    // Whether text may be sent now (counted until Release); a text already
    // being sent, or a small one, always may.
    bool Hold(const std::string* text, size_t size);
    void Release(const std::string* text);
    size_t Total() const { return total; }

private:
    struct Entry {
        size_t size = 0;
        int    senders = 0;
    };
    const size_t                        limit;
    const size_t                        alwaysSent;
    std::map<const std::string*, Entry> held;
    size_t                              total = 0;
};

}  // namespace host

#endif
