#include "tools/table_source.h"

#include <cstdio>
#include <span>

namespace tools {

namespace {

bool is_identifier(std::string_view name)
{
    auto const letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    auto const digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name.front()))
        return false;
    for (char c : name) {
        if (!letter(c) && !digit(c))
            return false;
    }
    return true;
}

struct QualifiedName {
    std::string namespaces; // "a::b", or empty at global scope.
    std::string name;
};

Result<QualifiedName> split_symbol(std::string_view symbol)
{
    QualifiedName qualified;
    std::string_view rest = symbol;
    for (;;) {
        auto const separator = rest.find("::");
        auto const part = rest.substr(0, separator);
        if (!is_identifier(part))
            return fail("not a C++ name: " + std::string(symbol));
        if (separator == std::string_view::npos) {
            qualified.name = part;
            return qualified;
        }
        if (!qualified.namespaces.empty())
            qualified.namespaces += "::";
        qualified.namespaces += part;
        rest.remove_prefix(separator + 2);
    }
}

std::string hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// A list's initializer: the array's name, or "{}" for an empty list, which has no array.
std::string list_of(bool empty, std::string const& array_name)
{
    return empty ? "{}" : array_name;
}

std::string byte_array(std::string const& name, std::span<std::uint8_t const> bytes)
{
    std::string text = "constexpr std::uint8_t " + name + "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += i % 16 == 0 ? "\n    " : " ";
        text += hex(bytes[i], 2) + ",";
    }
    return text + "\n};\n";
}

std::string displacement_array(std::string const& name,
                               std::vector<framework::DisplacementPair> const& pairs)
{
    if (pairs.empty())
        return {};
    std::string text = "constexpr framework::DisplacementPair " + name + "[] = {\n";
    for (auto const& pair : pairs)
        text += "    { " + std::to_string(pair.d1) + "u, " + std::to_string(pair.d2) + "u },\n";
    return text + "};\n";
}

std::string page_arrays(std::vector<StoredPage> const& pages)
{
    std::string text;
    for (std::size_t slot = 0; slot < pages.size(); ++slot) {
        if (!pages[slot].data.empty())
            text += byte_array("page_" + std::to_string(slot), pages[slot].data);
    }
    if (pages.empty())
        return text;
    text += "constexpr framework::PageEntry page_entries[] = {\n";
    for (std::size_t slot = 0; slot < pages.size(); ++slot) {
        auto const& page = pages[slot];
        text += "    { " + string_view_literal(page.key) + ", " +
                list_of(page.data.empty(), "page_" + std::to_string(slot)) + " },\n";
    }
    return text + "};\n";
}

std::string hash_arrays(TableLayout const& layout)
{
    std::string text;
    if (!layout.global_hashes.empty()) {
        text += "constexpr framework::PolicyHash global_hashes[] = {\n";
        for (auto const& source : layout.global_hashes)
            text +=
                "    { framework::PolicyHashKind::Script, " + string_view_literal(source) + " },\n";
        text += "};\n";
    }
    if (!layout.page_hash_lists.empty()) {
        text += "constexpr framework::PageHashList page_hash_lists[] = {\n";
        for (auto const& key : layout.page_hash_lists)
            text += "    { " + string_view_literal(key) + ", {} },\n";
        text += "};\n";
    }
    return text;
}

std::string table_initializer(TableLayout const& layout)
{
    return "{\n    " + list_of(layout.pages_displacements.empty(), "pages_displacements") +
           ",\n    " + list_of(layout.page_entries.empty(), "page_entries") + ",\n    " +
           hex(layout.pages_hash_key, 16) + "ull,\n    " +
           list_of(layout.global_hashes.empty(), "global_hashes") + ",\n    " +
           list_of(layout.lists_displacements.empty(), "lists_displacements") + ",\n    " +
           list_of(layout.page_hash_lists.empty(), "page_hash_lists") + ",\n    " +
           hex(layout.lists_hash_key, 16) + "ull,\n}";
}

std::string in_namespace(std::string const& namespaces, std::string const& body)
{
    if (namespaces.empty())
        return body;
    return "namespace " + namespaces + " {\n\n" + body + "\n}\n";
}

} // namespace

std::string string_view_literal(std::string_view bytes)
{
    std::string text = "std::string_view { \"";
    for (char c : bytes) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '/' || c == '_' ||
                           c == '-' || c == '\'' || c == '=' || c == '+';
        if (plain) {
            text += c;
            continue;
        }
        // Three digits always: a following digit can never extend the escape.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(c));
        text += escape;
    }
    return text + "\", " + std::to_string(bytes.size()) + " }";
}

Result<TableSources> table_sources(TableLayout const& layout, std::string_view symbol,
                                   std::string_view header_include)
{
    auto const qualified = TRY(split_symbol(symbol));
    std::string const notice = "// Generated by the page table generator. Do not edit.\n";

    TableSources sources;
    sources.header =
        notice + "#pragma once\n\n#include \"framework/page_table.h\"\n\n" +
        in_namespace(qualified.namespaces,
                     "extern framework::EmbeddedPageTable const " + qualified.name + ";\n");

    sources.source = notice + "#include \"" + std::string(header_include) +
                     "\"\n\n#include <cstdint>\n#include <string_view>\n\nnamespace {\n\n" +
                     displacement_array("pages_displacements", layout.pages_displacements) +
                     page_arrays(layout.page_entries) + hash_arrays(layout) +
                     displacement_array("lists_displacements", layout.lists_displacements) +
                     "\n}\n\n" +
                     in_namespace(qualified.namespaces,
                                  "constinit framework::EmbeddedPageTable const " + qualified.name +
                                      " " + table_initializer(layout) + ";\n");
    return sources;
}

} // namespace tools
