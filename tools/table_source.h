#pragma once

#include "base/result.h"
#include "tools/table_layout.h"

#include <string>
#include <string_view>

namespace tools {

struct TableSources {
    std::string header; // Declares the constant.
    std::string source; // Defines it, with all of its data.
};

// The C++ text of a framework::EmbeddedPageTable constant named symbol (a name, or names joined
// by "::" whose leading ones are namespaces) holding the layout. The source includes the header
// as header_include. Fails with "not a C++ name: " + the symbol when it is not one.
Result<TableSources> table_sources(TableLayout const& layout, std::string_view symbol,
                                   std::string_view header_include);

// A C++ expression of type std::string_view for the bytes: a literal with explicit length in
// which everything but letters, digits and " ./_-'=+" is an octal escape.
std::string string_view_literal(std::string_view bytes);

} // namespace tools
