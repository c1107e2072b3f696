#include "tests/e2e/support/clipboard.h"
#include "tests/e2e/support/compositor.h"
#include "tests/e2e/support/files.h"
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/key_grab_probe.h"
#include "tests/e2e/support/monitor.h"
#include "tests/e2e/support/other_buttons.h"
#include "tests/e2e/support/pattern_window.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/tool.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/e2e/support/window_manager.h"
#include "tests/e2e/support/window_maps.h"
#include "tests/e2e/support/xsettings.h"
#include "tests/support/poll_until.h"
#include "tests/support/temp_dir.h"

#include "base/scope_guard.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

// After the test headers, whose names their macros clash with.
#include "tests/e2e/support/x_connection.h"
#include "tests/support/screen_colours.h"

#include <X11/X.h>

namespace {

using namespace e2e;

// The size of the known pixels on the screen, and the part of them that the tests select.
constexpr int pattern_width = 320, pattern_height = 200;
constexpr int selection_x = 40, selection_y = 30, selection_width = 200, selection_height = 120;

// The pattern's pixel at a point of the selection.
Rgb selected(int x, int y)
{
    return PatternWindow::pattern(selection_x + x, selection_y + y);
}

// A part of the pattern, in its own pixels.
struct Region {
    int x, y, width, height;
};
constexpr Region the_selection { selection_x, selection_y, selection_width, selection_height };

// The local time as the program names its files: "2025-03-07-091502-045".
std::string file_time(std::chrono::system_clock::time_point when)
{
    auto seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            when.time_since_epoch()) %
                        1000;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "-%03d", int(milliseconds.count()));
    return std::string(text) + fraction;
}

// How far a screen may show a colour from its 8-bit value: a level of its coarsest channel.
// None for a screen with a colormap, where the toolkit draws the pages in colours of its own.
std::optional<int> screen_tolerance(Display* display)
{
    Visual const* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->c_class != TrueColor)
        return std::nullopt;
    int bits = 16;
    for (auto mask : { visual->red_mask, visual->green_mask, visual->blue_mask })
        bits = std::min(bits, std::popcount(mask));
    return bits >= 8 ? 0 : (255 + (1 << bits) - 2) / ((1 << bits) - 1);
}

class ProgramCapture : public TrayProgramTest {
  protected:
    // Waits for the editor and checks that it covers the desktop: the whole screen, or the
    // monitors a test has set.
    std::optional<WindowInfo> wait_for_editor()
    {
        auto editor = windows().wait_for_window(editor_window_title, WindowState::Viewable);
        if (!editor)
            return editor;
        EXPECT_EQ(editor->x, m_desktop_x);
        EXPECT_EQ(editor->y, m_desktop_y);
        EXPECT_EQ(editor->width, m_desktop_width.value_or(windows().screen_width()));
        EXPECT_EQ(editor->height, m_desktop_height.value_or(windows().screen_height()));
        return editor;
    }

    int m_desktop_x = 0;
    int m_desktop_y = 0;
    std::optional<int> m_desktop_width;
    std::optional<int> m_desktop_height;

    // Where the known pixels are on the screen.
    int m_pattern_left = 200;
    int m_pattern_top = 150;

    // What the screen shows of the pattern at a point of it, which a capture holds, and how far
    // what it shows of the page may stray from the colours that the page paints (a screen of
    // fewer levels shows the nearest it has); none where the screen shows the page in colours
    // of the toolkit's own (a colormap). At 24 bits the pattern itself, and not at all.
    std::function<Rgb(int, int)> m_pattern = PatternWindow::pattern;
    std::optional<int> m_screen_tolerance = 0;

    // Waits (a bounded poll) until the screen area no longer shows what it did before, then
    // until it stays the same: what the page painted there.
    bool wait_for_repaint(WindowInfo const& area, std::function<Rgb(int, int)> const& before)
    {
        bool repainted = test::poll_until(
            [&] {
                auto shown = read_window(area);
                return shown && !differences(*shown, before).empty();
            },
            20s);
        EXPECT_TRUE(repainted) << "the page did not paint over " << area;
        return repainted && wait_for_page(area);
    }

    // A rectangle of the screen, as the screen reads take it.
    static WindowInfo screen_area(int x, int y, int width, int height)
    {
        WindowInfo area;
        area.x = x;
        area.y = y;
        area.width = width;
        area.height = height;
        return area;
    }

