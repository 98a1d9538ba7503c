#include "serve/HttpConnection.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>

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

HttpResponse TextAnswer(int status, std::string text)
{
    HttpResponse response;
    response.status = status;
    response.type = "text/plain; charset=utf-8";
    response.body = std::move(text) + "\n";
    return response;
}

}  // namespace

class Connection final : public HttpConnection, public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, ConnectionHost& server, uint64_t serial)
        : stream(std::move(socket)), server(server), serial(serial), writeTimer(stream.get_executor()),
          keepAlive(stream.get_executor())
    {
    }

    void Begin() { ReadRequest(); }
    // A connection whose first bytes have come but are not read yet is
    // reading already: it is not one that has sent nothing.
    Phase Now() const override
    {
        beast::error_code ignored;
        if (phase == Phase::Waiting && stream.socket().available(ignored) > 0)
            return Phase::Reading;
        return phase;
    }
    uint64_t Serial() const override { return serial; }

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
        if (!server.BytesInFlight().Hold(text.get(), text->size())) {
            HttpResponse busy = TextAnswer(503, "refused: the server has too much to send now; try again");
            busy.headers.emplace_back("Retry-After", "1");
            text = std::make_shared<const std::string>(std::move(busy.body));
            offset = 0;
            length = text->size();
            response.status = busy.status;
            response.type = busy.type;
            response.headers = std::move(busy.headers);
            keepOpen = false;
            server.BytesInFlight().Hold(text.get(), text->size());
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
                              self->server.BytesInFlight().Release(text.get());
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

    void Shut() override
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
                server.BytesInFlight().Release(message.text.get());
        outbox.clear();
        server.Closed(shared_from_this());
        if (closeCallback) {
            std::function<void()> callback = std::move(closeCallback);
            closeCallback = nullptr;
            callback();
        }
    }

    // Reset (Wine keeps an unread answer's bytes until the peer goes,
    // otherwise).
    void Abort() override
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
        if (std::optional<HttpResponse> refusal = server.Handler().Screen(request))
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
        server.Handler().Handle(std::move(request), MakeReply());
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
        if (!server.BytesInFlight().Hold(message.get(), message->size()))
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
                              self->server.BytesInFlight().Release(message.get());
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
    ConnectionHost&                                        server;
    const uint64_t                                         serial;
    Phase                                                  phase = Phase::Waiting;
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
    ConnectionReply(std::shared_ptr<Connection> connection, bool keepOpen)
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
    std::shared_ptr<Connection> connection;
    bool                        keepOpen;
    bool                        used = false;
};

std::shared_ptr<HttpReply> Connection::MakeReply()
{
    return std::make_shared<ConnectionReply>(shared_from_this(), keepAfter);
}

std::shared_ptr<HttpConnection> HttpConnection::Start(tcp::socket socket, ConnectionHost& host, uint64_t serial)
{
    auto connection = std::make_shared<Connection>(std::move(socket), host, serial);
    connection->Begin();
    return connection;
}

}  // namespace host
