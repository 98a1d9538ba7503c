/*
 * Connects the browser page to the live session. Requests are screened, routed and then either
 * answered from the session's feed, its call record and the embedded files, or turned into a
 * PageAction that is queued for the module's thread. Changes travel the other way: the feed's
 * callback posts a flush to the I/O thread, which pushes to each open stream what it has not had
 * yet. At most one tab holds the driver's seat, and actions that name another tab are refused
 * until that tab takes over or the seat falls free.
 */
#include "serve/WebServer.h"

#include "serve/Assets.h"
#include "serve/HttpServer.h"
#include "serve/WebRoutes.h"

#include <atomic>
#include <iostream>
#include <map>

namespace host {

namespace {

// How long "Save as scenario" waits for the module's thread, which may be
// busy with a long command.
constexpr std::chrono::seconds SaveWait{60};
// How long the driving tab's seat is kept for it after its last stream
// closed (a reload, a moment off the network).
constexpr std::chrono::seconds DriverGrace{5};
// Scripts and styles load only from the page's own origin, so inline ones do not run and must live
// in embedded files. A new kind of resource needs its own directive here, as default-src allows
// nothing.
const char* const PagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
const char* const WatchingError = "another tab drives this session; take over to act";

}  // namespace

// The stream and seat members have no lock because they are used only in request handlers, timers
// and posted work. Code on another thread must go through http.Post to reach them.
struct WebServer::Impl : HttpHandler {
    // First, so that it goes last: its I/O outlives every timer and stream.
    HttpServer  http{*this};
    LiveUser&   user;
    std::string token;
    std::string saveName;

    // seen is the feed version this stream has been brought up to, or the one its client says it
    // has; none when the client named none.
    struct Stream {
        HttpReplyPtr               reply;
        std::optional<std::string> tab;
        std::optional<uint64_t>    seen;
    };
    // The I/O thread's own.
    std::map<uint64_t, Stream>  streams;
    // Numbers are not used again, so a late close callback finds nothing instead of a newer
    // stream.
    uint64_t                    streamCount = 0;
    // How many streams each tab has open. An entry is erased when it reaches zero, so a missing
    // entry means that the tab has none.
    std::map<std::string, int>  tabStreams;
    // Cancels the timer that would free the driver's seat; empty when no such timer was set or it
    // has been dealt with.
    std::function<void()>       cancelRelease;
    // True from the first change until the flush for it begins, so a burst of changes posts one
    // flush. Atomic because the feed's callback and the I/O thread both write it.
    std::atomic<bool>           flushDue{false};

    Impl(LiveUser& user, std::string token, std::string saveName)
        : user(user), token(std::move(token)), saveName(std::move(saveName))
    {
        user.Feed().OnChange([this] {
            if (!flushDue.exchange(true))
                http.Post([this] { Flush(); });
        });
    }

    // The callback holds this, so it is taken off the feed before the members it uses are
    // destroyed.
    ~Impl() override { user.Feed().OnChange(nullptr); }

    // ---- before the body ---------------------------------------------------------------

    std::optional<HttpResponse> Screen(const HttpRequest& head) override
    {
        const std::string* host = head.Header("host");
        // The header wins over the query. The query form is needed because a browser opening an
        // address, or its EventSource, cannot add a header of its own.
        const std::string* given = head.Header("x-zarik-token");
        if (given == nullptr)
            given = head.Query("token");
        const std::string refusal =
            RequestRefusal(host ? *host : std::string(), head.Header("origin"), given, http.Port(), token);
        if (refusal.empty())
            return std::nullopt;
        // Logs the path without its query, which may carry the token.
        std::cerr << "serve: refused " << head.method << " " << head.target.path << ": " << refusal << "\n";
        HttpResponse response;
        response.status = 403;
        response.type = "text/plain; charset=utf-8";
        response.body = "refused: " + refusal + "\n";
        return response;
    }

    // ---- routes ---------------------------------------------------------------------------------

