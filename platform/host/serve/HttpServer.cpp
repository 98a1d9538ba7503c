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
constexpr size_t               DrainLimit = 4u << 20;
// A write to an event stream's reader must be done within this.
constexpr std::chrono::seconds StreamWriteDeadline{30};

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

// The bytes being sent, by the text that holds them: one count for a text
// however many connections send it.
class InFlight {
public:
    // Whether text may be sent now (counted until Release); a text already
    // being sent, or a small one, always may.
    bool Hold(const std::string* text, size_t size)
    {
        auto found = held.find(text);
        if (found != held.end()) {
            ++found->second.senders;
            return true;
        }
        if (size > AlwaysSent && total + size > InFlightLimit)
            return false;
        held.emplace(text, Entry{size, 1});
        total += size;
        return true;
    }
    void Release(const std::string* text)
    {
        auto found = held.find(text);
        if (found == held.end())
            return;
        if (--found->second.senders == 0) {
            total -= found->second.size;
            held.erase(found);
        }
    }

private:
    // Refusals and small answers never wait for room.
    static constexpr size_t AlwaysSent = 64 * 1024;
    struct Entry {
        size_t size = 0;
        int    senders = 0;
    };
    std::map<const std::string*, Entry> held;
    size_t                              total = 0;
};

struct HttpServer::Impl {
    HttpHandler&                     handler;
    asio::io_context                 io{1};
    tcp::acceptor                    acceptor{io};
    int                              port = 0;
    std::set<std::shared_ptr<class HttpConnection>> connections;
    uint64_t                         accepted = 0;  // connections so far, each's serial
    InFlight                         inFlight;
    bool                             stopping = false;

    explicit Impl(HttpHandler& handler) : handler(handler) {}
    void Accept();
    // Lets go of the connection that has waited longest without sending a
    // byte of a request (else the oldest that only drains a refused one),
    // for a new one; false when there is none.
    bool MakeRoom();
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // Where a connection is: what MakeRoom may take.
    enum class Phase { Waiting, Reading, Handling, Answering, Streaming, Draining, Closed };

    HttpConnection(tcp::socket socket, HttpServer::Impl& server, uint64_t serial)
        : stream(std::move(socket)), server(server), serial(serial), writeTimer(server.io), keepAlive(server.io)
    {
    }

    void Start() { ReadRequest(); }

    Phase    phase = Phase::Waiting;
    uint64_t serial;

    // ---- answers (the reply's) ----------------------------------------------------

    void Answer(HttpResponse response, bool keepOpen)
    {
        if (closed || phase == Phase::Answering || phase == Phase::Streaming)
            return;
        std::shared_ptr<const std::string> text;
        size_t offset = 0;
        size_t length = 0;
        if (response.shared) {
            text = std::move(response.shared->text);
            offset = std::min(response.shared->offset, text->size());
            length = std::min(response.shared->length, text->size() - offset);
        } else {
            text = std::make_shared<const std::string>(std::move(response.body));
            length = text->size();
        }
        if (!server.inFlight.Hold(text.get(), text->size())) {
            HttpResponse busy = TextAnswer(503, "refused: the server has too much to send now; try again");
            busy.headers.emplace_back("Retry-After", "1");
            text = std::make_shared<const std::string>(std::move(busy.body));
            offset = 0;
            length = text->size();
            response.status = busy.status;
            response.type = busy.type;
            response.headers = std::move(busy.headers);
            keepOpen = false;
            server.inFlight.Hold(text.get(), text->size());
        }
        auto head = std::make_shared<const std::string>(Head(response, length, keepOpen));
        // No body goes to a HEAD request; its length is said all the same.
        if (headRequest)
            length = 0;
        phase = Phase::Answering;
        // The whole answer taken within the deadline, else the connection
        // is reset (Abort), which frees what it holds on both targets.
        stream.expires_never();
        ArmWriteTimer(RequestDeadline);
        const std::array<asio::const_buffer, 2> buffers = {asio::buffer(*head),
                                                           asio::buffer(text->data() + offset, length)};
        asio::async_write(stream.socket(), buffers,
                          [self = shared_from_this(), head, text, keepOpen](beast::error_code error, size_t) {
                              self->server.inFlight.Release(text.get());
                              self->writeTimer.cancel();
                              if (self->closed)
                                  return;
                              if (error)
                                  return self->Shut();
                              if (keepOpen)
                                  return self->ReadRequest();
                              self->Drain();
                          });
    }

    void OpenStream(std::function<void()> onClose)
    {
        if (closed || phase == Phase::Answering || phase == Phase::Streaming)
            return;
        phase = Phase::Streaming;
        closeCallback = std::move(onClose);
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
        if (closed || phase != Phase::Streaming)
            return;
        Queue(std::move(message));
        ArmKeepAlive();
    }

    void Shut()
    {
        if (closed)
            return;
        closed = true;
        phase = Phase::Closed;
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
        writeTimer.cancel();
        keepAlive.cancel();
        for (const auto& message : outbox)
            if (message.held)
                server.inFlight.Release(message.text.get());
        outbox.clear();
        server.connections.erase(shared_from_this());
        if (closeCallback) {
            std::function<void()> callback = std::move(closeCallback);
            closeCallback = nullptr;
            callback();
        }
    }

