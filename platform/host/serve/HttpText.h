// The small texts of HTTP that zarik-host serve's server reads and writes:
// query parameters, the checks of a request's Host, Origin and token, and
// the Content-Disposition of a download.
#ifndef ZARIK_HOST_SERVE_HTTP_TEXT_H
#define ZARIK_HOST_SERVE_HTTP_TEXT_H

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// The only address the server listens on.
constexpr const char* LoopbackAddress = "127.0.0.1";

// Equal texts, in a time that does not tell how much of them agrees.
bool SameSecret(const std::string& given, const std::string& secret);

// Why a request is refused ("no session token", "foreign Host \"...\""), or
// empty when it may go on: its Host, Origin and token against the server's.
std::string RequestRefusal(const std::string& host, const std::string* origin, const std::string* token,
                           int port, const std::string& sessionToken);

// A target's path and its query's parameters, percent-decoded ('+' a
// space); the first of a name given twice.
struct Target {
    std::string                        path;
    std::map<std::string, std::string> query;
};
Target ParseTarget(const std::string& target);

// The text in lower case (ASCII letters), and without its spaces and tabs at
// either end, as header names and values are compared.
std::string Lower(std::string text);
std::string Trimmed(const std::string& text);

// The headers every answer carries: kept out of caches, frames, other
// sites' reach and content sniffing.
const std::vector<std::pair<std::string, std::string>>& OwnHeaders();

// A count: digits only (at most 19), else none.
std::optional<uint64_t> CountText(const std::string& text);

// "attachment" with the file name twice (RFC 6266): filename= an ASCII
// fallback, every character that is not safe in a quoted string (quotes,
// backslashes, controls, non-ASCII, path separators) replaced by '_', and
// filename*= the name itself in UTF-8, percent-encoded. Long names are cut
// to a length every browser takes.
std::string AttachmentDisposition(const std::string& fileName);

}  // namespace host

#endif
