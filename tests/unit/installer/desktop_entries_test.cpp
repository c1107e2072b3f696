#include "installer/desktop_entries.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

TEST(DesktopEntries, PointingAtTheNewProgramChangesOnlyTheProgramOfTheExecValue)
{
    struct Case {
        char const* what;
        std::string old_program;
        std::string new_program;
        std::string exec_before;
        std::string exec_after;
    };
    Case const cases[] = {
        { "arguments", "/opt/Quillmark/quillmark-old", "/opt/Quillmark/quillmark",
          "Exec=/opt/Quillmark/quillmark-old --foo", "Exec=/opt/Quillmark/quillmark --foo" },
        { "a quoted program with blanks and a field code", "/opt/My Apps/quillmark-old",
          "/opt/My Apps/quillmark", "Exec=\"/opt/My Apps/quillmark-old\" --tray %U",
          "Exec=\"/opt/My Apps/quillmark\" --tray %U" },
        { "escaped characters in a quoted argument", "/opt/Quillmark/quillmark-old",
          "/opt/Quillmark/quillmark",
          "Exec=/opt/Quillmark/quillmark-old --name \"a \\\\\"b\\\\\" \\\\$c \\\\\\\\d\" %f %%",
          "Exec=/opt/Quillmark/quillmark --name \"a \\\\\"b\\\\\" \\\\$c \\\\\\\\d\" %f %%" },
        { "blanks around the equals sign and between the words", "/opt/Quillmark/quillmark-old",
          "/opt/Quillmark/quillmark", "Exec = \t/opt/Quillmark/quillmark-old  --foo\t%u",
          "Exec = \t/opt/Quillmark/quillmark  --foo\t%u" },
        { "a program quoted where it need not be", "/opt/Quillmark/quillmark-old",
          "/opt/Quillmark/quillmark", "Exec=\"/opt/Quillmark/quillmark-old\" %F",
          "Exec=/opt/Quillmark/quillmark %F" },
        { "a new program that needs quoting", "/opt/Quillmark/quillmark-old",
          "/opt/My Apps/quillmark", "Exec=/opt/Quillmark/quillmark-old --foo",
          "Exec=\"/opt/My Apps/quillmark\" --foo" },
        { "a per cent sign in the folder", "/opt/100%/quillmark-old", "/opt/100%/quillmark",
          "Exec=/opt/100%%/quillmark-old --foo", "Exec=/opt/100%%/quillmark --foo" },
        { "the program alone", "/opt/Quillmark/quillmark-old", "/opt/Quillmark/quillmark",
          "Exec=/opt/Quillmark/quillmark-old", "Exec=/opt/Quillmark/quillmark" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys before and after the Exec line, and an action group of its own, stay as written.
        auto const entry = [&](std::string const& exec) {
            return "[Desktop Entry]\nType=Application\nName=Quillmark\n" + exec +
                   "\nIcon=/opt/Quillmark/quillmark.png\nX-Mine=kept\n\n[Desktop Action capture]\n"
                   "Name=Capture\nExec=/opt/Quillmark/quillmark-old --capture\n";
        };
        test::TempDir dir;
        dir.write("Quillmark.desktop", entry(c.exec_before));
        std::string const places[] = { (dir / "Quillmark.desktop").string() };
        installer::update_launchers({ .places = places,
                                      .old_program = c.old_program,
                                      .new_program = c.new_program,
                                      .folder = "/opt/Quillmark" },
                                    false);
        EXPECT_EQ(dir.read("Quillmark.desktop"), entry(c.exec_after));
        EXPECT_EQ(installer::desktop_entry_program(places[0]), c.new_program);
    }
}
