/*
 * Checks how pages embedded in a table are served. page_key turns a request path into a table key,
 * find_page looks the key up with fallbacks, and content_type picks a type from the key.
 * answer_page_request builds the status, type, body and, for HTML, the content security policy.
 * policy_with_hashes adds the table's script and style hashes to the program's policy. The fixture
 * reads the same pages folder directly, so found bytes can be compared with the files.
 */
#include "framework/page_server_rules.h"

#include "tests/unit/framework/page_table_fixture.h"

#include <gtest/gtest.h>

using fixture::fixture_pages;

// The policy text of a program with the IPC origin of its bridge.
constexpr std::string_view program_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
    "data: blob:; connect-src ipc: http://ipc.localhost; object-src 'none'; frame-src 'none'";

TEST(PageKey, TurnsARequestPathIntoATableKey)
{
    struct Case {
        std::string_view path, key;
    };
    // An empty path means the index page and a leading slash is added. Repeated slashes and .
    // segments collapse and a trailing slash goes, but "/" itself stays. Case and spaces are kept.
    constexpr Case cases[] = {
        { "", "/index.html" },
        { "/", "/" },
        { "setup.html", "/setup.html" },
        { "/setup.html", "/setup.html" },
        { "//setup.html", "/setup.html" },
        { "/images/logo small.svg", "/images/logo small.svg" },
        { "/images//./logo.svg", "/images/logo.svg" },
        { "/guide/", "/guide" },
        { "/Setup.HTML", "/Setup.HTML" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(framework::page_key(c.path), c.key);
    }
}

TEST(FindPage, TriesThePathThenHtmlThenFolderIndexThenTheIndexPage)
{
    struct Case {
        std::string_view path, key;
    };
    // Lookup is case-sensitive: /SETUP.html misses every try and lands on the index page, as any
    // miss does.
    constexpr Case cases[] = {
        { "/setup.html", "/setup.html" },
        { "setup.html", "/setup.html" },
        { "/setup", "/setup.html" },
        { "/guide", "/guide/index.html" },
        { "/guide/", "/guide/index.html" },
        { "/missing.css", "/index.html" },
        { "/SETUP.html", "/index.html" },
        { "", "/index.html" },
        { "/", "/index.html" },
        { "/images/logo small.svg", "/images/logo small.svg" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const found = framework::find_page(fixture_pages, c.path);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->key, c.key);
        EXPECT_EQ(found->bytes, fixture::page_file(c.key));
    }
}

TEST(FindPage, FallsBackPastAPageWhoseStreamIsDamaged)
{
    // The entry for /setup.html holds bytes that don't yield a page, so both the direct try and
    // the .html try fall through to the index page.
    fixture::TableWithStream const damaged("/setup.html", fixture::bytes_of("damaged"));
    for (std::string_view path : { "/setup.html", "/setup" }) {
        SCOPED_TRACE(path);
        auto const found = framework::find_page(damaged.table(), path);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->key, "/index.html");
    }
}

TEST(AnswerPageRequest, AnswersStatus500WhenEveryLookupMisses)
{
    fixture::TableWithStream const no_index("/index.html", fixture::bytes_of("damaged"));
    // An empty table and a table whose index page is damaged both leave no page to fall back on.
    for (auto const* table : { &fixture::no_pages, &no_index.table() }) {
        auto const answer = framework::answer_page_request(*table, "/missing.css", program_policy);
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.content_type, "text/plain");
        EXPECT_EQ(answer.body, fixture::bytes_of("page not found"));
        EXPECT_FALSE(answer.content_security_policy.has_value());
    }
}

TEST(AnswerPageRequest, SendsHtmlPagesWithThePolicyAndTheirHashes)
{
    // The hashes of the two injected scripts join script-src, page_api's first, and style-src
    // gains none.
    std::string const policy_with_hashes =
        "default-src 'self'; script-src 'self' " + std::string(fixture::page_api_hash) + " " +
        std::string(fixture::drag_hash) +
        "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; connect-src ipc: "
        "http://ipc.localhost; object-src 'none'; frame-src 'none'";
    // Every path ends at an HTML page, /missing.css and the empty path by falling back to the
    // index. All of them therefore get status 200 and the policy.
    for (std::string_view path : { "/setup.html", "setup.html", "/setup", "/missing.css", "" }) {
        SCOPED_TRACE(path);
        auto const answer = framework::answer_page_request(fixture_pages, path, program_policy);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.content_type, "text/html");
        EXPECT_EQ(answer.content_security_policy, policy_with_hashes);
        // Only the start of the body is compared, since the paths reach different pages.
        EXPECT_EQ(std::string_view(reinterpret_cast<char const*>(answer.body.data()), 15),
                  "<!DOCTYPE html>");
    }
}

