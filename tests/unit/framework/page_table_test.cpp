/*
 * Checks the embedded page table built from a fixture folder: exact-key lookups return each file's
 * bytes, a damaged compressed stream loses only its own page, listed entries sit in the slot that
 * key_slot computes, and policy hashes join the table's global script hashes with a page's own.
 * Most tests read the shared fixture_pages table directly. Tests that need changes either copy it
 * and give the copy edited hash lists, or wrap a single stream in a TableWithStream, so
 * fixture_pages itself is never altered. A table made from an empty folder is checked last.
 */
#include "framework/page_table.h"

#include "tests/unit/framework/page_table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using fixture::fixture_pages;

TEST(EmbeddedPageTable, FindsEveryFileOfTheFolderUnderItsKey)
{
    // Fixing the count at 13 makes an added or removed fixture file fail here before it changes
    // what the loop covers.
    auto const keys = fixture::folder_keys();
    ASSERT_EQ(keys.size(),
              13u); // Nested folders, an empty file and a page larger than the buffers included.
    // The table holds exactly the folder's files: as many entries as keys, and each key found with
    // the bytes page_file gives for it.
    EXPECT_EQ(fixture_pages.list_pages().size(), keys.size());
    for (auto const& key : keys) {
        SCOPED_TRACE(key);
        auto const page = fixture_pages.get_page(key);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(*page, fixture::page_file(key));
    }
}

TEST(EmbeddedPageTable, FindsOnlyKeysStoredExactly)
{
    // The exact key is checked first, so every miss below can only come from the changed spelling.
    ASSERT_TRUE(fixture_pages.get_page("/setup.html").has_value());
    // Lookup does no normalising: a missing leading slash, changed case, surrounding spaces, a
    // doubled slash, a dropped extension, a percent-encoded space, a bare folder path, the empty
    // key and the root all miss.
    for (std::string_view key : { "setup.html", "/SETUP.html", "/Setup.html", "/setup.HTML",
                                  "/setup.html ", " /setup.html", "//setup.html", "/setup",
                                  "/images/logo%20small.svg", "/guide/", "", "/" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(fixture_pages.get_page(key).has_value());
    }
}

TEST(EmbeddedPageTable, GivesNoneForAStreamThatDoesNotDecode)
{
    auto const stream = fixture::stored_stream("/setup.html");
    // The guard keeps the cuts below meaningful: with a 20-byte stream, cut_short keeps 10 bytes
    // and last_byte_missing keeps 19, both non-empty and shorter than the whole.
    ASSERT_GT(stream.size(), 8u);
    auto cut_short = std::vector(stream.begin(), stream.begin() + stream.size() / 2);
    auto last_byte_missing = std::vector(stream.begin(), stream.end() - 1);
    auto trailing_bytes = stream;
    trailing_bytes.push_back(0);
    auto flipped = stream;
    // Every third byte from index 2 is changed, so a 20-byte stream is altered at indices 2, 5, 8,
    // 11, 14 and 17.
    for (std::size_t i = 2; i < flipped.size(); i += 3)
        flipped[i] ^= 0xa5;
    struct Case {
        std::string_view name;
        std::vector<std::uint8_t> stream;
    };
    // The trailing-bytes case requires the decoder to refuse data after the stream's end rather
    // than stop reading early, and the last case is text that was never compressed at all.
    Case const cases[] = {
        { "cut short", cut_short },
        { "last byte missing", last_byte_missing },
        { "trailing bytes", trailing_bytes },
        { "flipped bytes", flipped },
        { "empty", {} },
        { "not brotli", fixture::bytes_of("<!DOCTYPE html>") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TableWithStream const damaged("/setup.html", c.stream);
        EXPECT_FALSE(damaged.table().get_page("/setup.html").has_value());
        // Only its own page is lost.
        EXPECT_EQ(damaged.table().get_page("/index.html"), fixture::page_file("/index.html"));
    }
}

TEST(EmbeddedPageTable, ListsEntriesInSlotOrderWithTheirStoredStreams)
{
    auto const entries = fixture_pages.list_pages();
    // The order of list_pages is the slot order: key_slot, with the table's hash key and
    // displacements over entries.size() slots, must return each entry's own index.
    for (std::size_t slot = 0; slot < entries.size(); ++slot) {
        auto const& entry = entries[slot];
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(framework::key_slot(entry.key, fixture_pages.pages_hash_key,
                                      fixture_pages.pages_displacements, entries.size()),
                  slot);

        auto const file = fixture::page_file(entry.key);
        // Stored as a compressed stream, not as the file: a 22-bit window in its first bits.
        if (!file.empty()) {
            ASSERT_FALSE(entry.data.empty());
            EXPECT_EQ(entry.data[0] & 0x0f, 0x0b);
        }
        // Only files over 200 bytes must shrink; a small file may grow by the compressed format's
        // fixed overhead.
        if (file.size() > 200) {
            EXPECT_LT(entry.data.size(), file.size());
        }
        // Rebuilding a one-stream table from the listed bytes and decoding them shows that
        // list_pages hands out the exact stream that decodes back to the file.
        fixture::TableWithStream const table(entry.key, { entry.data.begin(), entry.data.end() });
        EXPECT_EQ(table.table().get_page(entry.key), file);
    }
}

TEST(EmbeddedPageTable, CarriesTheInjectedScriptHashesForEveryKey)
{
    // A non-HTML file, a key not in the table and the empty key all get the same two global script
    // hashes in the same order, so the global list does not depend on the key being found.
    for (std::string_view key :
         { "/setup.html", "/index.html", "/style.css", "/missing.html", "" }) {
        SCOPED_TRACE(key);
        auto const hashes = fixture_pages.page_policy_hashes(key);
        ASSERT_EQ(hashes.size(), 2u);
        EXPECT_EQ(hashes[0].kind, framework::PolicyHashKind::Script);
        EXPECT_EQ(hashes[0].source, fixture::page_api_hash);
        EXPECT_EQ(hashes[1].kind, framework::PolicyHashKind::Script);
        EXPECT_EQ(hashes[1].source, fixture::drag_hash);
    }
}

TEST(EmbeddedPageTable, HasAnEmptyHashListForEachHtmlPage)
{
    std::vector<std::string> keys;
    // There is one list per HTML page, placed by the same slot scheme as the pages but with its
    // own hash key and displacements; no fixture page carries hashes of its own.
    auto const lists = fixture_pages.page_hash_lists;
    for (std::size_t slot = 0; slot < lists.size(); ++slot) {
        SCOPED_TRACE(lists[slot].key);
        keys.emplace_back(lists[slot].key);
        EXPECT_TRUE(lists[slot].hashes.empty());
        EXPECT_EQ(framework::key_slot(lists[slot].key, fixture_pages.lists_hash_key,
                                      fixture_pages.lists_displacements, lists.size()),
                  slot);
    }
    // Sorting makes the comparison independent of slot order, which depends on the hash key.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string> { "/editor.html", "/guide/index.html", "/index.html",
                                                "/setup.html" }));
}

