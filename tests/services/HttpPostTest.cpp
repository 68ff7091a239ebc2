/*
 * Checks the HTTP POST helper: which ingestion URLs it accepts, and that it returns the server's
 * status, or 0 when no answer came. It also checks that the detail overloads, given a library
 * name, fail quietly when that library cannot be used.
 */
#include "services/HttpPost.h"

#include <gtest/gtest.h>

#include <string>

#include "support/LocalHttpServer.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::closedLocalPort;
using spanwell::testing::LocalHttpServer;

TEST(HttpPostTest, AcceptsHTTPSAndPlainHTTPOnlyToALoopbackAddress) {
    struct Case {
        const char* url;
        bool acceptable;
    };
    // Any HTTPS host is accepted, but plain HTTP only to a literal loopback address: localhost is
    // refused as a name, and so is a host that merely starts with 127.0.0.1.
    const Case cases[] = {
        {"https://ingest.example.com", true},
        {"https://ingest.example.com:8443/batch/", true},
        {"http://127.0.0.1:8080/i", true},
        {"http://[::1]:8080/i", true},
        {"http://ingest.example.com/i", false},
        {"http://localhost:8080/i", false},
        {"http://127.0.0.1.example.com/i", false},
        {"ftp://127.0.0.1/i", false},
        {"file:///etc/passwd", false},
        {"ingest.example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(isAcceptableIngestionURL(c.url), c.acceptable) << c.url;
    }
}

TEST(HttpPostTest, ReturnsTheAnswersStatusOrZeroWhenNoneCame) {
    LocalHttpServer server;
    server.setStatus(503);
    // The status returned is the server's, even an error one, and the body and target reach the
    // server as given.
    EXPECT_EQ(postJSON(server.url("/batch"), R"({"a":1})"), 503);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, R"({"a":1})");
    EXPECT_EQ(server.requests()[0].target, "/batch");

    EXPECT_EQ(postJSON("http://127.0.0.1:" + std::to_string(closedLocalPort()) + "/", "{}"), 0);
    // 0 for a closed port and for localhost; the count staying at 1 shows that localhost was
    // refused before anything was sent.
    EXPECT_EQ(postJSON("http://localhost:" + std::to_string(server.port()) + "/", "{}"), 0);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Without a usable HTTP library (none under the name, or one lacking the
// functions posts need) nothing is sent and a post fails quietly as an
// unreachable server does, every time; the system's library still serves.
TEST(HttpPostTest, WithoutAUsableHttpLibraryAPostSendsNothingAndReturnsZero) {
    struct Case {
        const char* name;
        const char* library;
    };
    // One library name that does not exist, and one real library without the HTTP functions.
    const Case cases[] = {
        {"missing", "libspanwell-no-such-http-library.so.4"},
        {"lacks the functions", "libm.so.6"},
    };
    LocalHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        ::testing::internal::CaptureStderr();
        // Two attempts show that the failure is the same each time, not only the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(detail::postJSON(c.library, server.url("/batch"), "{}", {}, nullptr), 0);
            // With such a library, even an HTTPS URL is not acceptable.
            EXPECT_FALSE(detail::isAcceptableIngestionURL("https://ingest.example.com", c.library));
        }
        // Failing quietly means nothing was written to stderr.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_TRUE(server.requests().empty());
    // The default library still posts, and the server answers 200 when no other status is set.
    EXPECT_EQ(postJSON(server.url("/batch"), "{}"), 200);
    EXPECT_EQ(server.requests().size(), 1u);
}
