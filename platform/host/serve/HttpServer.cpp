/*
 * Serves HTTP on LoopbackAddress with Asio and Beast, on the one thread that calls Run. Each
 * accepted socket becomes a connection that reads a header, lets the handler screen it, reads the
 * body and hands the request over together with a reply object. Through the reply the handler
 * sends one answer, after which the connection reads on or drains and closes, or it opens an event
 * stream and pushes messages to it. Connections use no locks, so work from another thread must be
 * passed to the I/O thread with Post.
 */
#include "serve/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <set>

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// How long a refused request's unread body is taken and dropped before the
// connection closes (so that the refusal reaches the peer instead of a
// reset), and how much of it at most.
constexpr std::chrono::seconds DrainTime{2};
// 4 times 2 to the 20th, 4194304 bytes.
constexpr size_t               DrainLimit = 4u << 20;
// A write to an event stream's reader must be done within this.
constexpr std::chrono::seconds StreamWriteDeadline{30};

// In an event stream a line that begins with a colon is a comment, which readers ignore; the empty
// line ends it.
const char* const KeepAliveComment = ": keep-alive\n\n";

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // For "  gzip " first is 2 and the last other character is at 5, so 4 characters are taken.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The headers every answer carries: kept out of caches, frames, other
// sites' reach and content sniffing.
const std::vector<std::pair<std::string, std::string>>& OwnHeaders()
{
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"}};
    return headers;
}

HttpResponse TextAnswer(int status, std::string text)
{
    HttpResponse response;
    response.status = status;
    response.type = "text/plain; charset=utf-8";
    response.body = std::move(text) + "\n";
    return response;
}

}  // namespace

struct HttpServer::Impl {
    HttpHandler&                     handler;
    // The 1 is Asio's concurrency hint for a single running thread. Declared before the acceptor,
    // which is built from it, and therefore destroyed after it.
    asio::io_context                 io{1};
    tcp::acceptor                    acceptor{io};
    int                              port = 0;
    size_t                           open = 0;  // connections, counted on the I/O thread
    // Holds a share of each accepted connection until Shut removes it; its size is what Accept
    // compares with MaxConnections.
    std::set<std::shared_ptr<class HttpConnection>> connections;
    bool                             stopping = false;

    explicit Impl(HttpHandler& handler) : handler(handler) {}
    void Accept();
};

// One accepted socket. It stays alive through the server's set and through the self that each
// pending operation captures. An ordinary request runs from ReadHeader through OnHeader, ReadBody
// and OnBody to the handler, and Answer leads back to ReadHeader or on to Drain.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(tcp::socket socket, HttpServer::Impl& server)
        : stream(std::move(socket)), server(server), writeTimer(server.io), keepAlive(server.io)
    {
    }

    void Start() { ReadHeader(); }

    // ---- answers (the reply's) ----------------------------------------------------

    void Answer(HttpResponse response, bool keepOpen)
    {
        if (closed || answering)
            return;
        answering = true;
        // 11 is Beast's number for HTTP/1.1. The message is shared with the completion handler
        // because it must outlive the asynchronous write.
        auto answer = std::make_shared<http::response<http::string_body>>((http::status)response.status, 11);
        for (const auto& header : OwnHeaders())
            answer->set(header.first, header.second);
        // set replaces a header of the same name, so the handler's own value wins over the common
        // one, and the content type set below wins over both.
        for (const auto& header : response.headers)
            answer->set(header.first, header.second);
        answer->set(http::field::content_type, response.type);
        answer->body() = std::move(response.body);
        answer->keep_alive(keepOpen);
        // Derives the Content-Length from the body, so the body must be in place before this.
        answer->prepare_payload();
        stream.expires_after(RequestDeadline);
        http::async_write(stream, *answer, [self = shared_from_this(), answer, keepOpen](beast::error_code error, size_t) {
            self->answering = false;
            if (error)
                return self->Shut();
            // The next request is read only once this answer is written, so requests sent ahead
            // wait and are answered in order.
            if (keepOpen)
                return self->ReadHeader();
            self->Drain();
        });
    }

    // Turns the connection into an event stream that lasts until Shut, which then calls onClose
    // once.
    void OpenStream(std::function<void()> onClose)
    {
        if (closed || answering || streaming)
            return;
        streaming = true;
        closeCallback = std::move(onClose);
        // Written by hand because the body has no length and ends with the connection. It goes
        // through Queue like the messages, so it is sent before the first of them.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n";
        for (const auto& header : OwnHeaders())
            head += header.first + ": " + header.second + "\r\n";
        head += "Connection: close\r\n\r\n";
        // The stream has no deadline of its own; its writes do.
        stream.expires_never();
        Queue(std::make_shared<const std::string>(std::move(head)));
        WatchPeer();
        ArmKeepAlive();
    }

    void Push(std::shared_ptr<const std::string> message)
    {
        if (closed || !streaming)
            return;
        Queue(std::move(message));
        // Each message starts the wait anew, so the keep-alive comment goes out only after a
        // silence of StreamKeepAlive.
        ArmKeepAlive();
    }

    // Ends the connection from any state. Closing the socket makes the pending operations fail,
    // and their handlers call this again, so closed is set first and further calls return at once.
    void Shut()
    {
        if (closed)
            return;
        closed = true;
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
        writeTimer.cancel();
        keepAlive.cancel();
        // Gives up the server's share; the caller's own share keeps the object alive to the end of
        // this method.
        server.connections.erase(shared_from_this());
        if (closeCallback) {
            // Moved out and cleared before the call, so it cannot run twice and whatever it
            // captured is released afterwards.
            std::function<void()> callback = std::move(closeCallback);
            closeCallback = nullptr;
            callback();
        }
    }

