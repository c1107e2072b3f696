/*
 * Checks how launchers are repointed from an old program to a new one. Each case writes a desktop
 * entry into a temporary folder, passes its path to update_launchers with the old and new program,
 * and compares the whole file text afterwards. The first test varies how the main Exec value is
 * written and confirms that only its first word changes, while quoting, escaping, blanks, other
 * keys and other groups are kept; desktop_entry_program then reads the program back. The second
 * test covers TryExec keys, action groups and other groups, and which of them follow the new
 * program.
 */
#include "installer/desktop_entries.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

TEST(DesktopEntries, PointingAtTheNewProgramChangesOnlyTheProgramOfTheExecValue)
{
    // Each case gives the program the Exec value names before and after the update, with the full
    // Exec line expected on each side, so quoting and escaping are compared exactly as written to
    // the file.
    struct Case {
        char const* what;
        std::string old_program;
        std::string new_program;
        std::string exec_before;
        std::string exec_after;
    };
    // The fifth and sixth cases show that quoting follows the new program alone: quotes around the
    // old program are dropped when the new one has no blank, and added when the new one has a
    // blank.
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
        // Keys before and after the Exec line, and an action group that starts another program,
        // stay as written.
        auto const entry = [&](std::string const& exec) {
            // The action group's Exec runs /usr/bin/env with the old program only as an argument,
            // so its first word is not the old program and it must stay unchanged in every case.
            return "[Desktop Entry]\nType=Application\nName=Quillmark\n" + exec +
                   "\nIcon=/opt/Quillmark/quillmark.png\nX-Mine=kept\n\n[Desktop Action capture]\n"
                   "Name=Capture\nExec=/usr/bin/env /opt/Quillmark/quillmark-old --capture\n";
        };
        // A fresh temporary folder per case keeps one case's rewritten file from feeding the next.
        test::TempDir dir;
        dir.write("Quillmark.desktop", entry(c.exec_before));
        std::string const places[] = { (dir / "Quillmark.desktop").string() };
        // The places list holds only this one file, and the expected text is built by the same
        // lambda, so any change outside the Exec line fails the comparison.
        installer::update_launchers({ .places = places,
                                      .old_program = c.old_program,
                                      .new_program = c.new_program,
                                      .folder = "/opt/Quillmark" },
                                    false);
        EXPECT_EQ(dir.read("Quillmark.desktop"), entry(c.exec_after));
        // Reading the program back must undo the file's escaping: in the per-cent case the file
        // holds "100%%", yet the call has to return the new program with a single "%".
        EXPECT_EQ(installer::desktop_entry_program(places[0]), c.new_program);
    }
}

TEST(DesktopEntries, PointingAtTheNewProgramAlsoChangesItsTryExecAndTheActionsThatStartTheOldOne)
{
    // Here the old program is the same in all cases, so each case gives only the new program and
    // the whole file before and after.
    struct Case {
        char const* what;
        std::string new_program;
        std::string before;
        std::string after;
    };
    // Each entry starts the old program from its main group.
    std::string const main = "[Desktop Entry]\nName=Quillmark\nExec=/opt/Q/quillmark-old %U\n";
    // pointed is main with its Exec repointed; building cases on these two keeps the main group's
    // change the same everywhere, so each case's own lines carry what it tests.
    std::string const pointed = "[Desktop Entry]\nName=Quillmark\nExec=/opt/Q/quillmark %U\n";
    // The escaping case traces one backslash in the new program: in TryExec, a plain string value,
    // it becomes two, while in Exec, quoted because of the blank, it is doubled for the quoted
    // argument and again for the string value, giving four. The [Desktop Action open] group and
    // the [X-Mine] group keep the old program in both keys, since only the main group's keys and
    // action Exec values whose first word is the old program change.
    Case const cases[] = {
        { "a TryExec naming the old program", "/opt/Q/quillmark",
          main + "TryExec=/opt/Q/quillmark-old\nIcon=q\n",
          pointed + "TryExec=/opt/Q/quillmark\nIcon=q\n" },
        { "a TryExec before the Exec, with blanks around its value and the equals sign",
          "/opt/Q/quillmark",
          "[Desktop Entry]\nTryExec =  /opt/Q/quillmark-old \t\nExec=/opt/Q/quillmark-old\n",
          "[Desktop Entry]\nTryExec =  /opt/Q/quillmark \t\nExec=/opt/Q/quillmark\n" },
        { "a TryExec naming another program", "/opt/Q/quillmark", main + "TryExec=/usr/bin/true\n",
          pointed + "TryExec=/usr/bin/true\n" },
        { "actions that start the old program, quoted or not", "/opt/Q/quillmark",
          main + "Actions=capture;tray;\n\n[Desktop Action capture]\nName=Capture\n"
                 "Exec=\"/opt/Q/quillmark-old\" --capture \"a b\" %f\n\n[Desktop Action tray]\n"
                 "Exec = /opt/Q/quillmark-old\tX-Kept=1\n",
          pointed + "Actions=capture;tray;\n\n[Desktop Action capture]\nName=Capture\n"
                    "Exec=/opt/Q/quillmark --capture \"a b\" %f\n\n[Desktop Action tray]\n"
                    "Exec = /opt/Q/quillmark\tX-Kept=1\n" },
        { "an action that starts another program, and other groups", "/opt/Q/quillmark",
          main + "\n[Desktop Action open]\nExec=/usr/bin/env /opt/Q/quillmark-old\n"
                 "TryExec=/opt/Q/quillmark-old\n[X-Mine]\nExec=/opt/Q/quillmark-old\n"
                 "TryExec=/opt/Q/quillmark-old\n",
          pointed + "\n[Desktop Action open]\nExec=/usr/bin/env /opt/Q/quillmark-old\n"
                    "TryExec=/opt/Q/quillmark-old\n[X-Mine]\nExec=/opt/Q/quillmark-old\n"
                    "TryExec=/opt/Q/quillmark-old\n" },
        { "a new program that needs quoting and escaping", "/opt/My Apps\\/quillmark",
          main + "TryExec=/opt/Q/quillmark-old\n[Desktop Action capture]\n"
                 "Exec=/opt/Q/quillmark-old --capture\n",
          "[Desktop Entry]\nName=Quillmark\nExec=\"/opt/My Apps\\\\\\\\/quillmark\" %U\n"
          "TryExec=/opt/My Apps\\\\/quillmark\n[Desktop Action capture]\n"
          "Exec=\"/opt/My Apps\\\\\\\\/quillmark\" --capture\n" },
        { "line breaks of carriage return and line feed", "/opt/Q/quillmark",
          "[Desktop Entry]\r\nExec=/opt/Q/quillmark-old\r\nTryExec=/opt/Q/quillmark-old\r\n"
          "[Desktop Action capture]\r\nExec=/opt/Q/quillmark-old\r\n",
          "[Desktop Entry]\r\nExec=/opt/Q/quillmark\r\nTryExec=/opt/Q/quillmark\r\n"
          "[Desktop Action capture]\r\nExec=/opt/Q/quillmark\r\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.write("Quillmark.desktop", c.before);
        std::string const places[] = { (dir / "Quillmark.desktop").string() };
        installer::update_launchers({ .places = places,
                                      .old_program = "/opt/Q/quillmark-old",
                                      .new_program = c.new_program,
                                      .folder = "/opt/Q" },
                                    false);
        EXPECT_EQ(dir.read("Quillmark.desktop"), c.after);
    }
}
