#pragma once

#include "installer/install_plan.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace installer {

// The program's arguments joined by single spaces into one command-line text.
std::string joined_command_line(std::span<char const* const> arguments);

// The value of an option in a command-line text, or nothing when the option is absent. The text
// is scanned from the left, keeping track of quotation (", ' and ` each open and close a quoted
// stretch); a "/" outside quotation followed by the name counts as the option, the name
// compared ignoring letter case and as a prefix ("/p" and "/passive" are both "/P"). The value
// is the text after the name up to the next "/" outside quotation or the end, without the
// blanks around it and without one pair of matching quotes around it.
std::optional<std::string> option_value(std::string_view command_line, std::string_view name);

// A command line read the way the package and the uninstaller read theirs.
struct CommandLine {
    RunModes modes;
    // "/D=" followed by the folder: the last item, running to the end of the text, unquoted.
    // An empty folder counts as none.
    std::optional<std::string> install_folder;
    // The uninstaller's "_?=" followed by the folder, read likewise.
    std::optional<std::string> run_in_place_folder;
};

// Reads "/S" (a whole word, exactly so written), "/D=" and "_?=" (each at the start of a word,
// taking the rest of the text, which is not searched for options), and the options "/P",
// "/NS", "/UPDATE", "/R" and "/ARGS" by option_value's rules.
CommandLine scan_command_line(std::string_view command_line);

} // namespace installer
