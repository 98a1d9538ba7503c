/*
 * Decides from a request's path, method and body whether it can go on to its handler, and builds
 * the small answers for when it cannot. The checks that return an optional response leave it empty
 * to let the request pass and fill it with a finished answer to stop it. The only state is a
 * constant table of fixed paths, to which the method check adds the names of the embedded files.
 */
#include "serve/WebRoutes.h"

#include "scenario/ScenarioDocument.h"
#include "serve/Assets.h"
#include "util/Text.h"

#include <cctype>

namespace host {

HttpResponse JsonAnswer(int status, const Json& body)
{
    HttpResponse response;
    response.status = status;
    // Bytes that are not valid UTF-8 are replaced instead of making dump throw, so an error that
    // quotes what a client sent can still be answered.
    response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return response;
}

HttpResponse ErrorAnswer(int status, const std::string& error)
{
    return JsonAnswer(status, {{"error", error}});
}

const char* AssetType(const std::string& name)
{
    auto ends = [&](const char* suffix) {
        const std::string s(suffix);
        // The name must be longer than the suffix, so ".js" alone has no type. "sample-plan.json"
        // ends in none of these suffixes and gets nullptr.
        return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".js"))
        return "text/javascript; charset=utf-8";
    if (ends(".css"))
        return "text/css; charset=utf-8";
    if (ends(".svg"))
        return "image/svg+xml";
    if (ends(".png"))
        return "image/png";
    return nullptr;
}

bool GoodTabId(const std::string& tab)
{
    if (tab.empty() || tab.size() > TabIdLimit)
        return false;
    // unsigned, because isalnum is undefined for a negative char.
    for (unsigned char c : tab)
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    return true;
}

std::optional<HttpResponse> ReadBody(const HttpRequest& request, const char* what, Json* value)
{
    if (request.body.empty())
        return ErrorAnswer(400, std::string("the body is empty: it must be ") + what);
    try {
        *value = ParseScenarioJson(request.body);
    } catch (const ScenarioError& error) {
        return ErrorAnswer(400, std::string("the body is not ") + what + ": " + error.where + ": " + error.what());
    }
    return std::nullopt;
}

const std::map<std::string, std::string>& Methods()
{
    static const std::map<std::string, std::string> methods = {
        {"/", "GET"},           {"/api/state", "GET"}, {"/api/calls", "GET"}, {"/api/events", "GET"},
        {"/api/step", "POST"},  {"/api/alert", "POST"}, {"/api/save", "POST"}, {"/api/quit", "POST"},
        {"/api/drive", "POST"}};
    return methods;
}


std::optional<HttpResponse> WrongMethod(const HttpRequest& request)
{
    const std::string& path = request.target.path;
    auto found = Methods().find(path);
    std::string allowed;
    // Fixed paths come from the table; any other path must be a single segment naming an embedded
    // file with a known type.
    if (found != Methods().end())
        allowed = found->second;
    else if (path.size() > 1 && path.find('/', 1) == std::string::npos && AssetType(path.substr(1)) != nullptr &&
             !EmbeddedFile(path.substr(1)).empty())
        allowed = "GET";
    // For a path that is not known, GET and POST pass on to become a 404, while PUT gets 405 with
    // "GET, POST".
    if (allowed.empty()) {
        if (request.method == "GET" || request.method == "POST")
            return std::nullopt;  // 404, by the routes
        allowed = "GET, POST";
    } else if (request.method == allowed) {
        return std::nullopt;
    }
    HttpResponse response = ErrorAnswer(405, "the method " + QuotedExcerpt(request.method) + " is not taken here: " +
                                                 path.substr(0, 80) + " takes " + allowed);
    response.headers.emplace_back("Allow", allowed);
    return response;
}

}  // namespace host
