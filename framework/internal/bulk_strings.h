#pragma once

#include "base/result.h"
#include "base/unique_fd.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace framework::internal {

// The engine copies a message several times on its way between the program and a page, which
// for the text of a large image (tens of megabytes) took longer than all else the page did with
// it. Strings of bulk_string_size bytes and more therefore travel beside the message: one after
// another in a sealed memory file that goes with a message between the program and the page
// extension (framework/web_extension), while the message itself carries {bulk: index} in their
// place. Both sides fall back to the message alone while no extension runs in the page.
inline constexpr std::size_t bulk_string_size = std::size_t(1) << 20;

// The messages between the program and the extension of a page. The two bulk messages carry
// the parameters (t id, at lengths) and the memory file.
inline constexpr char extension_ready_message[] = "framework.extension-ready"; // from the page
inline constexpr char bulk_answer_message[] = "framework.bulk-answer";         // to the page
inline constexpr char bulk_arguments_message[] = "framework.bulk-arguments";   // from the page
// To the page, whose window has hidden: the garbage of its scripts is collected now, not when the
// engine would next get to it (an idle page allocates nothing, so perhaps never).
inline constexpr char collect_garbage_message[] = "framework.collect-garbage";
// The parameters' type.
inline constexpr char bulk_parameters_type[] = "(tat)";

// A sealed memory file holding the strings one after another. Fails with the system's text.
Result<UniqueFd> write_bulk_strings(std::span<std::string_view const> strings);

// The strings of such a file, cut by their lengths in order. Fails when the file holds fewer
// bytes than the lengths add up to, or with the system's text.
Result<std::vector<std::string>> read_bulk_strings(int fd, std::span<std::uint64_t const> lengths);

} // namespace framework::internal