    // Reset, not closed in order: what the peer has not taken is dropped at
    // once, and every write in flight ends, with its memory, on both targets
    // (Wine keeps an unread answer's bytes until the peer goes, otherwise).
    void Abort()
    {
        if (closed)
            return;
        beast::error_code ignored;
        stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        stream.socket().cancel(ignored);
        Shut();
    }

private:
    // ---- reading a request --------------------------------------------------------

    void ReadRequest()
    {
        if (closed)
            return;
        parser.emplace();
        // The head's length is checked in ReadHead, over all of it.
        parser->header_limit(HeaderLimit + 1);
        parser->body_limit(BodyLimit);
        request = HttpRequest();
        headRequest = false;
        phase = buffer.size() == 0 ? Phase::Waiting : Phase::Reading;
        // The whole request, headers and body, within the deadline.
        stream.expires_after(RequestDeadline);
        ReadHead();
    }

    // Reads until the head's blank line is in the buffer, at most
    // HeaderLimit bytes of it, then lets the parser take it.
    void ReadHead()
    {
        const std::string_view held((const char*)buffer.data().data(), buffer.size());
        const size_t end = held.substr(0, std::min(held.size(), HeaderLimit)).find("\r\n\r\n");
        if (end != std::string_view::npos)
            return http::async_read_header(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) {
                self->OnHeader(error);
            });
        if (held.size() >= HeaderLimit)
            return Refuse(TextAnswer(431, "refused: the request's head is larger than " + std::to_string(HeaderLimit) +
                                              " bytes"));
        stream.async_read_some(buffer.prepare(HeaderLimit - held.size()),
                               [self = shared_from_this()](beast::error_code error, size_t size) {
                                   self->buffer.commit(size);
                                   if (error && size == 0)
                                       return self->Failed(error);
                                   if (size > 0 && self->phase == Phase::Waiting)
                                       self->phase = Phase::Reading;
                                   self->ReadHead();
                               });
    }

    void OnHeader(beast::error_code error)
    {
        if (error)
            return Failed(error);
        const auto& message = parser->get();
        request.method = std::string(message.method_string());
        headRequest = message.method() == http::verb::head;
        request.target = ParseTarget(std::string(message.target()));
        std::map<std::string, int> counts;
        for (const auto& field : message) {
            const std::string name = Lower(std::string(field.name_string()));
            ++counts[name];
            request.headers.emplace(name, std::string(field.value()));
        }
        // What the server decides by is given once: a second Host, token or
        // tab would let one part of a request speak for another.
        for (const char* name : {"host", "origin", "x-zarik-token", "x-zarik-tab", "last-event-id", "content-type",
                                 "content-encoding", "expect"})
            if (counts[name] > 1)
                return Refuse(TextAnswer(400, std::string("refused: the header ") + name + " is given " +
                                                  std::to_string(counts[name]) + " times"));
        if (counts["host"] == 0)
            return Refuse(TextAnswer(400, "refused: the request names no Host"));
        if (const std::string* encoding = request.Header("content-encoding"))
            if (Lower(Trimmed(*encoding)) != "identity" && !Trimmed(*encoding).empty())
                return Refuse(TextAnswer(415, "refused: the body's Content-Encoding must be identity, not " +
                                                  QuotedEncoding(*encoding)));
        if (const std::string* transfer = request.Header("transfer-encoding"))
            if (Lower(Trimmed(*transfer)) != "chunked")
                return Refuse(TextAnswer(415, "refused: the only Transfer-Encoding taken is chunked, not " +
                                                  QuotedEncoding(*transfer)));
        if (std::optional<HttpResponse> refusal = server.handler.Screen(request))
            return Refuse(std::move(*refusal));
        // A client that waits to be asked for its body (curl does) is asked.
        const std::string* expect = request.Header("expect");
        if (expect != nullptr && Lower(Trimmed(*expect)) == "100-continue" && !parser->is_done()) {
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
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) {
            self->OnBody(error);
        });
    }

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
        const bool keepOpen = parser->get().keep_alive();
        parser.reset();
        keepAfter = keepOpen;
        phase = Phase::Handling;
        // The handler answers when it can; the deadline waits for it no
        // more (Save waits for the module's thread).
        stream.expires_never();
        server.handler.Handle(std::move(request), MakeReply());
    }

    void Failed(beast::error_code error)
    {
        if (error == http::error::body_limit)
            return Refuse(TextAnswer(413, "refused: the body is larger than " + std::to_string(BodyLimit) + " bytes"));
        if (error == http::error::header_limit)
            return Refuse(TextAnswer(431, "refused: the request's head is larger than " + std::to_string(HeaderLimit) +
                                              " bytes"));
        // Past the deadline: reset, nothing more is read or sent.
        if (error == beast::error::timeout)
            return Abort();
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
        phase = Phase::Draining;
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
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

    // The head of an answer: its status line and headers, each value kept
    // to one line.
    static std::string Head(const HttpResponse& response, size_t length, bool keepOpen)
    {
        const auto line = [](std::string text) {
            for (char& c : text)
                if ((unsigned char)c < 0x20 && c != '\t')
                    c = ' ';
            return text;
        };
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                           std::string(http::obsolete_reason((http::status)response.status)) + "\r\n";
        for (const auto& header : OwnHeaders())
            head += header.first + ": " + header.second + "\r\n";
        for (const auto& header : response.headers)
            head += line(header.first) + ": " + line(header.second) + "\r\n";
        head += "Content-Type: " + line(response.type) + "\r\nContent-Length: " + std::to_string(length) + "\r\n";
        if (!keepOpen)
            head += "Connection: close\r\n";
        return head + "\r\n";
    }

    std::shared_ptr<HttpReply> MakeReply();

    // ---- the event stream's writes ------------------------------------------------------

    struct Outgoing {
        std::shared_ptr<const std::string> text;
        bool                               held = false;  // counted in flight
    };

    void Queue(std::shared_ptr<const std::string> message)
    {
        backlog += message->size();
        if (backlog > StreamBacklogLimit)
            return Shut();
        // A reader so far behind that the bytes in flight would pass their
        // bound is let go: its page reconnects and catches up.
        if (!server.inFlight.Hold(message.get(), message->size()))
            return Shut();
        outbox.push_back({std::move(message), true});
        WriteNext();
    }

    void WriteNext()
    {
        if (writing || outbox.empty() || closed)
            return;
        writing = true;
        ArmWriteTimer(StreamWriteDeadline);
        std::shared_ptr<const std::string> message = outbox.front().text;
        asio::async_write(stream.socket(), asio::buffer(*message),
                          [self = shared_from_this(), message](beast::error_code error, size_t) {
                              self->writing = false;
                              self->writeTimer.cancel();
                              if (self->closed)
                                  return;
                              if (error)
                                  return self->Shut();
                              self->backlog -= message->size();
                              self->server.inFlight.Release(message.get());
                              self->outbox.pop_front();
                              self->WriteNext();
                          });
    }

    void ArmWriteTimer(std::chrono::seconds deadline)
    {
        writeTimer.expires_after(deadline);
        writeTimer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error)
                self->Abort();
        });
    }

    // A stream's peer sends nothing more; a read ends when it goes.
    void WatchPeer()
    {
        stream.socket().async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code error, size_t) {
            if (error)
                return self->Shut();
            self->WatchPeer();
        });
    }

    void ArmKeepAlive()
    {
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
    bool                                                   headRequest = false;
    bool                                                   closed = false;
    bool                                                   writing = false;
    size_t                                                 backlog = 0;
    size_t                                                 drained = 0;
    std::deque<Outgoing>                                   outbox;
    std::function<void()>                                  closeCallback;
    asio::steady_timer                                     writeTimer;
    asio::steady_timer                                     keepAlive;
    std::array<char, 16384>                                scratch{};
};

