#pragma once

#include "embedded/fixture_fixture_pages.h"
#include "embedded/fixture_no_pages.h"

#include "tests/support/file_bytes.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The fixture folder that tests/CMakeLists.txt embeds as fixture::fixture_pages, with the two
// injected scripts whose hashes the table carries.
namespace fixture {

inline std::filesystem::path const pages_dir = std::filesystem::path(PAGE_FIXTURE_DIR) / "pages";

// The hashes of scripts/page_api.js and scripts/drag.js, as `openssl dgst -sha256 -binary | base64`
// gives them.
constexpr std::string_view page_api_hash = "'sha256-2JNyB2npigvZwuFBJlUeeZEfOsdv70PMlC4uTdhLMUM='";
constexpr std::string_view drag_hash = "'sha256-n5eotJclhtIVa7dAdWf1S3OMtQK3wp/mbN5P5tlBnt8='";

inline std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return { text.begin(), text.end() };
}

// The bytes of the fixture page stored under key ("/" + its path in the folder).
inline std::vector<std::uint8_t> page_file(std::string_view key)
{
    return bytes_of(test::file_bytes(pages_dir / key.substr(1)));
}

// The keys of every file in the fixture folder.
inline std::vector<std::string> folder_keys()
{
    std::vector<std::string> keys;
    for (auto const& item : std::filesystem::recursive_directory_iterator(pages_dir)) {
        if (item.is_regular_file())
            keys.push_back("/" + item.path().lexically_relative(pages_dir).generic_string());
    }
    return keys;
}

// A copy of the fixture table in which the entry under key holds other bytes.
class TableWithStream {
  public:
    TableWithStream(std::string_view key, std::vector<std::uint8_t> stream)
        : m_entries(fixture_pages.page_entries.begin(), fixture_pages.page_entries.end()),
          m_stream(std::move(stream)), m_table(fixture_pages)
    {
        for (auto& entry : m_entries) {
            if (entry.key == key)
                entry.data = m_stream;
        }
        m_table.page_entries = m_entries;
    }
    TableWithStream(TableWithStream const&) = delete;
    TableWithStream& operator=(TableWithStream const&) = delete;

    framework::EmbeddedPageTable const& table() const { return m_table; }

  private:
    std::vector<framework::PageEntry> m_entries;
    std::vector<std::uint8_t> m_stream;
    framework::EmbeddedPageTable m_table;
};

// The stored stream of a key in the fixture table.
inline std::vector<std::uint8_t> stored_stream(std::string_view key)
{
    for (auto const& entry : fixture_pages.list_pages()) {
        if (entry.key == key)
            return { entry.data.begin(), entry.data.end() };
    }
    return {};
}

} // namespace fixture