    void Handle(HttpRequest request, HttpReplyPtr reply) override
    {
        // An exception from a route becomes a 500 answer here instead of leaving the handler.
        try {
            Route(request, reply);
        } catch (const std::exception& error) {
            reply->Send(ErrorAnswer(500, std::string("the server failed: ") + error.what()));
        }
    }

    void Route(HttpRequest& request, const HttpReplyPtr& reply)
    {
        const std::string& path = request.target.path;
        const bool get = request.method == "GET";
        const bool post = request.method == "POST";
        // Comes before the routes, so a known path asked with the wrong method gets 405 and does
        // not fall through to the 404 at the end.
        if (std::optional<HttpResponse> wrong = WrongMethod(request))
            return reply->Send(std::move(*wrong));
        if (get && path == "/")
            return reply->Send(Page());
        if (get && path == "/api/state") {
            // One snapshot of each version, whoever reads it.
            const SnapshotText snapshot = user.Feed().Snapshot();
            HttpResponse response;
            // The body is the data part of the snapshot's stream message, picked out by offset and
            // length, so no separate text of the state has to be made.
            response.shared = SharedBody{snapshot.message, snapshot.dataOffset, snapshot.dataLength};
            return reply->Send(std::move(response));
        }
        if (get && path == "/api/calls") {
            CallQuery query;
            std::string why;
            if (!ReadCallQuery(request.target.query, &query, &why))
                return reply->Send(ErrorAnswer(400, why));
            return reply->Send(JsonAnswer(200, user.Calls().Answer(query)));
        }
        if (get && path == "/api/events")
            return OpenEvents(request, reply);
        if (post && path == "/api/step")
            return StepAction(request, reply);
        if (post && path == "/api/alert")
            return AlertAction(request, reply);
        if (post && path == "/api/save")
            return Save(request, reply);
        if (post && path == "/api/quit")
            return Quit(request, reply);
        if (post && path == "/api/drive")
            return Drive(request, reply);
        if (get && path.size() > 1 && path.find('/', 1) == std::string::npos) {
            const std::string name = path.substr(1);
            const char* type = AssetType(name);
            const std::string_view bytes = EmbeddedFile(name);
            // A file without a known type, such as index.html, gets 404 under its own name; the
            // page is served at "/" only, where its token is filled in.
            if (type != nullptr && !bytes.empty()) {
                HttpResponse response;
                response.type = type;
                response.body = std::string(bytes);
                return reply->Send(std::move(response));
            }
        }
        reply->Send(ErrorAnswer(404, "no such page: " + path));
    }

    HttpResponse Page()
    {
        std::string page(EmbeddedFile("index.html"));
        // 9 is the length of the placeholder. The search resumes at the start of the inserted
        // token, so the token must not contain the placeholder, or the loop would not end.
        for (size_t at = page.find("{{TOKEN}}"); at != std::string::npos; at = page.find("{{TOKEN}}", at))
            page.replace(at, 9, token);
        HttpResponse response;
        response.type = "text/html; charset=utf-8";
        response.body = std::move(page);
        response.headers.emplace_back("Content-Security-Policy", PagePolicy);
        return response;
    }

    // ---- the tabs ---------------------------------------------------------------------------------

    // The tab a request comes from, when it names one; false (answered)
    // when the name is no tab id.
    bool TabOf(const HttpRequest& request, const HttpReplyPtr& reply, std::optional<std::string>* tab,
               const Json* body = nullptr)
    {
        // The header wins over the body's "tab", which is looked at only when the caller passes a
        // body. Without either, tab stays empty and the result is still true; callers that need a
        // tab must check for it.
        const std::string* header = request.Header("x-zarik-tab");
        if (header != nullptr)
            *tab = *header;
        else if (body != nullptr && body->is_object() && body->contains("tab") && (*body)["tab"].is_string())
            *tab = (*body)["tab"].get<std::string>();
        if (*tab && !GoodTabId(**tab)) {
            reply->Send(ErrorAnswer(400, "a tab id is 1 to 64 letters, digits, '-' or '_'"));
            return false;
        }
        return true;
    }

