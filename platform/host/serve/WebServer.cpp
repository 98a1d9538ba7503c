#include "serve/WebServer.h"

#include "Text.h"
#include "serve/Assets.h"

#include <httplib.h>

#include <iostream>
#include <thread>

namespace host {

namespace {

// How long a request for the state waits for a new one.
constexpr std::chrono::milliseconds LongPoll{15000};
// How long "Save as scenario" waits for the module's thread, which may be
// busy with a long command.
constexpr std::chrono::seconds SaveWait{60};

// Equal texts, in a time that does not tell how much of them agrees (the
// length is no secret: every token has 32 digits).
bool SameSecret(const std::string& given, const std::string& secret)
{
    if (given.size() != secret.size() || secret.empty())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= (unsigned char)(given[i] ^ secret[i]);
    return difference == 0;
}

void SendJson(httplib::Response& response, int status, const Json& body)
{
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void SendError(httplib::Response& response, int status, const std::string& error)
{
    SendJson(response, status, {{"error", error}});
}

// A parameter that is a count: digits only, else none.
std::optional<uint64_t> CountParameter(const httplib::Request& request, const char* name)
{
    if (!request.has_param(name))
        return std::nullopt;
    const std::string text = request.get_param_value(name);
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// The part of text from byte from on, as the page asked for it.
Json Tail(const std::string& text, std::optional<uint64_t> from)
{
    const size_t start = from && *from <= text.size() ? (size_t)*from : 0;
    return {{"from", start}, {"text", text.substr(start)}, {"size", text.size()}};
}

}  // namespace

std::string RequestRefusal(const std::string& host, const std::string* origin, const std::string* token, int port,
                           const std::string& sessionToken)
{
    const std::string portText = std::to_string(port);
    if (host != std::string(LoopbackAddress) + ":" + portText && host != "localhost:" + portText)
        return "foreign Host " + QuotedExcerpt(host);
    if (origin != nullptr && *origin != "http://" + std::string(LoopbackAddress) + ":" + portText &&
        *origin != "http://localhost:" + portText)
        return "foreign Origin " + QuotedExcerpt(*origin);
    if (token == nullptr || token->empty())
        return "no session token";
    if (!SameSecret(*token, sessionToken))
        return "wrong session token";
    return std::string();
}

struct WebServer::Impl {
    LiveUser&       user;
    std::string     token;
    std::string     saveName;
    httplib::Server server;
    int             port = 0;

    Impl(LiveUser& user, std::string token, std::string saveName)
        : user(user), token(std::move(token)), saveName(std::move(saveName))
    {
        // Enough threads for a browser's connections and its long poll.
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server.set_payload_max_length(1 << 20);
        // Idle connections are let go soon, so that the end of the session
        // does not wait for them.
        server.set_keep_alive_timeout(1);
        server.set_default_headers({{"Cache-Control", "no-store"},
                                    {"X-Content-Type-Options", "nosniff"},
                                    {"X-Frame-Options", "DENY"},
                                    {"Referrer-Policy", "no-referrer"}});
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            return Check(request, response);
        });
        server.Get("/", [this](const httplib::Request&, httplib::Response& response) { Page(response); });
        for (const char* script : {"app.js", "dialogs.js"})
            server.Get(std::string("/") + script, [script](const httplib::Request&, httplib::Response& response) {
                Asset(response, script, "text/javascript; charset=utf-8");
            });
        server.Get("/app.css", [](const httplib::Request&, httplib::Response& response) {
            Asset(response, "app.css", "text/css; charset=utf-8");
        });
        server.Get("/api/state", [this](const httplib::Request& request, httplib::Response& response) {
            State(request, response);
        });
        server.Post("/api/step", [this](const httplib::Request& request, httplib::Response& response) {
            StepAction(request, response);
        });
        server.Post("/api/alert", [this](const httplib::Request& request, httplib::Response& response) {
            AlertAction(request, response);
        });
        server.Post("/api/save", [this](const httplib::Request&, httplib::Response& response) { Save(response); });
        server.Post("/api/quit", [this](const httplib::Request&, httplib::Response& response) { Quit(response); });
    }

