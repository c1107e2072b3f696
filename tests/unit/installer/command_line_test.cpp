#include "installer/command_line.h"

#include <gtest/gtest.h>

namespace {

// What a scan found, as a line of its own: the kind, the set flags, then the texts.
std::string described(installer::CommandLine const& scanned)
{
    auto const& modes = scanned.modes;
    std::string text = modes.kind == installer::RunKind::Silent    ? "silent"
                       : modes.kind == installer::RunKind::Passive ? "passive"
                                                                   : "interactive";
    if (modes.update)
        text += " update";
    if (modes.no_shortcuts)
        text += " no-shortcuts";
    if (modes.start_afterwards)
        text += " start";
    if (!modes.start_arguments.empty())
        text += " args[" + modes.start_arguments + "]";
    if (scanned.install_folder)
        text += " folder[" + *scanned.install_folder + "]";
    if (scanned.run_in_place_folder)
        text += " in-place[" + *scanned.run_in_place_folder + "]";
    return text;
}

} // namespace

TEST(CommandLine, ReadsOptionsByQuotationCaseAndPrefixRules)
{
    struct Case {
        std::string_view line, found;
    };
    constexpr Case cases[] = {
        { "", "interactive" },
        { "/S /NS /D=/opt/Quillmark", "silent no-shortcuts folder[/opt/Quillmark]" },
        { "/S /UPDATE /R /ARGS --tray", "silent update start args[--tray]" },
        // Letter case and prefixes: "/p" and "/passive" are passive mode, "/nsx" is "/NS".
        { "/p", "passive" },
        { "/passive /update /nsx", "passive update no-shortcuts" },
        // "/S" is the engine's own word, exactly so written.
        { "/s", "interactive" },
        { "/SILENT", "interactive" },
        { "/S /P", "silent" },
        // Unknown options and words are no options.
        { "/S /FOO --bar /Xyz", "silent" },
        // Quoted stretches hide options, whichever quote opens them.
        { "/ARGS \"/NS\"", "interactive args[/NS]" },
        { "/ARGS '--x /NS' /R", "interactive start args[--x /NS]" },
        { "/ARGS `/P` /UPDATE", "interactive update args[/P]" },
        { "--name=\"a /NS b\"", "interactive" },
        // The value ends at the next "/" outside quotation, without the blanks around it.
        { "/ARGS   --tray --x   /R", "interactive start args[--tray --x]" },
        { "/R /ARGS", "interactive start" },
        // "/D=" takes the rest of the line, blanks and "/" included, and is not searched.
        { "/S /D=/opt/My Apps/Quillmark", "silent folder[/opt/My Apps/Quillmark]" },
        { "/S /D=/opt/Programs/Releases/NS", "silent folder[/opt/Programs/Releases/NS]" },
        { "/D=", "interactive" },
        { "/S /D=  ", "silent" },
        { "/S _?=/opt/Quillmark", "silent in-place[/opt/Quillmark]" },
        { "/P _?=/opt/My Apps/Quillmark", "passive in-place[/opt/My Apps/Quillmark]" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(described(installer::scan_command_line(c.line)), c.found);
    }
}

TEST(CommandLine, JoinsArgumentsWithSingleSpaces)
{
    // A shell that split an unquoted folder gives the same line as one that kept it whole.
    char const* split[] = { "/S", "/D=/opt/My", "Apps/Quillmark" };
    char const* whole[] = { "/S", "/D=/opt/My Apps/Quillmark" };
    EXPECT_EQ(installer::joined_command_line(split), "/S /D=/opt/My Apps/Quillmark");
    EXPECT_EQ(installer::joined_command_line(whole), "/S /D=/opt/My Apps/Quillmark");
    EXPECT_EQ(installer::joined_command_line({}), "");
}