    // Waits (a bounded poll) until the screen area shows expected(x, y) within tolerance.
    bool wait_for_screen(int x, int y, int width, int height,
                         std::function<Rgb(int, int)> const& expected, int tolerance = 0)
    {
        std::string last;
        bool shown = test::poll_until(
            [&] {
                auto area = read_screen(x, y, width, height);
                last = area ? differences(*area, expected, tolerance) : "unreadable";
                return last.empty();
            },
            20s);
        EXPECT_TRUE(shown) << last;
        return shown;
    }

    // Starts the program in the tray, captures the screen with the hotkey while the pattern
    // shows, and waits until the editor shows the capture under its veil.
    std::optional<ReadyProgram> capture_the_pattern(std::string const& hotkey = "Print",
                                                    ProgramOptions options = {})
    {
        options.arguments.push_back("--tray");
        auto ready = start_ready(std::move(options));
        if (!ready || !capture_the_pattern_again(hotkey))
            return std::nullopt;
        return ready;
    }

    // The same with the program running and the editor closed.
    bool capture_the_pattern_again(std::string const& hotkey = "Print")
    {
        std::optional<PatternWindow> pattern;
        pattern.emplace(m_pattern_left, m_pattern_top, pattern_width, pattern_height);
        press_key(hotkey);
        if (!wait_for_editor())
            return false;
        // From here on the editor shows the image taken, whatever is under it.
        pattern.reset();
        if (!m_screen_tolerance)
            return wait_for_repaint(
                screen_area(m_pattern_left, m_pattern_top, pattern_width, pattern_height),
                m_pattern);
        // The veil: black at 0x77 of 0xff over the capture.
        bool veiled = wait_for_screen(
            m_pattern_left, m_pattern_top, pattern_width, pattern_height,
            [this](int x, int y) {
                auto clear = m_pattern(x, y);
                auto dim = [](std::uint8_t value) { return std::uint8_t(value * 0x88 / 0xff); };
                return Rgb { dim(clear.red), dim(clear.green), dim(clear.blue) };
            },
            2 + *m_screen_tolerance);
        return veiled;
    }

    // Saves with Ctrl+S and checks that the default screenshots folder gets the selected region:
    // its size and its pixels.
    void save_and_check_the_selection(Region const& region = the_selection)
    {
        press_key("ctrl+s");
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
        auto file =
            wait_for_file_in(std::filesystem::path(std::getenv("HOME")) / "Quillmark/Screenshots");
        ASSERT_TRUE(file);
        auto image = read_image_file(*file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, region.width);
        EXPECT_EQ(image->height, region.height);
        EXPECT_EQ(differences(*image,
                              [&](int x, int y) { return m_pattern(region.x + x, region.y + y); }),
                  "");
    }

    // Checks that an image is the selected region of the pattern: its size and its pixels.
    void expect_the_selection(Image const& image) const
    {
        EXPECT_EQ(image.width, selection_width);
        EXPECT_EQ(image.height, selection_height);
        EXPECT_EQ(differences(
                      image,
                      [this](int x, int y) { return m_pattern(selection_x + x, selection_y + y); }),
                  "");
    }

    // A pen stroke across the selection at row 60, from column 20 to 180 of the selection.
    static constexpr int stroke_row = 60, stroke_from = 20, stroke_to = 180;

    void draw_the_stroke()
    {
        int left = m_pattern_left + selection_x, top = m_pattern_top + selection_y;
        drag(left + stroke_from, top + stroke_row, left + stroke_to, top + stroke_row);
    }

    // Checks a saved selection: the capture, with the stroke in the starting colour when drawn.
    static void check_the_stroke(Image const& image, bool drawn)
    {
        constexpr int row = stroke_row, from = stroke_from, to = stroke_to;
        Rgb const red { 0xef, 0x44, 0x44 };
        // The pen is 3 pixels wide around the pointer's path: the rows above and below it are
        // covered whole; its round ends reach past the first and last points.
        auto stroke = [&](int x, int y) {
            bool inside = drawn && (y == row - 1 || y == row) && x >= from && x < to;
            return inside ? red : selected(x, y);
        };
        EXPECT_EQ(differences(image.area(from, row - 1, to - from, 2),
                              [&](int x, int y) { return stroke(x + from, y + row - 1); }),
                  "");
        // Away from the stroke the region is the capture.
        EXPECT_EQ(differences(image.area(0, 0, selection_width, row - 4), selected), "");
        EXPECT_EQ(differences(image.area(0, row + 4, selection_width, selection_height - row - 4),
                              [&](int x, int y) { return selected(x, y + row + 4); }),
                  "");
    }

