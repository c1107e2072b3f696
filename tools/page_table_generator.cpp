// Embeds a page folder into a program: writes the C++ header and source of one
// framework::EmbeddedPageTable constant. Usage:
//   page_table_generator --symbol=NAME --header=FILE --source=FILE --header-include=TEXT
//       --root=DIR [--page=FILE]... [--script=FILE]...
// Each page is a file below DIR and is stored under "/" + its path relative to DIR; each script
// is one the page server injects, whose hash goes into every HTML page's policy.

#include "base/concat.h"
#include "tools/page_compression.h"
#include "tools/policy_hash.h"
#include "tools/table_layout.h"
#include "tools/table_source.h"

#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace tools;

// The command line's options: the five single ones are required, while pages and scripts may
// repeat and keep their order.
struct Arguments {
    std::string symbol;
    std::filesystem::path header;
    std::filesystem::path source;
    std::string header_include;
    std::filesystem::path root;
    std::vector<std::filesystem::path> pages;
    std::vector<std::filesystem::path> scripts;
};

Result<Arguments> parse_arguments(std::span<char* const> arguments)
{
    Arguments parsed;
    // Every argument must be "--name=value" with a non-empty value. The name ends at the first
    // "=", so "--page=a=b" names the file "a=b", and a single-valued option given twice keeps its
    // last value.
    for (std::string_view argument : arguments) {
        auto const equals = argument.find('=');
        auto const name = argument.substr(0, equals);
        auto const value = equals == std::string_view::npos ? "" : argument.substr(equals + 1);
        if (equals == std::string_view::npos || value.empty())
            return fail("expected --name=value, got " + std::string(argument));
        if (name == "--symbol")
            parsed.symbol = value;
        else if (name == "--header")
            parsed.header = value;
        else if (name == "--source")
            parsed.source = value;
        else if (name == "--header-include")
            parsed.header_include = value;
        else if (name == "--root")
            parsed.root = value;
        else if (name == "--page")
            parsed.pages.emplace_back(value);
        else if (name == "--script")
            parsed.scripts.emplace_back(value);
        else
            return fail("unknown option " + std::string(name));
    }
    // Only the five single-valued options are required; giving no pages at all is accepted.
    if (parsed.symbol.empty() || parsed.header.empty() || parsed.source.empty() ||
        parsed.header_include.empty() || parsed.root.empty())
        return fail("--symbol, --header, --source, --header-include and --root are required");
    return parsed;
}

// The file's bytes; a failure names the file, for the build log.
Result<std::string> read_input(std::filesystem::path const& path)
{
    auto bytes = platform::read_file(path.string());
    if (!bytes)
        return fail(path.string() + ": " + bytes.error());
    return bytes;
}

// "/" + the page's path below the root, with "/" between its parts.
Result<std::string> key_of(std::filesystem::path const& root, std::filesystem::path const& page)
{
    // Both paths are normalized first, so root "web" and page "web/./css/site.css" give
    // "css/site.css" and the key "/css/site.css".
    auto const relative = page.lexically_normal().lexically_relative(root.lexically_normal());
    // An empty result means no relative path could be formed, as between a relative and an
    // absolute path; a leading ".." means the page lies outside the root.
    if (relative.empty() || *relative.begin() == "..")
        return fail(page.string() + " is not below " + root.string());
    return concat({ "/", relative.generic_string() });
}

Result<> generate(Arguments const& arguments)
{
    std::vector<StoredPage> pages;
    for (auto const& path : arguments.pages) {
        auto key = TRY(key_of(arguments.root, path));
        // Duplicate keys are refused here, before the file is read, because build_perfect_hash
        // requires distinct keys. Two spellings of one file, such as "web/a.html" and
        // "web/./a.html", give the same key.
        for (auto const& page : pages) {
            if (page.key == key)
                return fail("page given twice: " + path.string());
        }
        auto const bytes = TRY(read_input(path));
        // Pages are stored compressed, while the scripts below are hashed from their raw bytes.
        pages.push_back({ std::move(key), TRY(compress_page(bytes)) });
    }
    std::vector<std::string> script_hashes;
    for (auto const& path : arguments.scripts)
        script_hashes.push_back(sha256_policy_source(TRY(read_input(path))));

    // The layout takes the pages and reorders them into slot order.
    auto const layout = lay_out_table(std::move(pages), std::move(script_hashes));
    auto const sources = TRY(table_sources(layout, arguments.symbol, arguments.header_include));
    // The header is written before the source, each after its parent folders are created; a
    // failure stops the run before the next file.
    for (auto const& [path, text] :
         { std::pair { arguments.header, sources.header }, { arguments.source, sources.source } }) {
        TRY(platform::create_folder_all(path.parent_path().string()));
        TRY(platform::write_file(path.string(), text));
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // argv[0] is the program's own path and is skipped.
    auto arguments = parse_arguments(std::span(argv + 1, argv + argc));
    // A parse failure is carried into the same Result<> so that both kinds of error are reported
    // by one path.
    auto const result = arguments ? generate(*arguments) : Result<>(fail(arguments.error()));
    if (!result) {
        // Errors go to stderr prefixed with the tool's name, and the exit status is 1.
        std::fprintf(stderr, "page_table_generator: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}