private:
    // ---- reading a request --------------------------------------------------------

    void ReadHeader()
    {
        if (closed)
            return;
        // A Beast parser reads one message, so each request gets a new one. The buffer is kept,
        // since it may already hold the start of the next request.
        parser.emplace();
        parser->header_limit(HeaderLimit);
        parser->body_limit(BodyLimit);
        // The whole request, headers and body, within the deadline.
        stream.expires_after(RequestDeadline);
        http::async_read_header(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) {
            self->OnHeader(error);
        });
    }

    // Copies the header into the request and makes every check that needs no body, so a refused
    // request is answered before its body is read.
    void OnHeader(beast::error_code error)
    {
        if (error)
            return Failed(error);
        const auto& message = parser->get();
        request = HttpRequest();
        request.method = std::string(message.method_string());
        request.target = ParseTarget(std::string(message.target()));
        for (const auto& field : message)
            request.headers.emplace(Lower(std::string(field.name_string())), std::string(field.value()));
        // An absent, empty or "identity" value passes, whatever its case and outer blanks; the
        // body is never decoded here.
        if (const std::string* encoding = request.Header("content-encoding"))
            if (Lower(Trimmed(*encoding)) != "identity" && !Trimmed(*encoding).empty())
                return Refuse(TextAnswer(415, "refused: the body's Content-Encoding must be identity, not " +
                                                  QuotedEncoding(*encoding)));
        // The value must be chunked alone: "gzip, chunked" is refused too.
        if (const std::string* transfer = request.Header("transfer-encoding"))
            if (Lower(Trimmed(*transfer)) != "chunked")
                return Refuse(TextAnswer(415, "refused: the only Transfer-Encoding taken is chunked, not " +
                                                  QuotedEncoding(*transfer)));
        // The handler sees the method, target and headers here; the body is still empty.
        if (std::optional<HttpResponse> refusal = server.handler.Screen(request))
            return Refuse(std::move(*refusal));
        // A client that waits to be asked for its body (curl does) is asked.
        const std::string* expect = request.Header("expect");
        if (expect != nullptr && Lower(Trimmed(*expect)) == "100-continue" && !parser->is_done()) {
            // Static because the buffer handed to async_write only points at the text, which must
            // last until the write is done.
            static const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(stream, asio::buffer(goOn), [self = shared_from_this()](beast::error_code error, size_t) {
                if (error)
                    return self->Shut();
                self->ReadBody();
            });
        }
        ReadBody();
    }

    void ReadBody()
    {
        // Goes on with the same parser and buffer where the header ended, still under the deadline
        // set in ReadHeader.
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) {
            self->OnBody(error);
        });
    }

    // Makes a peer's text fit for a message: at most 40 characters, with quotes, control
    // characters and bytes outside ASCII shown as '?'.
    static std::string QuotedEncoding(const std::string& text)
    {
        std::string shown;
        for (char c : text.substr(0, 40))
            shown += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
        return "\"" + shown + "\"";
    }

    void OnBody(beast::error_code error)
    {
        if (error)
            return Failed(error);
        request.body = std::move(parser->get().body());
        // Read before the parser is reset, and stored before MakeReply, which passes it to the
        // reply.
        const bool keepOpen = parser->get().keep_alive();
        parser.reset();
        keepAfter = keepOpen;
        // No further request is read until the reply is used, so the handler may keep the reply
        // and answer later.
        server.handler.Handle(std::move(request), MakeReply());
    }

    void Failed(beast::error_code error)
    {
        if (error == http::error::body_limit)
            return Refuse(TextAnswer(413, "refused: the body is larger than " + std::to_string(BodyLimit) + " bytes"));
        if (error == http::error::header_limit)
            return Refuse(TextAnswer(431, "refused: the header is larger than " + std::to_string(HeaderLimit) +
                                              " bytes"));
        if (error == beast::error::timeout)
            return Refuse(TextAnswer(408, "refused: the request did not arrive within " +
                                              std::to_string(RequestDeadline.count()) + " s"));
        // The peer is gone or the socket was closed on this side, so there is nobody to send a
        // refusal to.
        if (error == http::error::end_of_stream || error == asio::error::eof ||
            error == asio::error::connection_reset || error == asio::error::operation_aborted || closed)
            return Shut();
        Refuse(TextAnswer(400, "refused: not an HTTP request: " + error.message()));
    }

    void Refuse(HttpResponse response) { Answer(std::move(response), false); }

    // After the last answer: no more sending, and what the peer still sends
    // (a refused body in flight) is read and dropped for a moment, so that
    // the answer is read rather than lost to a reset.
    void Drain()
    {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once for the whole drain and not renewed in DrainSome, so a peer that sends slowly
        // cannot stretch it.
        stream.expires_after(DrainTime);
        DrainSome();
    }

    void DrainSome()
    {
        stream.async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code error, size_t size) {
            self->drained += size;
            if (error || self->drained > DrainLimit)
                return self->Shut();
            self->DrainSome();
        });
    }

    std::shared_ptr<HttpReply> MakeReply();

    // ---- the event stream's writes ------------------------------------------------------

    void Queue(std::shared_ptr<const std::string> message)
    {
        backlog += message->size();
        outbox.push_back(std::move(message));
        // backlog counts the bytes of the message being written as well as those waiting. A reader
        // that falls too far behind is dropped, which bounds the memory its messages take.
        if (backlog > StreamBacklogLimit)
            return Shut();
        WriteNext();
    }

    void WriteNext()
    {
        // One write at a time: two overlapping async_write calls on a socket could mix their
        // bytes. The rest waits in outbox until the handler below calls this again.
        if (writing || outbox.empty() || closed)
            return;
        writing = true;
        writeTimer.expires_after(StreamWriteDeadline);
        // Without an error the time has run out and the connection is shut; a cancelled wait
        // reports an error and does nothing.
        writeTimer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error)
                self->Shut();
        });
        std::shared_ptr<const std::string> message = outbox.front();
        // Written to the socket itself, past the stream's own timeout, so writeTimer is the
        // deadline here. The handler holds message, so the bytes stay valid even if the queue lets
        // go of them.
        asio::async_write(stream.socket(), asio::buffer(*message),
                          [self = shared_from_this(), message](beast::error_code error, size_t) {
                              self->writing = false;
                              self->writeTimer.cancel();
                              if (error)
                                  return self->Shut();
                              self->backlog -= message->size();
                              self->outbox.pop_front();
                              self->WriteNext();
                          });
    }

    // A stream's peer sends nothing more; a read ends when it goes.
    void WatchPeer()
    {
        // The bytes are dropped. The read is kept pending so that the peer's leaving is noticed
        // even while nothing is being written.
        stream.socket().async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code error, size_t) {
            if (error)
                return self->Shut();
            self->WatchPeer();
        });
    }

    void ArmKeepAlive()
    {
        // Moving the expiry cancels the wait already pending, whose handler then sees an error and
        // does nothing. Only the latest wait can fire, and its Push arms the next one.
        keepAlive.expires_after(StreamKeepAlive);
        keepAlive.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error && !self->closed)
                self->Push(std::make_shared<const std::string>(KeepAliveComment));
        });
    }

    friend class ConnectionReply;

    beast::tcp_stream                                      stream;
    HttpServer::Impl&                                      server;
    beast::flat_buffer                                     buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    HttpRequest                                            request;
    bool                                                   keepAfter = false;
    bool                                                   closed = false;
    bool                                                   answering = false;
    bool                                                   streaming = false;
    bool                                                   writing = false;
    size_t                                                 backlog = 0;
    size_t                                                 drained = 0;
    std::deque<std::shared_ptr<const std::string>>         outbox;
    std::function<void()>                                  closeCallback;
    asio::steady_timer                                     writeTimer;
    asio::steady_timer                                     keepAlive;
    std::array<char, 16384>                                scratch{};
};