    // Whether the tab may act; a tab acting while no tab drives takes the
    // seat. A request that names no tab (a tool holding the token) may.
    bool MayAct(const std::optional<std::string>& tab, const HttpReplyPtr& reply)
    {
        if (!tab)
            return true;
        const std::optional<std::string> driver = user.Feed().Driver();
        if (driver && *driver != *tab) {
            reply->Send(ErrorAnswer(409, WatchingError));
            return false;
        }
        if (!driver)
            TakeSeat(*tab);
        return true;
    }

    void TakeSeat(const std::string& tab)
    {
        // A pending release was set for whoever held the seat before, perhaps this same tab before
        // a reload. Left running, it could free the seat of a tab that has just come back.
        if (cancelRelease) {
            cancelRelease();
            cancelRelease = nullptr;
        }
        user.Feed().SetDriver(tab);
    }

    // Takes the seat even while another tab drives, unlike MayAct, which refuses then. This is how
    // a watching tab takes over.
    void Drive(const HttpRequest& request, const HttpReplyPtr& reply)
    {
        std::optional<std::string> tab;
        if (!TabOf(request, reply, &tab))
            return;
        if (!tab)
            return reply->Send(ErrorAnswer(400, "POST /api/drive names the tab in the header X-Zarik-Tab"));
        if (user.Feed().Ended())
            return reply->Send(ErrorAnswer(409, "the session has ended"));
        TakeSeat(*tab);
        reply->Send(JsonAnswer(200, {{"driver", *tab}}));
    }

    // ---- the event streams ------------------------------------------------------------------------

    void OpenEvents(const HttpRequest& request, const HttpReplyPtr& reply)
    {
        std::optional<std::string> tab;
        if (const std::string* named = request.Query("tab")) {
            if (!GoodTabId(*named))
                return reply->Send(ErrorAnswer(400, "a tab id is 1 to 64 letters, digits, '-' or '_'"));
            tab = *named;
        }
        std::optional<uint64_t> seen;
        // A browser's EventSource sends this header when it reconnects, with the last id it
        // received. It is newer than the "after" in the address, which stays as it was first
        // given, so the header comes first.
        if (const std::string* last = request.Header("last-event-id"))
            seen = CountText(*last);
        else if (const std::string* after = request.Query("after"))
            seen = CountText(*after);
        const uint64_t id = ++streamCount;
        // The callback keeps the number, not a reference to the Stream, whose entry may be gone by
        // the time it runs.
        reply->OpenStream([this, id] { StreamClosed(id); });
        streams[id] = Stream{reply, tab, seen};
        if (tab) {
            ++tabStreams[*tab];
            // A tab that already has the seat takes it again, which cancels its release: a stream
            // closed by a reload and reopened two seconds later keeps the seat.
            const std::optional<std::string> driver = user.Feed().Driver();
            if (!driver || *driver == *tab)
                TakeSeat(*tab);
        }
        // Brings the new stream up to date at once instead of waiting for the next change.
        SendDue(streams[id]);
    }

    void StreamClosed(uint64_t id)
    {
        auto found = streams.find(id);
        // The entry is already gone when Stop has cleared the map; nothing is left to count or
        // release then.
        if (found == streams.end())
            return;
        // A copy, because erasing the entry destroys the original.
        const std::optional<std::string> tab = found->second.tab;
        streams.erase(found);
        if (!tab)
            return;
        // With two streams open, closing one leaves a count of 1 and the seat is not touched.
        if (--tabStreams[*tab] > 0)
            return;
        tabStreams.erase(*tab);
        // A tab that was only watching leaves without any effect on the seat.
        if (user.Feed().Driver() != tab)
            return;
        if (cancelRelease)
            cancelRelease();
        // The seat stays taken during the grace, so another tab's actions are still refused unless
        // it takes over.
        cancelRelease = http.After(DriverGrace, [this, tab] {
            cancelRelease = nullptr;
            // Checked again when the timer fires, since the tab may have reconnected or another
            // one taken the seat meanwhile. Once freed, the seat goes to the next tab that acts or
            // opens a stream.
            if (tabStreams.count(*tab) == 0 && user.Feed().Driver() == tab)
                user.Feed().SetDriver(std::nullopt);
        });
    }

