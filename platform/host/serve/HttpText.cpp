/*
 * These functions hold no state between calls; each turns the text it is given into a result or a
 * verdict. For an incoming request, ParseTarget cuts the target into path and parameters, and
 * RequestRefusal compares the headers with the port and session token, leaving the token to
 * SameSecret. For a download, AttachmentDisposition first cuts the name, then builds both of its
 * forms in one pass over the bytes.
 */
#include "serve/HttpText.h"

#include "util/Text.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

// Longest file name offered, in bytes: file systems take 255.
constexpr size_t FileNameLimit = 200;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Malformed escapes are no error: a '%' without two hex digits after it stays as it is, so "%4"
// and "%zz" come out unchanged while "%41" gives "A". The result can hold any byte, zero included,
// and need not be UTF-8.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += (char)(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The name cut to at most limit bytes, never inside a UTF-8 sequence, its
// extension (a short one) kept.
std::string CutName(const std::string& name, size_t limit)
{
    if (name.size() <= limit)
        return name;
    const size_t dot = name.rfind('.');
    // The 16 bytes include the dot; a longer tail counts as part of the name and may be cut. The
    // bound also keeps the subtraction below from wrapping at a limit of 200.
    const std::string extension = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
    size_t end = limit - extension.size();
    // name[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back to that character's lead byte.
    while (end > 0 && ((unsigned char)name[end] & 0xC0) == 0x80)
        --end;
    return name.substr(0, end) + extension;
}

}  // namespace

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F may be.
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

const std::vector<std::pair<std::string, std::string>>& OwnHeaders()
{
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"}};
    return headers;
}

bool SameSecret(const std::string& given, const std::string& secret)
{
    // The length is no secret: every token has 32 digits.
    if (given.size() != secret.size() || secret.empty())
        return false;
    // Differing bits are gathered over the whole length, with no early return at the first
    // mismatch, so the time taken does not depend on where that is.
    unsigned char difference = 0;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= (unsigned char)(given[i] ^ secret[i]);
    return difference == 0;
}

std::string RequestRefusal(const std::string& host, const std::string* origin, const std::string* token, int port,
                           const std::string& sessionToken)
{
    const std::string portText = std::to_string(port);
    if (host != std::string(LoopbackAddress) + ":" + portText && host != "localhost:" + portText)
        return "foreign Host " + QuotedExcerpt(host);
    // A null origin passes, since a request may come without that header; one that is given must
    // match scheme, host and port exactly.
    if (origin != nullptr && *origin != "http://" + std::string(LoopbackAddress) + ":" + portText &&
        *origin != "http://localhost:" + portText)
        return "foreign Origin " + QuotedExcerpt(*origin);
    if (token == nullptr || token->empty())
        return "no session token";
    if (!SameSecret(*token, sessionToken))
        return "wrong session token";
    return std::string();
}

Target ParseTarget(const std::string& target)
{
    Target parsed;
    const size_t mark = target.find('?');
    parsed.path = target.substr(0, mark);
    if (mark == std::string::npos)
        return parsed;
    const std::string query = target.substr(mark + 1);
    size_t start = 0;
    // A last piece sets start to query.size() + 1, which ends the loop; an empty piece, as in
    // "a=1&&b=2", is skipped.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // Decoding comes after the splits at '&' and '=', so an escaped "%26" or "%3D" is part
            // of a name or value and no separator.
            const std::string name = PercentDecoded(pair.substr(0, equals));
            const std::string value = equals == std::string::npos ? std::string() : PercentDecoded(pair.substr(equals + 1));
            parsed.query.emplace(name, value);
        }
        start = end + 1;
    }
    return parsed;
}

std::optional<uint64_t> CountText(const std::string& text)
{
    // Nineteen nines are below 2^64, so std::stoull cannot overflow; signs and blanks, which it
    // would take, are turned away here.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

std::string AttachmentDisposition(const std::string& fileName)
{
    const std::string name = CutName(fileName, FileNameLimit);
    std::string fallback;
    std::string encoded;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        const bool safe = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '/' && c != '%' && c != ';';
        // One '_' for each character that is not safe: none for the bytes
        // that go on a UTF-8 sequence.
        if (safe)
            fallback += (char)c;
        else if ((c & 0xC0) != 0x80)
            fallback += '_';
        // RFC 5987's attr-char: letters, digits and !#$&+-.^_`|~
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string("!#$&+-.^_`|~").find((char)c) != std::string::npos;
        if (plain) {
            encoded += (char)c;
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    // A name such as two CJK characters leaves only "__", which tells the user nothing, so the
    // fallback gets a fixed name while filename*= keeps the real one.
    if (fallback.empty() || fallback.find_first_not_of("._ ") == std::string::npos)
        fallback = "session.json";
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace host
