// The HTTP/1.1 server under zarik-host serve's page (Boost.Beast on
// Boost.Asio): the loopback address only, one I/O thread for every
// connection, so that idle, slow or half-open connections and open event
// streams cost no thread of their own. It holds against anything local:
// a whole request (headers and body) must arrive within RequestDeadline and
// an answer be taken within it too (else the connection is reset, so that
// what it held goes at once on both targets), a request's head is at most
// HeaderLimit bytes and names its Host and the server's own headers once, a
// body is at most BodyLimit bytes whatever its framing (a chunked body is
// refused once it passes the limit), a body in any Content-Encoding but
// identity is refused, never inflated, and at most MaxConnections are open
// at once: when all are taken, a new one takes the place of the oldest that
// has sent nothing. The bytes of all the answers being sent are bounded
// (InFlightLimit), an answer shared by many readers (a snapshot) counted
// once. What a request asks is the handler's business.
#ifndef ZARIK_HOST_SERVE_HTTP_SERVER_H
#define ZARIK_HOST_SERVE_HTTP_SERVER_H

#include "serve/HttpExchange.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

class HttpServer {
public:
    explicit HttpServer(HttpHandler& handler);
    ~HttpServer();

    // Binds the loopback address at port (0: a free one); false with why.
    bool Bind(int port, std::string* why);
    int  Port() const;
    // Serves until Stop; call on the thread that is to be the I/O thread.
    void Run();
    // From any thread: closes the listener and every connection and ends Run.
    void Stop();
    // Runs work on the I/O thread.
    void Post(std::function<void()> work);
    // Runs work on the I/O thread after delay; the answer cancels it.
    std::function<void()> After(std::chrono::milliseconds delay, std::function<void()> work);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace host

#endif