    // The windows that came onto the screen since maps began, as they are now.
    std::string described(std::vector<unsigned long> const& mapped) const
    {
        std::ostringstream text;
        auto all = windows().windows();
        for (auto id : mapped) {
            text << "\n  ";
            if (auto found = std::ranges::find(all, id, &WindowInfo::id); found != all.end())
                text << *found;
            else
                text << "0x" << std::hex << id << std::dec << " (gone)";
        }
        return text.str();
    }

    // Drags out the region over the pattern and waits until it shows selected; where the
    // screen shows the page in colours of the toolkit's own, until the page has painted it anew.
    bool select_in_the_pattern(Region const& region = the_selection)
    {
        int left = m_pattern_left + region.x, top = m_pattern_top + region.y;
        auto area = screen_area(left, top, region.width, region.height / 2);
        auto veiled = m_screen_tolerance ? std::nullopt : read_window(area);
        drag(left, top, left + region.width, top + region.height);
        if (veiled)
            return wait_for_repaint(area, [&](int x, int y) { return veiled->at(x, y); });
        return shows_selected(region);
    }

    // Waits until the region shows clear of the veil. Its upper half is looked at, inside the
    // dashed border: the toolbar's shadow below the selection reaches into its lower part.
    bool shows_selected(Region const& region)
    {
        int left = m_pattern_left + region.x, top = m_pattern_top + region.y;
        constexpr int border = 2;
        return wait_for_screen(
            left + border, top + border, region.width - 2 * border, region.height / 2,
            [&](int x, int y) { return m_pattern(region.x + x + border, region.y + y + border); },
            m_screen_tolerance.value_or(0));
    }
};

} // namespace

TEST_F(ProgramCapture, TheEditorShowsTheFrozenScreenVeiledAndTheSelectionClear)
{
    ASSERT_TRUE(capture_the_pattern());
    ASSERT_TRUE(select_in_the_pattern());
    save_screenshot("selection");
    press_key("Escape");
    EXPECT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
}