class ConnectionReply : public HttpReply {
public:
    ConnectionReply(std::shared_ptr<HttpConnection> connection, bool keepOpen)
        : connection(std::move(connection)), keepOpen(keepOpen)
    {
    }
    void Send(HttpResponse response) override
    {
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

std::shared_ptr<HttpReply> HttpConnection::MakeReply()
{
    return std::make_shared<ConnectionReply>(shared_from_this(), keepAfter);
}

bool HttpServer::Impl::MakeRoom()
{
    std::shared_ptr<HttpConnection> victim;
    for (HttpConnection::Phase phase : {HttpConnection::Phase::Waiting, HttpConnection::Phase::Draining}) {
        for (const auto& connection : connections)
            if (connection->phase == phase && (!victim || connection->serial < victim->serial))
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
                auto connection = std::make_shared<HttpConnection>(std::move(socket), *this, ++accepted);
                connections.insert(connection);
                connection->Start();
            }
        }
        Accept();
    });
}

HttpServer::HttpServer(HttpHandler& handler) : impl(std::make_unique<Impl>(handler)) {}

HttpServer::~HttpServer() = default;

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
    impl->port = impl->acceptor.local_endpoint().port();
    return true;
}

int HttpServer::Port() const
{
    return impl->port;
}

void HttpServer::Run()
{
    impl->Accept();
    impl->io.run();
}

void HttpServer::Stop()
{
    asio::post(impl->io, [this] {
        impl->stopping = true;
        beast::error_code ignored;
        impl->acceptor.close(ignored);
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

std::function<void()> HttpServer::After(std::chrono::milliseconds delay, std::function<void()> work)
{
    auto timer = std::make_shared<asio::steady_timer>(impl->io, delay);
    timer->async_wait([timer, work = std::move(work)](beast::error_code error) {
        if (!error)
            work();
    });
    std::weak_ptr<asio::steady_timer> weak = timer;
    return [weak] {
        if (auto timer = weak.lock())
            timer->cancel();
    };
}

}  // namespace host
