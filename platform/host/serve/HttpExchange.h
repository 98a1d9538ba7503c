// What the HTTP server of zarik-host serve and its connections exchange
// with the one who handles the requests: a request, its answer, the reply
// an answer goes through, and the server's bounds.
#ifndef ZARIK_HOST_SERVE_HTTP_EXCHANGE_H
#define ZARIK_HOST_SERVE_HTTP_EXCHANGE_H

#include "serve/HttpText.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

constexpr std::chrono::seconds RequestDeadline{5};
constexpr size_t               BodyLimit = 1 << 20;
// The request line, the header fields and the blank line after them.
constexpr size_t               HeaderLimit = 16 * 1024;
constexpr size_t               MaxConnections = 128;
// The bytes of the answers and stream messages being sent, all connections'
// together; a body shared by several is counted once. An answer that would
// pass it gets 503 (a small one is always sent); a stream whose next
// message would, is closed (its page reconnects and catches up).
constexpr size_t               InFlightLimit = 128u << 20;
// An event stream sends a comment after this long without a message.
constexpr std::chrono::seconds StreamKeepAlive{15};
// An event stream whose reader has not taken this much is closed.
constexpr size_t               StreamBacklogLimit = 256u << 20;

struct HttpRequest {
    std::string                        method;
    Target                             target;
    std::map<std::string, std::string> headers;  // lower-case names; the first of a name given twice
    std::string                        body;

    const std::string* Header(const std::string& lowerName) const
    {
        auto found = headers.find(lowerName);
        return found == headers.end() ? nullptr : &found->second;
    }
    const std::string* Query(const std::string& name) const
    {
        auto found = target.query.find(name);
        return found == target.query.end() ? nullptr : &found->second;
    }
};

// Bytes many answers share (a snapshot's, for every reader of that
// version): the body is text's [offset, offset + length).
struct SharedBody {
    std::shared_ptr<const std::string> text;
    size_t                             offset = 0;
    size_t                             length = 0;
};

struct HttpResponse {
    int                                              status = 200;
    std::string                                      type = "application/json";
    std::string                                      body;    // unless shared
    std::optional<SharedBody>                        shared;  // the body, when shared
    std::vector<std::pair<std::string, std::string>> headers;  // beside the server's own
};

// The answer to one request. Used on the I/O thread only (HttpServer::Post
// gets there from another thread).
class HttpReply {
public:
    virtual ~HttpReply() = default;
    // Answers once; a second answer, or one after the peer went, is dropped.
    virtual void Send(HttpResponse response) = 0;
    // Answers with an event stream (text/event-stream, no end): the header
    // now, Push's messages as they come, a keep-alive comment after
    // StreamKeepAlive of silence. onClose is called once, when the peer goes
    // or Close is called.
    virtual void OpenStream(std::function<void()> onClose) = 0;
    virtual void Push(std::shared_ptr<const std::string> message) = 0;
    virtual void Close() = 0;
};
using HttpReplyPtr = std::shared_ptr<HttpReply>;

class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // Looks at a request before its body is read (the body is empty here):
    // an answer refuses it, and its body is never read.
    virtual std::optional<HttpResponse> Screen(const HttpRequest& head) = 0;
    virtual void Handle(HttpRequest request, HttpReplyPtr reply) = 0;
};

}  // namespace host

#endif
