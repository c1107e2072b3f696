#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace framework {

// A glob over a window or webview label, or over a page URL: "*" matches any run of
// characters, "?" one character, "[abc]" or "[a-z]" one of a class and "[!abc]" one outside it
// ("]" right after the opening "[" or "[!" belongs to the class); any other character matches
// itself, so "[*]" matches a literal "*". Characters are bytes: labels are ASCII words.
class GlobPattern {
  public:
    // Fails with "invalid glob pattern: " + the text when a class is left open.
    static Result<GlobPattern> parse(std::string_view text);

    bool matches(std::string_view text) const;
    std::string const& text() const { return m_text; }

  private:
    explicit GlobPattern(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

} // namespace framework