TEST(AnswerPageRequest, SendsOtherPagesWithoutAPolicy)
{
    struct Case {
        std::string_view path, content_type;
    };
    // Pages that aren't HTML get no policy even when the program has one, and an empty file is
    // still served.
    constexpr Case cases[] = {
        { "/setup.js", "text/javascript" },
        { "/icons.js", "text/javascript" },
        { "/setup.css", "text/css" },
        { "/style.css", "text/css" },
        { "/images/logo small.svg", "image/svg+xml" },
        { "/empty.txt", "text/plain" },
        { "/data/noise.txt", "text/plain" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const answer = framework::answer_page_request(fixture_pages, c.path, program_policy);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.content_type, c.content_type);
        EXPECT_EQ(answer.body, fixture::page_file(c.path));
        EXPECT_FALSE(answer.content_security_policy.has_value());
    }
}

TEST(AnswerPageRequest, SendsNoPolicyForAProgramWithout)
{
    // An empty policy text means no policy, even for an HTML page.
    auto const answer = framework::answer_page_request(fixture_pages, "/index.html", "");
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.content_security_policy.has_value());
}

TEST(ContentType, FollowsTheExtensionOfTheKey)
{
    struct Case {
        std::string_view key, content_type;
    };
    // Only lowercase extensions are known, and only the last extension counts, so .HTML and
    // .html.gz fall back to application/octet-stream.
    constexpr Case cases[] = {
        { "/index.html", "text/html" },
        { "/style.css", "text/css" },
        { "/settings.js", "text/javascript" },
        { "/module.mjs", "text/javascript" },
        { "/data.json", "application/json" },
        { "/icon.svg", "image/svg+xml" },
        { "/icon.png", "image/png" },
        { "/photo.jpg", "image/jpeg" },
        { "/photo.jpeg", "image/jpeg" },
        { "/icon.ico", "image/vnd.microsoft.icon" },
        { "/font.woff2", "font/woff2" },
        { "/notes.txt", "text/plain" },
        { "/archive.bin", "application/octet-stream" },
        { "/no-extension", "application/octet-stream" },
        { "/page.HTML", "application/octet-stream" },
        { "/page.html.gz", "application/octet-stream" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(framework::content_type(c.key), c.content_type);
    }
}

TEST(PolicyWithHashes, PutsEachKindOfHashIntoItsDirective)
{
    constexpr framework::PolicyHash hashes[] = {
        { framework::PolicyHashKind::Script, "'sha256-a'" },
        { framework::PolicyHashKind::Style, "'sha256-b'" },
        { framework::PolicyHashKind::Script, "'sha256-c'" },
    };
    struct Case {
        std::string_view policy, expected;
    };
    // Directive names match without regard to case and keep their spelling. Surrounding spaces and
    // empty directives are dropped. A name such as script-srcx is not script-src, so in the last
    // case both directives are added after default-src.
    constexpr Case cases[] = {
        { "script-src 'self'; style-src 'self'",
          "script-src 'self' 'sha256-a' 'sha256-c'; style-src 'self' 'sha256-b'" },
        // A missing directive starts from what default-src allowed.
        { "default-src 'self' data:",
          "default-src 'self' data:; script-src 'self' data: 'sha256-a' 'sha256-c'; style-src "
          "'self' data: 'sha256-b'" },
        // Without either, nothing restricts scripts or styles: adding hashes would.
        { "img-src 'self'", "img-src 'self'" },
        { "  SCRIPT-SRC 'self' ;;style-src 'none';  ",
          "SCRIPT-SRC 'self' 'sha256-a' 'sha256-c'; style-src 'none' 'sha256-b'" },
        { "script-srcx 'self'; default-src 'none'",
          "script-srcx 'self'; default-src 'none'; script-src 'none' 'sha256-a' 'sha256-c'; "
          "style-src 'none' 'sha256-b'" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.policy);
        EXPECT_EQ(framework::policy_with_hashes(c.policy, hashes), c.expected);
    }
}

TEST(PolicyWithHashes, LeavesThePolicyAsItIsWithoutHashes)
{
    // With no hashes the policy text comes back unchanged.
    EXPECT_EQ(framework::policy_with_hashes(program_policy, {}), program_policy);
}
