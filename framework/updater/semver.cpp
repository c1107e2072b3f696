/*
 * Parses, prints and orders semantic versions. parse_semver first cuts the build part after the
 * first "+", then the pre-release part after the first "-" of what remains, and then requires
 * exactly three numeric fields. Each failure carries a short reason that parse_semver prefixes
 * with the whole text. semver_text rebuilds the canonical form from the fields. compare_precedence
 * orders by the numbers and the pre-release identifiers, and compare_versions adds the build
 * identifiers as a final tie-break using the same list comparison.
 */
#include "framework/updater/semver.h"

#include <algorithm>
#include <charconv>

namespace framework::updater {

static bool is_digits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

static bool is_identifier(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// Always yields at least one part: an empty text gives one empty part, and "a..b" gives "a", "",
// "b". These empty parts then fail the callers' checks.
static std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

static Result<std::uint64_t> parse_number(std::string_view text, std::string_view what)
{
    if (!is_digits(text))
        return fail(std::string(what) + " is not a number");
    // The digit check comes first so that from_chars sees only digits. This check rejects "01" but
    // keeps "0".
    if (text.size() > 1 && text.front() == '0')
        return fail(std::string(what) + " has a leading zero");
    std::uint64_t value = 0;
    // With only digits present, from_chars can fail only by going past 2^64-1; for example
    // "18446744073709551616" gives result_out_of_range.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return fail(std::string(what) + " is too large");
    return value;
}

static Result<std::vector<std::string>>
parse_identifiers(std::string_view text, std::string_view what, bool numeric_without_leading_zero)
{
    std::vector<std::string> identifiers;
    for (auto part : split(text, '.')) {
        if (!is_identifier(part))
            return fail(std::string(what) + " has an empty or invalid identifier");
        // Only the pre-release part passes true. Build identifiers such as "007" are therefore
        // accepted, which is why compare_numeric breaks ties by length.
        if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 &&
            part.front() == '0')
            return fail(std::string(what) + " has a numeric identifier with a leading zero");
        identifiers.emplace_back(part);
    }
    return identifiers;
}

static Result<SemVer> parse_parts(std::string_view text)
{
    SemVer version;
    // The build part is cut first because build identifiers may contain "-". In "1.0.0-rc.1+b-2"
    // the first "+" splits off "b-2", and the first "-" of "1.0.0-rc.1" then splits off "rc.1".
    // Later "-" signs inside the pre-release stay in its identifiers.
    auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        version.build = TRY(parse_identifiers(text.substr(plus + 1), "build metadata", false));
        text = text.substr(0, plus);
    }
    auto minus = text.find('-');
    if (minus != std::string_view::npos) {
        version.pre_release = TRY(parse_identifiers(text.substr(minus + 1), "pre-release", true));
        text = text.substr(0, minus);
    }
    auto numbers = split(text, '.');
    if (numbers.size() != 3)
        return fail("expected major.minor.patch");
    version.major = TRY(parse_number(numbers[0], "major"));
    version.minor = TRY(parse_number(numbers[1], "minor"));
    version.patch = TRY(parse_number(numbers[2], "patch"));
    return version;
}

Result<SemVer> parse_semver(std::string_view text)
{
    auto version = parse_parts(text);
    if (!version)
        return fail("Invalid semantic version \"" + std::string(text) + "\": " + version.error());
    return version;
}

static std::string joined(std::vector<std::string> const& identifiers)
{
    std::string text;
    for (auto const& identifier : identifiers) {
        if (!text.empty())
            text += '.';
        text += identifier;
    }
    return text;
}

std::string semver_text(SemVer const& version)
{
    auto text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                std::to_string(version.patch);
    // Appended piece by piece: a literal plus a new string trips g++ 12's -Wrestrict at -O3.
    if (!version.pre_release.empty()) {
        text += '-';
        text += joined(version.pre_release);
    }
    if (!version.build.empty()) {
        text += '+';
        text += joined(version.build);
    }
    return text;
}

// Numeric texts by value (leading zeros aside), then by length so "01" ranks above "1".
static std::strong_ordering compare_numeric(std::string_view a, std::string_view b)
{
    // An all-zero text such as "000" becomes empty, so it equals "0" by value and is then ranked
    // by length.
    auto significant = [](std::string_view text) {
        auto first = text.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : text.substr(first);
    };
    auto a_value = significant(a);
    auto b_value = significant(b);
    // Once leading zeros are gone, a longer significant part is the larger number: "12" against
    // "9" is decided here by length, 2 against 1. Parts of equal length compare digit by digit as
    // text.
    if (auto order = a_value.size() <=> b_value.size(); order != 0)
        return order;
    if (auto order = a_value.compare(b_value) <=> 0; order != 0)
        return order;
    // Example: "01" and "1" have the same value; the lengths 2 and 1 then rank "01" above "1".
    return a.size() <=> b.size();
}

static std::strong_ordering compare_identifier_lists(std::vector<std::string> const& a,
                                                     std::vector<std::string> const& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool a_numeric = is_digits(a[i]);
        bool b_numeric = is_digits(b[i]);
        std::strong_ordering order = std::strong_ordering::equal;
        // A numeric identifier ranks below an alphanumeric one, so "1" comes before "alpha". Two
        // alphanumeric identifiers compare byte by byte.
        if (a_numeric && b_numeric)
            order = compare_numeric(a[i], b[i]);
        else if (a_numeric != b_numeric)
            order = a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
        else
            order = a[i].compare(b[i]) <=> 0;
        if (order != 0)
            return order;
    }
    // When one list is a prefix of the other, the longer one ranks above, so "alpha" comes before
    // "alpha.1". Equal lists compare as equal.
    return a.size() <=> b.size();
}

std::strong_ordering compare_precedence(SemVer const& a, SemVer const& b)
{
    if (auto order = a.major <=> b.major; order != 0)
        return order;
    if (auto order = a.minor <=> b.minor; order != 0)
        return order;
    if (auto order = a.patch <=> b.patch; order != 0)
        return order;
    // A version without a pre-release ranks above one with it, so 1.0.0 is above 1.0.0-rc.1.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    return compare_identifier_lists(a.pre_release, b.pre_release);
}

std::strong_ordering compare_versions(SemVer const& a, SemVer const& b)
{
    if (auto order = compare_precedence(a, b); order != 0)
        return order;
    // An empty build list is a prefix of every list, so a version without build metadata ranks
    // below one with it at equal precedence.
    return compare_identifier_lists(a.build, b.build);
}

} // namespace framework::updater