    void SendDue(Stream& stream)
    {
        FeedMessages due = user.Feed().After(stream.seen);
        for (auto& message : due.messages)
            stream.reply->Push(std::move(message));
        // Moves the mark to the version the messages lead up to, so the next call asks only for
        // what came later.
        stream.seen = due.version;
    }

    void Flush()
    {
        // Cleared before the feed is read. A change arriving during the loop then posts another
        // flush; clearing it afterwards could lose that change until the next one. The cost is at
        // most a flush with nothing to send.
        flushDue = false;
        for (auto& stream : streams)
            SendDue(stream.second);
    }

    // ---- the actions ------------------------------------------------------------------------------

    // The answer to an action the live user did not queue: 409 when the
    // session cannot take it, 503 when the module has too much to take.
    static HttpResponse NotQueued(QueueAnswer answer, const std::string& why)
    {
        HttpResponse response = ErrorAnswer(answer == QueueAnswer::Busy ? 503 : 409, why);
        if (answer == QueueAnswer::Busy)
            response.headers.emplace_back("Retry-After", "1");
        return response;
    }

    void Queued(PageAction action, const HttpReplyPtr& reply)
    {
        std::string why;
        uint64_t number = 0;
        const QueueAnswer answer = user.Queue(std::move(action), &why, &number);
        if (answer != QueueAnswer::Queued)
            return reply->Send(NotQueued(answer, why));
        // 202, not 200: the action is queued, and its outcome is not known yet.
        reply->Send(JsonAnswer(202, {{"queued", number}}));
    }

    void StepAction(const HttpRequest& request, const HttpReplyPtr& reply)
    {
        Json step;
        if (std::optional<HttpResponse> bad = ReadBody(request, "a step object such as {\"menu\": \"...\"}", &step))
            return reply->Send(std::move(*bad));
        std::optional<std::string> tab;
        if (!TabOf(request, reply, &tab, &step))
            return;
        // "tab" only says who sends the step and is no part of it, so it is removed before the
        // step is checked and queued. TabOf has to read it first.
        if (step.is_object())
            step.erase("tab");
        try {
            // Checked before MayAct, so a step that cannot be read gets 400 and does not take a
            // free seat for its tab.
            user.CheckStep(step);
        } catch (const ScenarioError& error) {
            return reply->Send(ErrorAnswer(400, error.where + ": " + error.what()));
        } catch (const Json::exception& error) {
            return reply->Send(ErrorAnswer(400, std::string("the step cannot be read: ") + error.what()));
        }
        if (!MayAct(tab, reply))
            return;
        PageAction action;
        action.kind = PageAction::Kind::Step;
        action.step = std::move(step);
        action.bytes = request.body.size();
        Queued(std::move(action), reply);
    }

    void AlertAction(const HttpRequest& request, const HttpReplyPtr& reply)
    {
        Json body;
        if (std::optional<HttpResponse> bad = ReadBody(request, "{\"button\": 1, 2 or 3}", &body))
            return reply->Send(std::move(*bad));
        // The order matters: the type is tested before get reads a number. 1.0 is refused because
        // it is not an integer, and 0 and 4 because they are out of range.
        if (!body.is_object() || !body.contains("button") || !body["button"].is_number_integer() ||
            body["button"].get<int64_t>() < 1 || body["button"].get<int64_t>() > 3)
            return reply->Send(ErrorAnswer(400, "the body is {\"button\": 1, 2 or 3}"));
        std::optional<std::string> tab;
        if (!TabOf(request, reply, &tab) || !MayAct(tab, reply))
            return;
        PageAction action;
        action.kind = PageAction::Kind::AlertButton;
        action.button = (Int32)body["button"].get<int64_t>();
        Queued(std::move(action), reply);
    }