    httplib::Server::HandlerResponse Check(const httplib::Request& request, httplib::Response& response)
    {
        const std::string origin = request.get_header_value("Origin");
        std::string given;
        if (request.has_header("X-Zarik-Token"))
            given = request.get_header_value("X-Zarik-Token");
        else if (request.has_param("token"))
            given = request.get_param_value("token");
        const bool hasToken = request.has_header("X-Zarik-Token") || request.has_param("token");
        const std::string refusal = RequestRefusal(request.get_header_value("Host"),
                                                   request.has_header("Origin") ? &origin : nullptr,
                                                   hasToken ? &given : nullptr, port, token);
        if (refusal.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        response.set_content("refused: " + refusal + "\n", "text/plain");
        std::cerr << "serve: refused " << request.method << " " << request.path << ": " << refusal << "\n";
        return httplib::Server::HandlerResponse::Handled;
    }

    void Page(httplib::Response& response)
    {
        std::string page(EmbeddedFile("index.html"));
        for (size_t at = page.find("{{TOKEN}}"); at != std::string::npos; at = page.find("{{TOKEN}}", at))
            page.replace(at, 9, token);
        response.set_header("Content-Security-Policy",
                            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                            "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
        response.set_content(page, "text/html; charset=utf-8");
    }

    static void Asset(httplib::Response& response, const char* name, const char* type)
    {
        const std::string_view bytes = EmbeddedFile(name);
        response.set_content(std::string(bytes), type);
    }

    void State(const httplib::Request& request, httplib::Response& response)
    {
        const PublishedState published = user.WaitForState(CountParameter(request, "after"), LongPoll);
        Json state = published.state;
        state["version"] = published.version;
        state["ended"] = published.ended;
        state["trace"] = Tail(published.trace, CountParameter(request, "trace"));
        state["log"] = Tail(published.log, CountParameter(request, "log"));
        SendJson(response, 200, state);
    }

    void StepAction(const httplib::Request& request, httplib::Response& response)
    {
        Json step;
        try {
            step = Json::parse(request.body);
        } catch (const Json::parse_error& error) {
            return SendError(response, 400, std::string("the step is not JSON: ") + error.what());
        }
        try {
            user.CheckStep(step);
        } catch (const ScenarioError& error) {
            return SendError(response, 400, error.where + ": " + error.what());
        }
        PageAction action;
        action.kind = PageAction::Kind::Step;
        action.step = std::move(step);
        std::string why;
        uint64_t number = 0;
        if (!user.Queue(std::move(action), &why, &number))
            return SendError(response, 409, why);
        SendJson(response, 202, {{"queued", number}});
    }

    void AlertAction(const httplib::Request& request, httplib::Response& response)
    {
        Int32 button = 1;
        try {
            const Json body = Json::parse(request.body);
            if (!body.is_object() || !body.contains("button") || !body["button"].is_number_integer() ||
                body["button"].get<int64_t>() < 1 || body["button"].get<int64_t>() > 3)
                return SendError(response, 400, "the body is {\"button\": 1, 2 or 3}");
            button = (Int32)body["button"].get<int64_t>();
        } catch (const Json::parse_error& error) {
            return SendError(response, 400, std::string("the body is not JSON: ") + error.what());
        }
        PageAction action;
        action.kind = PageAction::Kind::AlertButton;
        action.button = button;
        std::string why;
        uint64_t number = 0;
        if (!user.Queue(std::move(action), &why, &number))
            return SendError(response, 409, why);
        SendJson(response, 202, {{"queued", number}});
    }

    void Save(httplib::Response& response)
    {
        PageAction action;
        action.kind = PageAction::Kind::Save;
        action.save = std::make_shared<std::promise<SaveAnswer>>();
        std::future<SaveAnswer> answer = action.save->get_future();
        std::string why;
        if (!user.Queue(std::move(action), &why))
            return SendError(response, 409, why);
        if (answer.wait_for(SaveWait) != std::future_status::ready)
            return SendError(response, 503, "the module is busy; try again when its command is done");
        const SaveAnswer saved = answer.get();
        if (!saved.saved)
            return SendError(response, 409, saved.text);
        response.set_header("Content-Disposition", "attachment; filename=\"" + saveName + "\"");
        response.set_content(saved.text, "application/json");
    }

    void Quit(httplib::Response& response)
    {
        PageAction action;
        action.kind = PageAction::Kind::Quit;
        std::string why;
        if (!user.Queue(std::move(action), &why))
            return SendError(response, 409, why);
        SendJson(response, 202, {{"ending", true}});
    }
};

WebServer::WebServer(LiveUser& user, std::string token, std::string saveName)
    : impl(std::make_unique<Impl>(user, std::move(token), std::move(saveName)))
{
}

WebServer::~WebServer() = default;

bool WebServer::Bind(int port, std::string* why)
{
    if (port == 0) {
        impl->port = impl->server.bind_to_any_port(LoopbackAddress);
        if (impl->port <= 0) {
            *why = "no free port on " + std::string(LoopbackAddress) + " could be bound";
            return false;
        }
        return true;
    }
    if (!impl->server.bind_to_port(LoopbackAddress, port)) {
        *why = "port " + std::to_string(port) + " of " + LoopbackAddress + " cannot be bound (in use?)";
        return false;
    }
    impl->port = port;
    return true;
}

int WebServer::Port() const
{
    return impl->port;
}

std::string WebServer::Address() const
{
    return "http://" + std::string(LoopbackAddress) + ":" + std::to_string(impl->port) + "/?token=" + impl->token;
}

void WebServer::Serve()
{
    impl->server.listen_after_bind();
}

void WebServer::Stop()
{
    impl->server.stop();
}

}  // namespace host
