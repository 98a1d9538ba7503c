// The web server of zarik-host serve: the page and its API on the loopback
// address only, for whoever holds the session's token. Every request must
// present the token (query parameter "token" or header X-Zarik-Token), name
// the loopback address as its Host, and come from the page's own origin
// when it names one; anything else is refused with 403. A foreign site in
// the user's browser can thus neither read the page nor act on it, also
// through a name it makes point at 127.0.0.1.
#ifndef ZARIK_HOST_SERVE_WEB_SERVER_H
#define ZARIK_HOST_SERVE_WEB_SERVER_H

#include "serve/LiveUser.h"

#include <memory>
#include <string>

namespace host {

// The only address the server listens on.
constexpr const char* LoopbackAddress = "127.0.0.1";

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
    // Serves until Stop; call on a thread of its own.
    void Serve();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Why a request is refused ("no session token", "foreign Host \"...\""), or
// empty when it may go on: its Host, Origin and token against the server's.
std::string RequestRefusal(const std::string& host, const std::string* origin, const std::string* token,
                           int port, const std::string& sessionToken);

}  // namespace host

#endif
