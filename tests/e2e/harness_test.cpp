// The harness's own pieces that the program tests lean on, checked against the X server and
// the session bus themselves.
#include "tests/e2e/support/image.h"
#include "tests/e2e/support/pattern_window.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/support/fake_status_notifier_host.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace e2e;

// Opens a connection of its own to the session bus instead of the shared one, so the caller can
// close it and its unique name leaves the bus; the caller owns the returned reference and must
// close and unref it, and on failure a test failure is recorded and null is returned.
GDBusConnection* private_bus_connection()
{
    g_autoptr(GError) error = nullptr;
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    EXPECT_TRUE(address) << error->message;
    auto* connection = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_TRUE(connection) << error->message;
    return connection;
}

} // namespace

TEST(E2eHarness, PatternWindowShowsItsPatternOnTheScreen)
{
    constexpr int left = 120, top = 70, width = 97, height = 61;
    PatternWindow pattern(left, top, width, height);
    auto screenshot = save_screenshot("pattern");
    ASSERT_TRUE(screenshot);
    auto screen = read_image_file(*screenshot);
    ASSERT_TRUE(screen);
    EXPECT_EQ(differences(screen->area(left, top, width, height), PatternWindow::pattern), "");
    // Outside, the root window's black.
    EXPECT_EQ(screen->at(left - 1, top), (Rgb { 0, 0, 0 }));
    // One pixel past the right edge on the window's last row: with these numbers (217, 130), while
    // the row is 61 pixels from 70 to 130.
    EXPECT_EQ(screen->at(left + width, top + height - 1), (Rgb { 0, 0, 0 }));
}

TEST(E2eHarness, ScreenReadsShowThePatternWindowPixelForPixel)
{
    constexpr int left = 300, top = 20, width = 40, height = 30;
    PatternWindow pattern(left, top, width, height);
    // The read starts one column left of the window, at x = 299, so one row of the area spans 41
    // pixels: the root's edge plus the window.
    auto area = read_screen(left - 1, top, width + 1, height);
    ASSERT_TRUE(area);
    EXPECT_EQ(differences(*area,
                          [](int x, int y) {
                              // Column 0 is the black root pixel; area column x shows the
                              // pattern's column x - 1, e.g. area (1, 0) must equal pattern (0,
                              // 0).
                              return x == 0 ? Rgb { 0, 0, 0 } : PatternWindow::pattern(x - 1, y);
                          }),
              "");
}

TEST(E2eHarness, FakeWatcherListsItemsUntilTheyLeaveTheBus)
{
    test::FakeStatusNotifierHost host;
    auto* item_connection = private_bus_connection();
    ASSERT_TRUE(item_connection);
    // Taken before registering, since the watcher is expected to name the item by the sender's
    // unique name.
    std::string unique = g_dbus_connection_get_unique_name(item_connection);

    g_autoptr(GError) error = nullptr;
    // Only the object path is sent; the watcher must join it to the caller's unique name itself.
    g_autoptr(GVariant) registered = g_dbus_connection_call_sync(
        item_connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
        g_variant_new("(s)", "/org/example/Item"), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        &error);
    ASSERT_TRUE(registered) << error->message;
    auto item = host.wait_for_item();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->bus_name, unique);
    EXPECT_EQ(item->object_path, "/org/example/Item");

    auto property = [&](char const* name) {
        return host.call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", name));
    };
    auto listed = property("RegisteredStatusNotifierItems");
    ASSERT_TRUE(listed);
    g_autofree char* listed_text = g_variant_print(listed.get(), FALSE);
    // Properties.Get answers a tuple holding one variant, here the array with the single entry of
    // unique name followed directly by the path.
    EXPECT_EQ(listed_text, "(<['" + unique + "/org/example/Item']>,)");
    auto host_registered = property("IsStatusNotifierHostRegistered");
    ASSERT_TRUE(host_registered);
    g_autofree char* host_text = g_variant_print(host_registered.get(), FALSE);
    EXPECT_STREQ(host_text, "(<true>,)");

    // Closing ends this connection's presence on the bus, which the watcher must notice to drop
    // the item; the unref then releases our reference.
    g_dbus_connection_close_sync(item_connection, nullptr, nullptr);
    g_object_unref(item_connection);
    EXPECT_TRUE(host.wait_for_no_items());
    // The item leaving does not change the count of registrations the host saw.
    EXPECT_EQ(host.registrations().size(), 1u);
}

TEST(E2eHarness, TheSessionKeepsTemporaryFilesInAPrivateFolderOfItsOwn)
{
    char const* temporary = std::getenv("TMPDIR");
    ASSERT_NE(temporary, nullptr) << "TMPDIR is not set in the session";
    std::filesystem::path folder(temporary);
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // Beside the session's HOME, in the folder that the session removes when it ends, which only
    // its owner may enter.
    auto session = folder.parent_path();
    EXPECT_EQ(session, std::filesystem::path(std::getenv("HOME")).parent_path());
    // An exact match: owner read, write and execute, and no bit for group or others.
    EXPECT_EQ(std::filesystem::status(session).permissions(), std::filesystem::perms::owner_all);
}

// A case's runtime folder holds the program's single-instance socket, whose name may not pass
// 108 bytes: a case must not fail because TMPDIR lies deep. One case of this program, run in a
// session of its own with a TMPDIR of over 120 characters, starts the program and passes.
TEST(E2eHarness, ACaseRunsTheProgramWhateverTheLengthOfTheTemporaryFoldersPath)
{
    // Made before the nested run so the program finds TMPDIR existing.
    auto deep = std::string(std::getenv("TMPDIR")) + "/" + std::string(120, 'd');
    std::filesystem::create_directories(deep);
    test::ScopedEnv environment;
    environment.set("TMPDIR", deep);
    std::string output;
    // Reruns this very test binary inside a fresh session started by QUILLMARK_X_SESSION, filtered
    // to one program case; the nested run inherits the deep TMPDIR.
    int status = test::run_command(
        { QUILLMARK_X_SESSION, std::filesystem::read_symlink("/proc/self/exe").string(),
          "--gtest_filter=ProgramStart.InTheTrayBothWindowsExistHiddenWithTheirTitlesAndSizes" },
        &output);
    EXPECT_EQ(status, 0) << output;
    // The pass line is checked as well as the status, since a filter that matches no test also
    // exits with 0.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    // Removes the deep folder with whatever the nested run left inside it.
    std::filesystem::remove_all(deep);
}
