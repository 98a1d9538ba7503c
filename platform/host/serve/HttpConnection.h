// One connection of zarik-host serve's HTTP server: it reads requests
// within their deadline and bounds, hands each to the handler, and writes the
// answers (or an event stream) within theirs; past a deadline it is reset.
// Used on the server's I/O thread only.
#ifndef ZARIK_HOST_SERVE_HTTP_CONNECTION_H
#define ZARIK_HOST_SERVE_HTTP_CONNECTION_H

#include "serve/HttpExchange.h"
#include "serve/InFlight.h"

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>

namespace host {

class HttpConnection;

// What a connection needs of its server.
class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;
    virtual HttpHandler& Handler() = 0;
    // The bytes in flight, all connections together.
    virtual InFlight& BytesInFlight() = 0;
    // The connection has closed: the server lets go of it.
    virtual void Closed(const std::shared_ptr<HttpConnection>& connection) = 0;
};

class HttpConnection {
public:
    // Where a connection is: which ones the server may let go of for a new one.
    enum class Phase { Waiting, Reading, Handling, Answering, Streaming, Draining, Closed };

    // A connection accepted as the serial-th (from 1).
    static std::shared_ptr<HttpConnection> Start(boost::asio::ip::tcp::socket socket, ConnectionHost& host,
                                                 uint64_t serial);
    virtual ~HttpConnection() = default;

    // Where it is now (Waiting: it has sent nothing of a request).
    virtual Phase    Now() const = 0;
    virtual uint64_t Serial() const = 0;
    // Closed in order.
    virtual void Shut() = 0;
    // Reset: what the peer has not taken is dropped at once, and every write
    // in flight ends, with its memory, on both targets.
    virtual void Abort() = 0;
};

}  // namespace host

#endif