// The handler's end of one request. It can be used once, for an answer or for a stream; Push and
// Close then act on the same connection. Its share keeps the connection object valid after the
// socket has closed.
class ConnectionReply : public HttpReply {
public:
    ConnectionReply(std::shared_ptr<HttpConnection> connection, bool keepOpen)
        : connection(std::move(connection)), keepOpen(keepOpen)
    {
    }
    void Send(HttpResponse response) override
    {
        // On a connection that stays open, a second Send would otherwise answer the request that
        // follows.
        if (used)
            return;
        used = true;
        connection->Answer(std::move(response), keepOpen);
    }
    void OpenStream(std::function<void()> onClose) override
    {
        if (used)
            return;
        used = true;
        connection->OpenStream(std::move(onClose));
    }
    void Push(std::shared_ptr<const std::string> message) override { connection->Push(std::move(message)); }
    void Close() override { connection->Shut(); }

private:
    std::shared_ptr<HttpConnection> connection;
    bool                        keepOpen;
    bool                        used = false;
};

// Defined down here because ConnectionReply must be a complete type to be created.
std::shared_ptr<HttpReply> HttpConnection::MakeReply()
{
    return std::make_shared<ConnectionReply>(shared_from_this(), keepAfter);
}

void HttpServer::Impl::Accept()
{
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        // Stop closes the acceptor, which ends the pending accept; returning here ends the chain.
        if (stopping)
            return;
        if (!error) {
            if (connections.size() >= MaxConnections) {
                // Too many at once: this one is let go at once.
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                auto connection = std::make_shared<HttpConnection>(std::move(socket), *this);
                connections.insert(connection);
                connection->Start();
            }
        }
        // Called after a failed accept or a turned-away socket as well, so one bad connection does
        // not end the serving.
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