TEST_F(ProgramCapture, SavingWritesTheSelectionIntoTheScreenshotsFolder)
{
    std::filesystem::path home = std::getenv("HOME");
    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    test::TempDir chosen;
    struct Case {
        char const* name;
        std::function<void()> prepare;
        std::filesystem::path folder;
    };
    Case const cases[] = {
        { "no documents folder: the home folder", [] {}, home / "Quillmark/Screenshots" },
        { "the documents folder of user-dirs.dirs",
          [&] {
              std::ofstream(config / "user-dirs.dirs")
                  << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
          },
          home / "Dokumente/Quillmark/Screenshots" },
        { "the folder of settings.json",
          [&] {
              std::filesystem::create_directories(data / "Quillmark");
              std::ofstream(data / "Quillmark/settings.json")
                  << "{\n  \"hotkey\": \"PrintScreen\",\n  \"folder\": \""
                  << (chosen / "снимки").string()
                  << "\",\n  \"autostart\": false,\n  \"telemetry\": false\n}";
          },
          chosen / "снимки" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        auto ready = capture_the_pattern();
        ASSERT_TRUE(ready);
        ASSERT_TRUE(select_in_the_pattern());
        auto before = file_time(std::chrono::system_clock::now());
        press_key("ctrl+s");
        // The editor closes once the file is written.
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
        auto after = file_time(std::chrono::system_clock::now());
        auto file = wait_for_file_in(c.folder);
        ASSERT_TRUE(file);
        auto name = file->filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(Screenshot-\d{4}-\d\d-\d\d-\d{6}-\d{3}\.png)")))
            << name;
        auto time = name.substr(11, 21);
        EXPECT_LE(before, time);
        EXPECT_LE(time, after);
        auto image = read_image_file(*file);
        ASSERT_TRUE(image);
        expect_the_selection(*image);
        std::filesystem::remove_all(c.folder);
        ASSERT_TRUE(quit(*ready));
    }
}

TEST_F(ProgramCapture, CopyingPutsTheSelectionOnTheClipboardAsPngAndBmp)
{
    ASSERT_TRUE(capture_the_pattern());
    ASSERT_TRUE(select_in_the_pattern());
    press_key("ctrl+c");
    // The editor closes once the clipboard holds the image.
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    auto targets = clipboard_targets();
    for (std::string target : { "image/png", "image/bmp" }) {
        SCOPED_TRACE(target);
        EXPECT_NE(std::ranges::find(targets, target), targets.end());
        auto bytes = clipboard_contents(target);
        ASSERT_TRUE(bytes);
        auto image = read_image_data(*bytes);
        ASSERT_TRUE(image);
        expect_the_selection(*image);
    }
}

// A screen of any depth: the session's own, and 8, 16 and 30 bits, which ctest runs this case
// at again. The capture holds what the screen showed, 8 bits a channel: the editor shows it,
// and the saved file and the copied image hold it.
TEST_F(ProgramCapture, AtTheScreensDepthTheEditorTheFileAndTheClipboardHoldItsColours)
{
    auto* display = open_test_display();
    ASSERT_NE(display, nullptr);
    ScopeGuard close_display([display] { XCloseDisplay(display); });
    // While it lives, a colormap keeps the pattern's palette.
    test::ExactColours colours(display);
    ASSERT_EQ(colours.problem(), "");
    m_pattern = [&colours](int x, int y) {
        return colours.nearest(PatternWindow::pattern(x, y)).colour;
    };
    ScopeGuard forget_colours([this] { m_pattern = PatternWindow::pattern; });
    m_screen_tolerance = screen_tolerance(display);

    auto ready = capture_the_pattern();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(select_in_the_pattern());
    save_and_check_the_selection();

    ASSERT_TRUE(capture_the_pattern_again());
    ASSERT_TRUE(select_in_the_pattern());
    press_key("ctrl+c");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    for (std::string target : { "image/png", "image/bmp" }) {
        SCOPED_TRACE(target);
        auto bytes = clipboard_contents(target);
        ASSERT_TRUE(bytes);
        auto image = read_image_data(*bytes);
        ASSERT_TRUE(image);
        expect_the_selection(*image);
    }
    ASSERT_TRUE(quit(*ready));
}

TEST_F(ProgramCapture, APenStrokeIsSavedWithTheRegionAndUndoTakesItBack)
{
    struct Case {
        char const* name;
        bool undo;
    };
    for (auto c : { Case { "drawn", false }, Case { "undone", true } }) {
        SCOPED_TRACE(c.name);
        auto ready = capture_the_pattern();
        ASSERT_TRUE(ready);
        ASSERT_TRUE(select_in_the_pattern());
        draw_the_stroke();
        if (c.undo)
            press_key("ctrl+z");
        press_key("ctrl+s");
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
        auto folder = std::filesystem::path(std::getenv("HOME")) / "Quillmark/Screenshots";
        auto file = wait_for_file_in(folder);
        ASSERT_TRUE(file);
        auto image = read_image_file(*file);
        ASSERT_TRUE(image);
        check_the_stroke(*image, !c.undo);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(quit(*ready));
    }
}

// Only the primary button selects and marks. Drags of the other buttons select nothing and
// draw nothing, before a selection, on its marks, in it and outside it, and the right button
// opens no menu of the page engine, whose keyboard and pointer grab would swallow what follows.
// A left drag goes on while the back or the forward button is pressed and let go, and ends with
// the left button's release.
TEST_F(ProgramCapture, OnlyTheLeftButtonSelectsAndMarksAndTheOthersOpenNoMenu)
{
    ASSERT_TRUE(capture_the_pattern());
    WindowMaps maps;
    for (int button : other_buttons)
        drag(m_pattern_left + 100, m_pattern_top + 100, m_pattern_left + 250, m_pattern_top + 180,
             button);

    // The selection: the back button is pressed before the left one and let go half way.
    int left = m_pattern_left + selection_x, top = m_pattern_top + selection_y;
    int middle_x = left + selection_width / 2, middle_y = top + selection_height / 2;
    move_pointer(left, top);
    press_button(8);
    press_button(1);
    move_pointer_in_steps(left, top, middle_x, middle_y);
    release_button(8);
    move_pointer_in_steps(middle_x, middle_y, left + selection_width, top + selection_height);
    release_button(1);
    ASSERT_TRUE(shows_selected(the_selection));

    // The stroke: the forward button is pressed half way and let go after the left one, further
    // down.
    int row = top + stroke_row, from = left + stroke_from, to = left + stroke_to;
    move_pointer(from, row);
    press_button(1);
    move_pointer_in_steps(from, row, left + 100, row);
    press_button(9);
    move_pointer_in_steps(left + 100, row, to, row);
    release_button(1);
    move_pointer_in_steps(to, row, to, row + 40);
    release_button(9);

    // On the stroke, elsewhere in the selection, and outside it.
    for (int button : other_buttons)
        for (auto [x, y] :
             { std::pair(left + 100, row), std::pair(left + 100, top + 90), std::pair(50, 50) })
            drag(x, y, x + 40, y - 30, button);
    press_key("ctrl+s");
    bool saved = windows().wait_for_window(editor_window_title, WindowState::Unmapped).has_value();
    EXPECT_EQ(described(maps.mapped()), "");
    ASSERT_TRUE(saved);
    auto file =
        wait_for_file_in(std::filesystem::path(std::getenv("HOME")) / "Quillmark/Screenshots");
    ASSERT_TRUE(file);
    auto image = read_image_file(*file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, selection_width);
    EXPECT_EQ(image->height, selection_height);
    check_the_stroke(*image, true);
}

TEST_F(ProgramCapture, TheHotkeyWhileTheEditorIsOpenKeepsItsCapture)
{
    auto ready = capture_the_pattern();
    ASSERT_TRUE(ready);
    auto editor = windows().wait_for_window(editor_window_title, WindowState::Viewable);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(wait_for_page(*editor));
    auto before = read_window(*editor);
    ASSERT_TRUE(before);
    for (std::string key : { "Print", "ctrl+shift+s" }) {
        SCOPED_TRACE(key);
        press_key(key);
        // Served on the program's UI thread after the key was handled there.
        ASSERT_TRUE(m_host.menu(ready->item));
        auto now = read_window(*editor);
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->rgb == before->rgb) << "the editor changed";
        EXPECT_TRUE(is_viewable(editor_window_title));
    }
}