TEST(EmbeddedPageTable, AddsAPageOwnHashesAfterTheGlobalOnes)
{
    constexpr framework::PolicyHash own[] = { { framework::PolicyHashKind::Style,
                                                "'sha256-own'" } };
    // The lists are copied into a vector the test can edit, and only the copied table uses them,
    // so fixture_pages stays unchanged for the other tests.
    std::vector<framework::PageHashList> lists(fixture_pages.page_hash_lists.begin(),
                                               fixture_pages.page_hash_lists.end());
    for (auto& list : lists) {
        if (list.key == "/setup.html")
            list.hashes = own;
    }
    auto table = fixture_pages;
    table.page_hash_lists = lists;

    // The two global script hashes come first and the page's own style hash is third; /index.html,
    // whose list stayed empty, still gets only the two.
    auto const hashes = table.page_policy_hashes("/setup.html");
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[2].kind, framework::PolicyHashKind::Style);
    EXPECT_EQ(hashes[2].source, "'sha256-own'");
    EXPECT_EQ(table.page_policy_hashes("/index.html").size(), 2u);
}

TEST(EmbeddedPageTable, EmptyFolderGivesATableThatFindsNothing)
{
    // Unlike fixture_pages, which gives the two global hashes even for keys it lacks, this table
    // gives none, so the global list belongs to each table.
    auto const& table = fixture::no_pages;
    EXPECT_TRUE(table.list_pages().empty());
    EXPECT_TRUE(table.page_policy_hashes("/index.html").empty());
    for (std::string_view key : { "/index.html", "", "/" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(table.get_page(key).has_value());
    }
}
