#include "framework/glob_pattern.h"

#include <utility>

namespace framework {

// The index of the "]" that closes the class opened at open, or npos when none does.
static std::size_t class_end(std::string_view pattern, std::size_t open)
{
    auto first = open + 1;
    if (first < pattern.size() && pattern[first] == '!')
        ++first;
    // A "]" right at the start is a member, not the end.
    return pattern.find(']', first + 1);
}

// Whether the class opened at open holds c; end is its closing "]".
static bool class_holds(std::string_view pattern, std::size_t open, std::size_t end, char c)
{
    auto index = open + 1;
    bool const negated = pattern[index] == '!';
    if (negated)
        ++index;
    bool held = false;
    while (index < end) {
        auto const low = pattern[index];
        if (index + 2 < end && pattern[index + 1] == '-') {
            auto const high = pattern[index + 2];
            held = held || (low <= c && c <= high);
            index += 3;
        } else {
            held = held || low == c;
            ++index;
        }
    }
    return held != negated;
}

Result<GlobPattern> GlobPattern::parse(std::string_view text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '[')
            continue;
        auto const end = class_end(text, index);
        if (end == std::string_view::npos)
            return fail("invalid glob pattern: " + std::string(text));
        index = end;
    }
    return GlobPattern(std::string(text));
}

bool GlobPattern::matches(std::string_view text) const
{
    std::string_view const pattern = m_text;
    std::size_t p = 0;
    std::size_t t = 0;
    // Where the last "*" resumes in the pattern, and how much of the text it has taken so far.
    std::size_t star_resume = std::string_view::npos;
    std::size_t star_taken = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            auto const c = pattern[p];
            if (c == '*') {
                while (p < pattern.size() && pattern[p] == '*')
                    ++p;
                star_resume = p;
                star_taken = t;
                continue;
            }
            if (c == '[') {
                auto const end = class_end(pattern, p);
                if (class_holds(pattern, p, end, text[t])) {
                    p = end + 1;
                    ++t;
                    continue;
                }
            } else if (c == '?' || c == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (star_resume == std::string_view::npos)
            return false;
        // Let the last "*" take one more character and try again from there.
        p = star_resume;
        t = ++star_taken;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace framework