TEST_F(ProgramCapture, SaveAsOffersTheScreenshotsFolderAndCancellingKeepsTheEditor)
{
    auto folder = std::filesystem::path(std::getenv("HOME")) / "Quillmark/Screenshots";
    auto ready = capture_the_pattern();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(select_in_the_pattern());
    auto pid = ready->program->pid();
    auto is_dialog = [pid](WindowInfo const& window) {
        return window.pid == pid && window.title != settings_window_title &&
               window.title != editor_window_title;
    };
    struct Case {
        char const* name;
        char const* answer;
        bool saved;
    };
    // Cancelled first: the editor stays with its selection, so the second save-as can save it.
    for (auto c : { Case { "cancelled", "Escape", false }, Case { "accepted", "Return", true } }) {
        SCOPED_TRACE(c.name);
        press_key("ctrl+shift+s");
        auto dialog = windows().wait_for_viewable(is_dialog, "save dialog");
        ASSERT_TRUE(dialog);
        save_screenshot(std::string("dialog ") + c.name);
        focus_window(dialog->id);
        press_key(c.answer);
        ASSERT_TRUE(test::poll_until(
            [&] {
                auto shown = windows().viewable_windows();
                return std::ranges::none_of(shown, is_dialog);
            },
            30s))
            << "the dialog stayed";
        if (!c.saved) {
            // Served on the UI thread after the page heard the answer.
            ASSERT_TRUE(m_host.menu(ready->item));
            EXPECT_TRUE(is_viewable(editor_window_title));
            // The folder is made before the dialog asks, whether or not the user saves.
            EXPECT_TRUE(std::filesystem::is_directory(folder));
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
    }
    // The dialog proposed the generated name in the screenshots folder.
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    auto file = wait_for_file_in(folder);
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::regex_match(file->filename().string(),
                                 std::regex(R"(Screenshot-\d{4}-\d\d-\d\d-\d{6}-\d{3}\.png)")))
        << *file;
    auto image = read_image_file(*file);
    ASSERT_TRUE(image);
    EXPECT_EQ(differences(*image, selected), "");
}

