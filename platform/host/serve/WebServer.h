// The web server of zarik-host serve: the page and its API on the loopback
// address only, for whoever holds the session's token. Every request must
// present the token (query parameter "token" or header X-Zarik-Token), name
// the loopback address as its Host, and come from the page's own origin
// when it names one; anything else is refused with 403 before its body is
// read. A foreign site in the user's browser can thus neither read the page
// nor act on it, also through a name it makes point at 127.0.0.1.
// The page learns of every change over one event stream (GET /api/events):
// a snapshot, then the deltas. Of the page's tabs one drives (the first to
// connect, or the last to take over); the others watch, and their actions
// are refused with 409.
#ifndef ZARIK_HOST_SERVE_WEB_SERVER_H
#define ZARIK_HOST_SERVE_WEB_SERVER_H

#include "serve/HttpText.h"
#include "serve/LiveUser.h"

#include <memory>
#include <string>

namespace host {

class WebServer {
public:
    // saveName: the file name "Save as scenario" offers.
    WebServer(LiveUser& user, std::string token, std::string saveName);
    ~WebServer();

    // Binds the loopback address at port (0: a free one); false with why.
    bool Bind(int port, std::string* why);
    int  Port() const;
    // The page's address, with the token.
    std::string Address() const;
    // Serves until Stop; call on a thread of its own (the I/O thread).
    void Serve();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace host

#endif
