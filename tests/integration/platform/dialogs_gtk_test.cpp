/*
 * Runs each dialog call on a worker thread through DialogCall while this thread serves the main
 * loop, and answers the dialog with keys sent through xdotool. Each test then checks what
 * platform::choose_save_path or platform::choose_folder_dialog returned. A save answer carries two
 * forms of the path: `path` keeps the exact bytes, and `text` is readable text in which ill-formed
 * bytes become U+FFFD. A cancelled dialog answers with an empty optional.
 */
#include "platform/dialogs.h"

#include "tests/integration/platform/file_dialog.h"
#include "tests/integration/platform/main_loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

using test::answer_dialog;
using test::DialogCall;
using test::wait_for_file_dialog;

class Dialogs : public testing::Test {
  protected:
    // The backend variable is set before gtk_init_check, so that it is already in place when GTK
    // starts.
    void SetUp() override
    {
        // The file chooser saves its view settings; kept in memory they start no settings
        // service on the session bus, which would outlive the test.
        m_env.set("GSETTINGS_BACKEND", "memory");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

  private:
    test::ScopedEnv m_env;
};

// The visible question dialog (a GtkMessageDialog) of this process, or null.
GtkDialog* open_question()
{
    // If more than one message dialog is visible, the last one in the toplevel list wins.
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next)
        if (GTK_IS_MESSAGE_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data)))
            found = GTK_DIALOG(window->data);
    // Only the list is freed. The windows in it are not owned by the caller.
    g_list_free(windows);
    return found;
}

} // namespace

TEST_F(Dialogs, SaveDialogAnswersTheTypedNameInTheStartingFolder)
{
    test::TempDir folder;
    DialogCall<platform::ChosenPath> call(
        [&] { return platform::choose_save_path(folder.path().string(), "Screenshot-1.png"); });
    // ctrl+a selects the suggested name so that the typed name replaces it rather than being
    // inserted into it. Both keystrokes go out in one xdotool run.
    answer_dialog({ "key", "ctrl+a", "type", "shot.jpg" });
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, folder.path() / "shot.jpg");
    // For a valid UTF-8 path, text and path give the same string.
    EXPECT_EQ(chosen->text, (folder.path() / "shot.jpg").string());
}

TEST_F(Dialogs, SaveDialogSuggestsTheGivenName)
{
    test::TempDir folder;
    DialogCall<platform::ChosenPath> call(
        [&] { return platform::choose_save_path(folder.path().string(), "Screenshot-2.png"); });
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, folder.path() / "Screenshot-2.png");
}

TEST_F(Dialogs, SaveDialogOffersPngThenJpegUnderTheSystemsTitleAndEscapeAnswersNothing)
{
    test::TempDir folder;
    DialogCall<platform::ChosenPath> call(
        [&] { return platform::choose_save_path(folder.path().string(), "Screenshot-3.png"); });
    // The filter list and the title can only be read once the dialog is actually on screen, so the
    // test waits for it first.
    GtkWindow* window = wait_for_file_dialog();
    ASSERT_NE(window, nullptr);
    GtkFileChooser* dialog = GTK_FILE_CHOOSER(window);
    EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_SAVE);
    GSList* filters = gtk_file_chooser_list_filters(dialog);
    std::vector<std::string> names;
    for (GSList* filter = filters; filter != nullptr; filter = filter->next)
        names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(filter->data)));
    g_slist_free(filters);
    EXPECT_EQ(names, (std::vector<std::string> { "PNG", "JPEG" }));
    char const* title = gtk_window_get_title(window);
    // A null or empty title means the dialog was given no title of its own and shows whatever the
    // system uses.
    EXPECT_TRUE(title == nullptr || *title == '\0') << title;

    answer_dialog({ "key", "Escape" });
    EXPECT_FALSE(call.answer().has_value());
}