namespace {

// A desktop run by one of the window managers, or by none.
struct Desktop {
    std::optional<WindowManagerKind> manager;
};

std::string name_of(Desktop desktop)
{
    return desktop.manager ? std::string(name_of(*desktop.manager)) : "no_window_manager";
}

void PrintTo(Desktop desktop, std::ostream* out)
{
    *out << name_of(desktop);
}

class ProgramCaptureOnADesktop : public ProgramCapture,
                                 public testing::WithParamInterface<Desktop> {
  protected:
    // Starts the desktop's window manager, if it has one, for as long as the result lives.
    // Whether the desktop is ready; the test has failed when not.
    bool start_the_desktop(std::optional<WindowManager>& manager) const
    {
        if (!GetParam().manager)
            return true;
        manager.emplace(*GetParam().manager);
        return manager->is_running();
    }

    // Whether the window shows on the screen over the editor: few of the pixels in its place
    // are those the editor showed there (its picture, read before the window came).
    static bool shows_over(WindowInfo const& window, WindowInfo const& editor,
                           Image const& editor_picture)
    {
        auto now = read_screen(window.x, window.y, window.width, window.height);
        if (!now)
            return false;
        int same = 0;
        for (int y = 0; y < now->height; ++y)
            for (int x = 0; x < now->width; ++x)
                same += now->at(x, y) ==
                        editor_picture.at(window.x - editor.x + x, window.y - editor.y + y);
        return same < now->width * now->height / 10;
    }

    // Whether the window is a dialog of the program: neither of its two windows.
    static std::function<bool(WindowInfo const&)> is_dialog_of(ReadyProgram const& ready)
    {
        return [pid = ready.program->pid()](WindowInfo const& window) {
            return window.pid == pid && window.title != settings_window_title &&
                   window.title != editor_window_title;
        };
    }
};

std::string desktop_name(testing::TestParamInfo<Desktop> const& info)
{
    return name_of(info.param);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktops, ProgramCaptureOnADesktop,
                         testing::Values(Desktop {}, Desktop { WindowManagerKind::Jwm },
                                         Desktop { WindowManagerKind::Metacity },
                                         Desktop { WindowManagerKind::Xfwm4 },
                                         Desktop { WindowManagerKind::Openbox }),
                         desktop_name);

// The editor stays above other windows, covers the screen and holds the keyboard: a dialog that
// the window manager stacked below it, or raised on a click only as high as its other windows,
// must still be seen, and take the keys, and the editor must have them back after it.
TEST_P(ProgramCaptureOnADesktop, TheSaveDialogShowsAboveTheEditorAndTheKeysComeBackAfterIt)
{
    std::optional<WindowManager> manager;
    ASSERT_TRUE(start_the_desktop(manager));
    auto ready = capture_the_pattern();
    ASSERT_TRUE(ready);
    auto editor = windows().wait_for_window(editor_window_title, WindowState::Viewable);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(select_in_the_pattern());
    auto editor_picture = read_window(*editor);
    ASSERT_TRUE(editor_picture);
    auto is_dialog = is_dialog_of(*ready);
    press_key("ctrl+shift+s");
    auto dialog = windows().wait_for_viewable(is_dialog, "save dialog");
    ASSERT_TRUE(dialog);
    // The user sees it, and clicks into it to give it the keys.
    auto shown = [&] { return shows_over(*dialog, *editor, *editor_picture); };
    EXPECT_TRUE(test::poll_until(shown, 10s)) << "the dialog does not show";
    move_pointer(dialog->x + 4, dialog->y + 4);
    click();
    // Served on the program's UI thread after what the click made the manager do.
    ASSERT_TRUE(m_host.menu(ready->item));
    save_screenshot("save dialog over the editor");
    EXPECT_TRUE(test::poll_until(shown, 10s)) << "the dialog does not show after a click on it";
    press_key("Escape");
    ASSERT_TRUE(test::poll_until(
        [&] { return std::ranges::none_of(windows().viewable_windows(), is_dialog); }, 30s))
        << "the dialog stayed";
    // Served on the UI thread after the page heard the answer.
    ASSERT_TRUE(m_host.menu(ready->item));
    EXPECT_TRUE(is_viewable(editor_window_title));
    press_key("Escape");
    EXPECT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    ASSERT_TRUE(quit(*ready));
}

// Two monitors that make up the screen, the second left of or above the primary one: the editor
// covers both, a drag from one into the other selects there, and every key of the editor reaches
// it, on every desktop.
TEST_P(ProgramCaptureOnADesktop, TheEditorCoversBothOfTwoMonitorsAndTakesItsKeys)
{
    int const width = windows().screen_width(), height = windows().screen_height();
    auto geometry = [](int w, int h, int x, int y) {
        // xrandr's form, with a physical size of about 96 pixels per inch.
        return std::to_string(w) + "/" + std::to_string(w * 254 / 960) + "x" + std::to_string(h) +
               "/" + std::to_string(h * 254 / 960) + "+" + std::to_string(x) + "+" +
               std::to_string(y);
    };
    struct Layout {
        char const* name;
        std::string second, primary;
        // Where the pattern goes: the selection in it is cut in two by the monitors' border.
        int pattern_left, pattern_top;
    };
    Layout const layouts[] = {
        { "the second monitor left of the primary one", geometry(width / 2, height, 0, 0),
          geometry(width - width / 2, height, width / 2, 0),
          width / 2 - selection_x - selection_width / 2, 150 },
        { "the second monitor above the primary one", geometry(width, height / 2, 0, 0),
          geometry(width, height - height / 2, 0, height / 2), 200,
          height / 2 - selection_y - selection_height / 2 },
    };
    auto const folder = std::filesystem::path(std::getenv("HOME")) / "Quillmark/Screenshots";
    for (auto const& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ScopedMonitor second("second", layout.second, "none");
        ScopedMonitor primary("*primary", layout.primary, "screen");
        ASSERT_TRUE(second.is_set() && primary.is_set());
        std::optional<WindowManager> manager;
        ASSERT_TRUE(start_the_desktop(manager));
        m_pattern_left = layout.pattern_left;
        m_pattern_top = layout.pattern_top;

        // Each capture checks that the editor covers the whole screen.
        auto ready = capture_the_pattern();
        ASSERT_TRUE(ready);
        press_key("Escape");
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));

