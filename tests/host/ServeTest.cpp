// Who zarik-host serve lets in: the Host, Origin and token of a request
// against the server's own port and session token; what Save keeps of the
// scenario file it was started on.
#include "scenario/Scenario.h"
#include "serve/SourceMembers.h"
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

// The members Save writes back, byte for byte as the file has them, found
// in any order among others, whatever strings and nesting stand around them.
TEST(Serve, SaveKeepsTheFilesOwnTextOfItsHostPlanAndSelection)
{
    const std::vector<std::string> keys = {"host", "plan", "selection"};
    struct Case {
        const char* document;
        const char* kept;
    };
    const Case cases[] = {
        {"{}", "{}"},
        {" { \"description\" : \"x\" } \n", "{}"},
        {"{\"plan\": [ {\"id\": \"t1\", \"box\": [0, 1.5e3, -2, 3]} ] , \"selection\":[\"t1\"]}",
         "{\"plan\":[ {\"id\": \"t1\", \"box\": [0, 1.5e3, -2, 3]} ],\"selection\":[\"t1\"]}"},
        // Kept in the order asked, whatever the file's.
        {"{\"selection\": {\"type\": \"text\"}, \"steps\": [{\"plan\": 1}], \"host\": {\"faults\": []}}",
         "{\"host\":{\"faults\": []},\"selection\":{\"type\": \"text\"}}"},
        // Brackets, quotes and keys inside strings are only strings.
        {"{\"description\": \"a ] } \\\" \\\\ \\\"plan\\\": [\", \"plan\": {\"dxf\": \"a\\\"b}.dxf\"}}",
         "{\"plan\":{\"dxf\": \"a\\\"b}.dxf\"}}"},
        // A key spelled with escapes is the key it reads as.
        {"{\"\\u0070lan\": [], \"se\\u006Cection\": []}", "{\"plan\":[],\"selection\":[]}"},
        {"{\"host\": null, \"plan\": true, \"selection\": -0}", "{\"host\":null,\"plan\":true,\"selection\":-0}"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(host::SourceMembers(each.document, keys), each.kept) << each.document;
}

// What serve does not take, its steps and expectations, emptied for the
// reader, their line ends kept so that what follows stands on its line; the
// entries counted; a value that is no array or object left for the reader
// to refuse; a document refused left as it was.
TEST(Serve, TheStepsServeDoesNotTakeAreEmptiedForTheReader)
{
    const std::vector<std::string> keys = {"plan"};
    const std::vector<std::string> unread = {"steps", "expectAtEnd"};
    struct Case {
        const char* document;
        const char* read;
        size_t      steps, expects;
    };
    const Case cases[] = {
        {"{\"plan\": [1], \"steps\": []}", "{\"plan\": [1], \"steps\": []}", 0, 0},
        {"{\"steps\": [ {\"menu\": \"]\"},\n {\"select\": [\"a\", \"b\"]},\r\n 3 ],\n\"plan\": [1],\n"
         "\"expectAtEnd\": {\"leaks\": 0, \"texts\": {\"t1\": \"A\"}}}",
         "{\"steps\": [\n\r\n],\n\"plan\": [1],\n\"expectAtEnd\": {}}", 3, 2},
        {"{\"steps\": 5, \"expectAtEnd\": \"x\"}", "{\"steps\": 5, \"expectAtEnd\": \"x\"}", 0, 0},
        {"{\"steps\": [ ], \"expectAtEnd\": {\n}}", "{\"steps\": [], \"expectAtEnd\": {\n}}", 0, 0},
    };
    for (const Case& each : cases) {
        std::string document = each.document;
        std::vector<size_t> entries;
        host::SourceMembers(document, keys, unread, &entries);
        EXPECT_EQ(document, each.read) << each.document;
        EXPECT_EQ(entries, (std::vector<size_t>{each.steps, each.expects})) << each.document;
    }
    std::string refused = "{\"steps\": [1, 2], \"plan\": ]}";
    EXPECT_THROW(host::SourceMembers(refused, keys, unread, nullptr), host::ScenarioError);
    EXPECT_EQ(refused, "{\"steps\": [1, 2], \"plan\": ]}");
}

// Whatever the text, one ScenarioError naming a byte of it, never a read
// past its end.
TEST(Serve, WhatSaveKeepsRefusesTextThatIsNoObject)
{
    const char* const bad[] = {
        "",
        "   ",
        "[]",
        "\"plan\"",
        "{",
        "{\"plan\"",
        "{\"plan\":",
        "{\"plan\": [1, 2",
        "{\"plan\": \"open string",
        "{\"plan\": \"\\",
        "{\"pl\\u00",
        "{\"pl\\uzzzz\": 1}",
        "{\"plan\": ]}",
        "{\"plan\": , \"host\": 1}",
        "{\"plan\": 1,}",
        "{\"plan\": 1} trailing",
        "{\"plan\": 1 \"host\": 2}",
        "{plan: 1}",
    };
    std::vector<std::string> documents(std::begin(bad), std::end(bad));
    // Nested past any scenario.
    documents.push_back("{\"plan\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    for (const std::string& document : documents) {
        try {
            host::SourceMembers(document, {"host", "plan", "selection"});
            ADD_FAILURE() << "taken: " << document.substr(0, 80);
        } catch (const host::ScenarioError& error) {
            EXPECT_EQ(error.where.rfind("byte ", 0), 0u) << document.substr(0, 80);
            EXPECT_FALSE(std::string(error.what()).empty()) << document.substr(0, 80);
        }
    }
}

}  // namespace

