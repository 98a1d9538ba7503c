#include "serve/HttpServer.h"

#include "serve/HttpConnection.h"
#include "serve/InFlight.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <set>

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Refusals and small answers never wait for room among the bytes in flight.
constexpr size_t AlwaysSent = 64 * 1024;

}  // namespace

struct HttpServer::Impl : ConnectionHost {
    HttpHandler&                     handler;
    asio::io_context                 io{1};
    tcp::acceptor                    acceptor{io};
    int                              port = 0;
    std::set<std::shared_ptr<HttpConnection>> connections;
    uint64_t                         accepted = 0;  // connections so far, each's serial
    InFlight                         inFlight{InFlightLimit, AlwaysSent};
    bool                             stopping = false;

    explicit Impl(HttpHandler& handler) : handler(handler) {}
    HttpHandler& Handler() override { return handler; }
    InFlight&    BytesInFlight() override { return inFlight; }
    void         Closed(const std::shared_ptr<HttpConnection>& connection) override { connections.erase(connection); }
    void Accept();
    // Lets go of the connection that has waited longest without sending a
    // byte of a request (else the oldest that only drains a refused one),
    // for a new one; false when there is none.
    bool MakeRoom();
};

bool HttpServer::Impl::MakeRoom()
{
    std::shared_ptr<HttpConnection> victim;
    for (HttpConnection::Phase phase : {HttpConnection::Phase::Waiting, HttpConnection::Phase::Draining}) {
        for (const auto& connection : connections)
            if (connection->Now() == phase && (!victim || connection->Serial() < victim->Serial()))
                victim = connection;
        if (victim)
            break;
    }
    if (!victim)
        return false;
    victim->Abort();
    return true;
}

void HttpServer::Impl::Accept()
{
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (stopping)
            return;
        if (!error) {
            if (connections.size() >= MaxConnections && !MakeRoom()) {
                // All taken by connections at work: this one is let go.
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                connections.insert(HttpConnection::Start(std::move(socket), *this, ++accepted));
            }
        }
        Accept();
    });
}

HttpServer::HttpServer(HttpHandler& handler) : impl(std::make_unique<Impl>(handler)) {}

// Defined where Impl is complete, which the unique_ptr needs in order to delete it.
HttpServer::~HttpServer() = default;

// Opens, binds and listens, each step only if those before it succeeded; the first error goes into
// *why. Port 0 leaves the choice to the system.
bool HttpServer::Bind(int port, std::string* why)
{
    beast::error_code error;
    const tcp::endpoint endpoint(asio::ip::make_address_v4(LoopbackAddress), (unsigned short)port);
    impl->acceptor.open(endpoint.protocol(), error);
#if !defined(_WIN32)
    // On Windows this option would let another program take the port too.
    if (!error)
        impl->acceptor.set_option(asio::socket_base::reuse_address(true), error);
#endif
    if (!error)
        impl->acceptor.bind(endpoint, error);
    if (!error)
        impl->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        *why = port == 0 ? "no free port on " + std::string(LoopbackAddress) + " could be bound (" + error.message() + ")"
                         : "port " + std::to_string(port) + " of " + LoopbackAddress + " cannot be bound (in use?): " +
                               error.message();
        return false;
    }
    // Asked of the socket, since with port 0 the real number is known only after the bind.
    impl->port = impl->acceptor.local_endpoint().port();
    return true;
}

int HttpServer::Port() const
{
    return impl->port;
}

// Blocks the calling thread, which becomes the I/O thread, until Stop. It needs a successful Bind
// before it.
void HttpServer::Run()
{
    impl->Accept();
    impl->io.run();
}

void HttpServer::Stop()
{
    // Posted, so Stop may be called from another thread and returns before the server has stopped.
    asio::post(impl->io, [this] {
        impl->stopping = true;
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        // A copy, because each Shut erases its connection from the set, which would break a loop
        // over the set itself.
        const auto connections = impl->connections;
        for (const auto& connection : connections)
            connection->Shut();
        impl->io.stop();
    });
}

void HttpServer::Post(std::function<void()> work)
{
    asio::post(impl->io, std::move(work));
}

// Runs work on the I/O thread after the delay and returns a function that cancels it. The returned
// function touches the timer directly instead of posting.
std::function<void()> HttpServer::After(std::chrono::milliseconds delay, std::function<void()> work)
{
    auto timer = std::make_shared<asio::steady_timer>(impl->io, delay);
    // The handler owns the timer, which therefore lives until it fires or is cancelled, even if
    // the returned function is thrown away.
    timer->async_wait([timer, work = std::move(work)](beast::error_code error) {
        if (!error)
            work();
    });
    // Weak, so that keeping the cancel function does not keep the timer; once the work has run and
    // the timer is gone, cancelling does nothing.
    std::weak_ptr<asio::steady_timer> weak = timer;
    return [weak] {
        if (auto timer = weak.lock())
            timer->cancel();
    };
}

}  // namespace host