        // A stroke across the border, taken back, and the selection copied.
        ASSERT_TRUE(capture_the_pattern_again());
        ASSERT_TRUE(select_in_the_pattern());
        draw_the_stroke();
        press_key("ctrl+z");
        press_key("ctrl+c");
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
        auto copied = clipboard_contents("image/png");
        ASSERT_TRUE(copied);
        auto image = read_image_data(*copied);
        ASSERT_TRUE(image);
        expect_the_selection(*image);

        ASSERT_TRUE(capture_the_pattern_again());
        ASSERT_TRUE(select_in_the_pattern());
        save_and_check_the_selection();
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(quit(*ready));
    }
}

TEST_F(ProgramCapture, TheRegistryHandOverChoosesTheHotkeyAndTheFolder)
{
    // As the setup program leaves them for the program's next start.
    test::TempDir chosen;
    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(config / "quillmark");
    std::ofstream(config / "quillmark/HKEY_CURRENT_USER.reg")
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
        << "\"Hotkey\"=\"Control+Alt+KeyH\"\n\"Screenshots\"=\"" << (chosen / "handed").string()
        << "\"\n\"Telemetry\"=dword:00000000\n";
    auto ready = capture_the_pattern("ctrl+alt+h");
    ASSERT_TRUE(ready);
    ASSERT_TRUE(select_in_the_pattern());
    press_key("ctrl+s");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    // With the capture over the program holds its hotkeys again: the handed-over one, not
    // PrintScreen.
    EXPECT_TRUE(test::poll_until([] { return !is_key_free("h", ControlMask | Mod1Mask); }, 20s))
        << "Ctrl+Alt+H is not held";
    EXPECT_TRUE(is_key_free("Print"));
    auto file = wait_for_file_in(chosen / "handed");
    ASSERT_TRUE(file);
    auto image = read_image_file(*file);
    ASSERT_TRUE(image);
    EXPECT_EQ(differences(*image, selected), "");
}

