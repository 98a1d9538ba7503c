// Who zarik-host serve lets in: the Host, Origin and token of a request
// against the server's own port and session token.
#include "serve/WebServer.h"

#include <gtest/gtest.h>

namespace {

struct RequestCase {
    const char* host;
    const char* origin;  // null: none sent
    const char* token;   // null: none given
    const char* refusal; // empty: let in
};

TEST(Serve, OnlyThePagesOwnRequestsWithTheTokenAreLetIn)
{
    const std::string secret = "0123456789abcdef0123456789abcdef";
    const RequestCase cases[] = {
        {"127.0.0.1:8080", nullptr, "0123456789abcdef0123456789abcdef", ""},
        {"localhost:8080", "http://localhost:8080", "0123456789abcdef0123456789abcdef", ""},
        {"127.0.0.1:8080", "http://127.0.0.1:8080", "0123456789abcdef0123456789abcdef", ""},
        {"127.0.0.1:8080", nullptr, nullptr, "no session token"},
        {"127.0.0.1:8080", nullptr, "", "no session token"},
        {"127.0.0.1:8080", nullptr, "0123456789abcdef0123456789abcdee", "wrong session token"},
        {"127.0.0.1:8080", nullptr, "0123456789abcdef0123456789abcdef0", "wrong session token"},
        {"127.0.0.1:8080", nullptr, "0123456789abcdef", "wrong session token"},
        // A name of the attacker's that points at 127.0.0.1 (DNS rebinding).
        {"evil.example:8080", nullptr, "0123456789abcdef0123456789abcdef", "foreign Host \"evil.example:8080\""},
        {"127.0.0.1:9090", nullptr, "0123456789abcdef0123456789abcdef", "foreign Host \"127.0.0.1:9090\""},
        {"127.0.0.1", nullptr, "0123456789abcdef0123456789abcdef", "foreign Host \"127.0.0.1\""},
        {"", nullptr, "0123456789abcdef0123456789abcdef", "foreign Host \"\""},
        {"127.0.0.1:8080", "http://evil.example", "0123456789abcdef0123456789abcdef",
         "foreign Origin \"http://evil.example\""},
        {"127.0.0.1:8080", "null", "0123456789abcdef0123456789abcdef", "foreign Origin \"null\""},
        {"127.0.0.1:8080", "https://127.0.0.1:8080", "0123456789abcdef0123456789abcdef",
         "foreign Origin \"https://127.0.0.1:8080\""},
        // The Host is looked at first: a foreign one is refused before its token.
        {"evil.example:8080", nullptr, nullptr, "foreign Host \"evil.example:8080\""},
    };
    for (const RequestCase& each : cases) {
        const std::string origin = each.origin ? each.origin : "";
        const std::string token = each.token ? each.token : "";
        EXPECT_EQ(host::RequestRefusal(each.host, each.origin ? &origin : nullptr, each.token ? &token : nullptr,
                                       8080, secret),
                  each.refusal)
            << "Host " << each.host << ", Origin " << (each.origin ? each.origin : "(none)") << ", token "
            << (each.token ? each.token : "(none)");
    }
}

}  // namespace
