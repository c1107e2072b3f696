#pragma once

#include "base/result.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework::updater {

// A Semantic Versioning 2.0.0 version: major.minor.patch, dot-separated pre-release and build
// identifiers (without their "-" and "+").
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
};

// Reads a version text in the strict grammar: numbers without leading zeros that fit in 64 bits,
// non-empty identifiers of [0-9A-Za-z-], numeric pre-release identifiers without leading zeros.
// Fails with "Invalid semantic version \"<text>\": <reason>".
Result<SemVer> parse_semver(std::string_view text);

// The canonical text: major.minor.patch, then "-" pre-release and "+" build when present.
std::string semver_text(SemVer const& version);

// Precedence: the numbers, then the pre-release (a version without one ranks above one with it;
// numeric identifiers compare as numbers and below alphanumeric ones, which compare in ASCII
// order; a longer list ranks above its prefix). Build metadata is ignored.
std::strong_ordering compare_precedence(SemVer const& a, SemVer const& b);

// Precedence, then the build metadata as a last tie-break: none ranks below some, identifiers
// compare as in the pre-release part except that numeric ones may carry leading zeros (their
// value decides first, then the shorter text ranks lower).
std::strong_ordering compare_versions(SemVer const& a, SemVer const& b);

} // namespace framework::updater
