// The web server's routes and their small answers: which method each path
// takes, the type of each file of the page, a tab id's form, a body read as
// JSON, an answer of JSON or of an error.
#ifndef ZARIK_HOST_SERVE_WEB_ROUTES_H
#define ZARIK_HOST_SERVE_WEB_ROUTES_H

#include "serve/HttpExchange.h"
#include "util/JsonValue.h"

#include <map>
#include <optional>
#include <string>

namespace host {

HttpResponse JsonAnswer(int status, const Json& body);
// {"error": error}.
HttpResponse ErrorAnswer(int status, const std::string& error);

// The type of an embedded file of the page, by its name; none for a file
// that is not the page's (the sample plan).
const char* AssetType(const std::string& name);

// The longest tab id taken.
constexpr size_t TabIdLimit = 64;
// 1 to TabIdLimit letters, digits, '-' or '_'.
bool GoodTabId(const std::string& tab);

// A request's body read as JSON, as strictly as a scenario file (a key given
// twice is refused, not its last value taken): the value, or the answer that
// says why not; what names what the body must be.
std::optional<HttpResponse> ReadBody(const HttpRequest& request, const char* what, Json* value);

// The method each path takes.
const std::map<std::string, std::string>& Methods();
// 405 for a method the path does not take (HEAD, PUT, any other), with the
// ones it does in Allow; none when it takes it, or for a path the server
// does not have (404, by the routes).
std::optional<HttpResponse> WrongMethod(const HttpRequest& request);

}  // namespace host

#endif