TEST_F(Dialogs, SaveDialogAsksBeforeAnExistingFileIsReplaced)
{
    test::TempDir folder;
    folder.write("Screenshot-4.png", "old");
    DialogCall<platform::ChosenPath> call(
        [&] { return platform::choose_save_path(folder.path().string(), "Screenshot-4.png"); });
    // The question runs a main loop of its own inside the key press, so it is answered from a
    // source that that loop runs too.
    bool asked = false;
    // Polls every 20 ms. The callback keeps its source alive until a message dialog shows, accepts
    // it, and then removes itself. `asked` lives on this test's stack, which stays valid because
    // call.answer() blocks until the dialog has ended.
    guint poll = g_timeout_add(
        20,
        [](gpointer asked) -> gboolean {
            GtkDialog* question = open_question();
            if (question == nullptr)
                return G_SOURCE_CONTINUE;
            *static_cast<bool*>(asked) = true;
            gtk_dialog_response(question, GTK_RESPONSE_ACCEPT);
            return G_SOURCE_REMOVE;
        },
        &asked);
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    // A source that fired has already removed itself. Only one that never found a question is
    // still attached and must be removed before `asked` goes out of scope.
    if (!asked)
        g_source_remove(poll);
    EXPECT_TRUE(asked) << "the dialog did not ask before replacing the file";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, folder.path() / "Screenshot-4.png");
}

TEST_F(Dialogs, SaveDialogWithoutAnExistingFolderStartsWhereTheSystemChooses)
{
    test::TempDir base;
    auto missing = base.path() / "missing";
    // Checks two cases: an empty folder and a folder that does not exist. Both must fall back to a
    // start folder chosen by the system and leave the suggested file name unchanged.
    for (auto folder : { std::string(), missing.string() }) {
        SCOPED_TRACE(folder);
        DialogCall<platform::ChosenPath> call(
            [&] { return platform::choose_save_path(folder, "Screenshot-5.png"); });
        answer_dialog({ "key", "Return" });
        auto chosen = call.answer();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->path.filename(), "Screenshot-5.png");
        EXPECT_NE(chosen->path.parent_path(), missing);
    }
    // Opening the dialog must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Dialogs, FolderPickerAnswersTheFolderItShows)
{
    test::TempDir folder;
    DialogCall<std::string> call(
        [&] { return platform::choose_folder_dialog(folder.path().string(), "Папка скриншотов"); });
    // The non-ASCII title checks that UTF-8 text reaches the window title unchanged.
    EXPECT_STREQ(gtk_window_get_title(wait_for_file_dialog()), "Папка скриншотов");
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, folder.path().string());
}

TEST_F(Dialogs, FolderPickerCancelledAnswersNothing)
{
    test::TempDir folder;
    DialogCall<std::string> call(
        [&] { return platform::choose_folder_dialog(folder.path().string(), "Папка скриншотов"); });
    answer_dialog({ "key", "Escape" });
    EXPECT_FALSE(call.answer().has_value());
}

TEST_F(Dialogs, FolderPickerGivesAnIllFormedNameAsTextWithReplacementCharacters)
{
    test::TempDir base;
    auto odd = base.path() / "shots-\xff\xfe";
    std::filesystem::create_directory(odd);
    DialogCall<std::string> call([&] { return platform::choose_folder_dialog(odd.string(), "Папка скриншотов"); });
    EXPECT_STREQ(gtk_window_get_title(wait_for_file_dialog()), "Папка скриншотов");
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, base.path().string() + "/shots-\uFFFD\uFFFD");
}

TEST_F(Dialogs, SaveDialogKeepsAnIllFormedPathExactBesideItsText)
{
    test::TempDir base;
    auto odd = base.path() / "shots-\xff";
    std::filesystem::create_directory(odd);
    DialogCall<platform::ChosenPath> call(
        [&] { return platform::choose_save_path(odd.string(), "Screenshot-6.png"); });
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    ASSERT_TRUE(chosen.has_value());
    // The path keeps the raw \xff byte so the file can be opened, while the text replaces it with
    // U+FFFD.
    EXPECT_EQ(chosen->path, odd / "Screenshot-6.png");
    EXPECT_EQ(chosen->text, base.path().string() + "/shots-\uFFFD/Screenshot-6.png");
}
