#pragma once

#include "framework/page_table.h"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace framework::internal {

// The address a window definition's page is loaded from: that page of the page table under the
// framework's own scheme. Windows show no page of any other address.
std::string page_uri(std::string_view url);

// Whether a document address is one of the program's own pages: only pages of the framework's
// scheme are.
bool is_local_page(std::string_view uri);

// Serves the framework's scheme in this web context from the page table, HTML pages with the
// policy (its hashes inserted) in their Content-Security-Policy header. Both must outlive the
// context.
void register_page_server(WebKitWebContext* context, EmbeddedPageTable const& pages,
                          std::string const& policy);

} // namespace framework::internal