// On a compositing desktop the engine takes its other renderer; the editor's first frame, the
// backdrop from the X server, and the page's frames show the same capture.
TEST_F(ProgramCapture, UnderACompositorTheEditorShowsTheCaptureVeiledAndSavesTheSelection)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.is_running());
    auto ready = capture_the_pattern(
        "Print", { .environment = { { "WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt } } });
    ASSERT_TRUE(ready);
    save_screenshot("editor under a compositor");
    ASSERT_TRUE(select_in_the_pattern());
    save_and_check_the_selection();
}

TEST_F(ProgramCapture, WithoutSharedMemoryForTheScreenTheEditorShowsTheCaptureAndSavesIt)
{
    // The program in an IPC namespace of its own whose segments may not exceed 1 MiB, as in a
    // container with a small shared-memory limit: no segment holds the screen.
    if (run_tool({ "unshare", "--ipc", "true" }).status != 0)
        GTEST_SKIP() << "no IPC namespace of its own (unshare needs privileges)";
    ProgramOptions options { .program = "/usr/bin/unshare",
                             .arguments = { "--ipc", "--", "/bin/sh", "-c",
                                            "echo 1048576 > /proc/sys/kernel/shmmax && "
                                            "exec \"$0\" \"$@\"",
                                            program_path().string() } };
    ASSERT_TRUE(capture_the_pattern("Print", std::move(options)));
    ASSERT_TRUE(select_in_the_pattern());
    save_and_check_the_selection();
}

TEST_F(ProgramCapture, TheEditorCoversTheMonitorsAndTheirPixelsOnly)
{
    // One monitor inside the screen, off its corner; the pattern lies within it.
    ScopedMonitor part("part", "800/200x600/150+100+50", "screen");
    ASSERT_TRUE(part.is_set());
    m_desktop_x = 100;
    m_desktop_y = 50;
    m_desktop_width = 800;
    m_desktop_height = 600;
    auto ready = capture_the_pattern();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(select_in_the_pattern());
    save_and_check_the_selection();
}

namespace {

// The mappings of a process whose file names contain a text, with their sizes in bytes.
std::vector<std::pair<std::string, std::uintmax_t>> mappings_named(pid_t pid, std::string_view part)
{
    std::vector<std::pair<std::string, std::uintmax_t>> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(part) == std::string::npos)
            continue;
        std::uintmax_t start = 0, end = 0;
        std::sscanf(line.c_str(), "%jx-%jx", &start, &end);
        found.emplace_back(line, end - start);
    }
    return found;
}

} // namespace

// The program draws through the X server and leaves GL to the web process; the memory of the
// editor's frames (the screen's read, the images its frames went through to the X server) goes
// back soon after the editor closes.
TEST_F(ProgramCapture, TheProgramLoadsNoGlDriverAndGivesBackTheEditorsFrameMemoryAfterItCloses)
{
    auto ready = capture_the_pattern();
    ASSERT_TRUE(ready);
    auto pid = ready->program->pid();
    press_key("Escape");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    auto const frame_bytes =
        std::uintmax_t(windows().screen_width()) * std::uintmax_t(windows().screen_height()) * 4;
    auto frame_sized = [&] {
        std::string held;
        for (auto const& [line, size] : mappings_named(pid, "/SYSV"))
            if (size >= frame_bytes)
                held += line + "\n";
        return held;
    };
    EXPECT_TRUE(test::poll_until([&] { return frame_sized().empty(); }, 20s)) << frame_sized();
    std::string drivers;
    for (auto const& [line, size] : mappings_named(pid, "/dri/"))
        drivers += line + "\n";
    EXPECT_EQ(drivers, "");
}

// On a desktop whose text is scaled (told by the environment, by the desktop's settings manager
// or both), the editor stays one page pixel per screen pixel: the region saved is the one
// dragged, as large as dragged. Its corners lie on no multiple of any of the scales.
TEST_F(ProgramCapture, AtEveryTextScaleTheSavedImageIsTheDraggedRegion)
{
    constexpr Region region { 41, 31, 199, 121 };
    struct Case {
        char const* name;
        std::optional<double> dpi_scale;
        std::optional<double> xft_dpi;
    };
    Case const cases[] = {
        { "GDK_DPI_SCALE 1.25", 1.25, std::nullopt },
        { "GDK_DPI_SCALE 1.5", 1.5, std::nullopt },
        { "GDK_DPI_SCALE 2", 2, std::nullopt },
        { "Xft/DPI 144", std::nullopt, 144 },
        { "Xft/DPI 120 and GDK_DPI_SCALE 1.6", 1.6, 120 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<XSettings> settings;
        if (c.xft_dpi) {
            settings.emplace(*c.xft_dpi);
            ASSERT_TRUE(settings->is_running());
        }
        ProgramOptions options;
        if (c.dpi_scale)
            options.environment = { { "GDK_DPI_SCALE", std::to_string(*c.dpi_scale) } };
        auto ready = capture_the_pattern("Print", std::move(options));
        ASSERT_TRUE(ready);
        ASSERT_TRUE(select_in_the_pattern(region));
        save_and_check_the_selection(region);
        std::filesystem::remove_all(std::filesystem::path(std::getenv("HOME")) /
                                    "Quillmark/Screenshots");
        ASSERT_TRUE(quit(*ready));
    }
}
