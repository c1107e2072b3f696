/*
 * Checks usage_report_body, which writes the four report keys in a fixed order as compact JSON,
 * and post_usage_report, which posts such a body to the api/usage path under a base address and
 * trusts the certificate file it is given. The local HTTPS server records each request, so the
 * tests can read its method, path, headers and body, and a route can answer a status or stall.
 */
#include "app/services/usage_report.h"

#include "tests/support/https_test_server.h"

#include <gtest/gtest.h>

using namespace quillmark::services;

TEST(UsageReport, WritesTheFourKeysInOrderWithoutSpaces)
{
    EXPECT_EQ(
        usage_report_body("active", "0f8fad5b-d9cb-469f-a165-70867728950e",
                          "{67E55044-10B1-426F-9247-BB680E5FE0C8}", "2.1.0"),
        R"({"event":"active","event_id":"0f8fad5b-d9cb-469f-a165-70867728950e","installation_id":"{67E55044-10B1-426F-9247-BB680E5FE0C8}","version":"2.1.0"})");
    EXPECT_EQ(
        usage_report_body("capture", "e", "i", "2.2.0-beta.1+7"),
        R"({"event":"capture","event_id":"e","installation_id":"i","version":"2.2.0-beta.1+7"})");
}

TEST(UsageReport, PostsTheBodyAsJsonToTheUsagePath)
{
    test::HttpsTestServer server;
    server.set_route("/api/usage", { .status = 204 });
    auto body = usage_report_body("active", "e", "i", "2.1.0");
    // The base address has an empty path, yet the request lands on /api/usage.
    auto posted = post_usage_report({ server.url(""), server.ca_file() }, body);
    ASSERT_TRUE(posted.has_value()) << posted.error();

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/usage");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Accept"), "*/*");
    // No User-Agent header is sent at all.
    EXPECT_EQ(requests[0].header("User-Agent"), std::nullopt);
    EXPECT_EQ(requests[0].body, body);
}

TEST(UsageReport, ReachesTheServerBehindAnAddressWithATrailingSlash)
{
    test::HttpsTestServer server;
    server.set_route("/api/usage", {});
    // A base address ending in a slash still gives a path with a single slash.
    ASSERT_TRUE(post_usage_report({ server.url("/"), server.ca_file() }, "{}").has_value());
    EXPECT_EQ(server.requests().at(0).path, "/api/usage");
}

TEST(UsageReport, NamesTheFaultOfAFailedReport)
{
    test::HttpsTestServer server;
    server.set_route("/api/usage", { .status = 500 });
    auto posted = post_usage_report({ server.url(""), server.ca_file() }, "{}");
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error(), "Usage report answered with status: 500");

    // The system's root list does not hold the test CA.
    posted = post_usage_report({ server.url(""), "/etc/ssl/certs/ca-certificates.crt" }, "{}");
    ASSERT_FALSE(posted.has_value());
    // A transport failure names the full request address before the error text, which here
    // mentions the certificate.
    EXPECT_TRUE(posted.error().starts_with("Request to " + server.url("/api/usage") + " failed: "))
        << posted.error();
    EXPECT_NE(posted.error().find("certificate"), std::string::npos) << posted.error();
}

TEST(UsageReport, GivesUpOnASlowServerAfterItsTimeout)
{
    test::HttpsTestServer server;
    server.set_route("/api/usage", { .stall = true });
    // With a 300 ms timeout, the call fails with a timed-out message against the stalled route
    // instead of waiting.
    auto posted = post_usage_report({ server.url(""), server.ca_file() }, "{}",
                                    std::chrono::milliseconds(300));
    ASSERT_FALSE(posted.has_value());
    EXPECT_NE(posted.error().find("timed out"), std::string::npos) << posted.error();
}