    void Save(const HttpRequest& request, const HttpReplyPtr& reply)
    {
        std::optional<std::string> tab;
        if (!TabOf(request, reply, &tab) || !MayAct(tab, reply))
            return;
        // Answered once: by the module's thread, or by the wait running out.
        auto answered = std::make_shared<bool>(false);
        auto cancelWait = std::make_shared<std::function<void()>>();
        PageAction action;
        action.kind = PageAction::Kind::Save;
        // Only posts the answer on to the I/O thread. The reply and the two shared values are thus
        // used on that thread alone and need no lock.
        action.save = [this, reply, answered, cancelWait](SaveAnswer answer) {
            http.Post([this, reply, answered, cancelWait, answer = std::move(answer)]() mutable {
                if (*answered)
                    return;
                *answered = true;
                // Read when the answer arrives, not when the callback is made, because the timer
                // is started only after the action is queued. That is why it sits in a shared
                // holder.
                if (*cancelWait)
                    (*cancelWait)();
                if (!answer.saved)
                    return reply->Send(ErrorAnswer(409, answer.text));
                HttpResponse response;
                response.body = std::move(answer.text);
                response.headers.emplace_back("Content-Disposition", AttachmentDisposition(saveName));
                reply->Send(std::move(response));
            });
        };
        std::string why;
        // Returns before the timer is started, so a save that was not queued is answered only
        // here.
        if (const QueueAnswer answer = user.Queue(std::move(action), &why); answer != QueueAnswer::Queued)
            return reply->Send(NotQueued(answer, why));
        *cancelWait = http.After(SaveWait, [reply, answered] {
            // Whichever side comes first sets the flag. A save finished after 61 seconds finds it
            // set and its text is dropped, as the client already has the 503.
            if (*answered)
                return;
            *answered = true;
            reply->Send(ErrorAnswer(503, "the module is busy; try again when its command is done"));
        });
    }

    void Quit(const HttpRequest& request, const HttpReplyPtr& reply)
    {
        std::optional<std::string> tab;
        if (!TabOf(request, reply, &tab) || !MayAct(tab, reply))
            return;
        PageAction action;
        action.kind = PageAction::Kind::Quit;
        std::string why;
        if (const QueueAnswer answer = user.Queue(std::move(action), &why); answer != QueueAnswer::Queued)
            return reply->Send(NotQueued(answer, why));
        // Answered once the request to end is queued; the session may still be running when the
        // page reads this.
        reply->Send(JsonAnswer(202, {{"ending", true}}));
    }
};

WebServer::WebServer(LiveUser& user, std::string token, std::string saveName)
    : impl(std::make_unique<Impl>(user, std::move(token), std::move(saveName)))
{
}

WebServer::~WebServer() = default;

bool WebServer::Bind(int port, std::string* why)
{
    return impl->http.Bind(port, why);
}

int WebServer::Port() const
{
    return impl->http.Port();
}

std::string WebServer::Address() const
{
    // The token goes in the query because the browser's first request has no header to carry it;
    // Screen looks there when the header is missing.
    return "http://" + std::string(LoopbackAddress) + ":" + std::to_string(Port()) + "/?token=" + impl->token;
}

void WebServer::Serve()
{
    impl->http.Run();
}

void WebServer::Stop()
{
    // The streams go first, on the I/O thread, then the server.
    impl->http.Post([this] {
        // Skips the bookkeeping of StreamClosed: a close callback that comes later finds no entry
        // and returns, so it starts no new release timer.
        impl->streams.clear();
        if (impl->cancelRelease)
            impl->cancelRelease();
    });
    impl->http.Stop();
}

}  // namespace host
