#include "platform/dialogs.h"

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

class Dialogs : public testing::Test {
  protected:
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

// Runs a dialog call on a worker thread, as the blocking pool does, and keeps the UI thread's
// main loop (this thread) going.
template <typename Answer> class DialogCall {
  public:
    template <typename Call>
    explicit DialogCall(Call call)
        : m_thread([this, call] {
              m_answer = call();
              m_done = true;
              g_main_context_wakeup(nullptr);
          })
    {
    }
    // A dialog left open by a failed test is cancelled, so that the worker can end.
    ~DialogCall()
    {
        if (!m_done) {
            GList* windows = gtk_window_list_toplevels();
            for (GList* window = windows; window != nullptr; window = window->next)
                if (GTK_IS_DIALOG(window->data))
                    gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
            g_list_free(windows);
            if (!test::iterate_until([this] { return done(); }, std::chrono::seconds(10))) {
                std::fprintf(stderr, "the dialog call never ended\n");
                std::abort();
            }
        }
    }

    bool done() const { return m_done; }

    // Waits, serving the main loop, until the call has answered.
    std::optional<Answer> answer()
    {
        EXPECT_TRUE(test::iterate_until([this] { return done(); }, std::chrono::seconds(60)))
            << "the dialog call did not answer";
        return m_answer;
    }

  private:
    std::optional<Answer> m_answer;
    std::atomic<bool> m_done = false;
    std::jthread m_thread;
};

// The file dialog of this process once the X server shows it (it can take the focus then), or
// null.
GtkWindow* open_file_dialog()
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
        if (!GTK_IS_FILE_CHOOSER(window->data))
            continue;
        GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window->data));
        XWindowAttributes attributes;
        if (shown != nullptr &&
            XGetWindowAttributes(GDK_WINDOW_XDISPLAY(shown), GDK_WINDOW_XID(shown), &attributes) &&
            attributes.map_state == IsViewable)
            found = GTK_WINDOW(window->data);
    }
    g_list_free(windows);
    return found;
}

// Waits for the file dialog to be on the screen.
GtkWindow* wait_for_file_dialog()
{
    EXPECT_TRUE(
        test::iterate_until([] { return open_file_dialog() != nullptr; }, std::chrono::seconds(30)))
        << "no file dialog appeared";
    return open_file_dialog();
}

// Focuses the file dialog and sends it keys, as a user would, through xdotool.
void answer_dialog(std::vector<std::string> const& keys)
{
    GtkWindow* dialog = wait_for_file_dialog();
    ASSERT_NE(dialog, nullptr);
    auto window = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(dialog)));
    std::vector<std::string> command = { "xdotool", "windowfocus", "--sync",
                                         std::to_string(window) };
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_TRUE(test::run_while_serving(command).succeeded);
}

// The visible question dialog (a GtkMessageDialog) of this process, or null.
GtkDialog* open_question()
{
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next)
        if (GTK_IS_MESSAGE_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data)))
            found = GTK_DIALOG(window->data);
    g_list_free(windows);
    return found;
}

} // namespace

TEST_F(Dialogs, SaveDialogAnswersTheTypedNameInTheStartingFolder)
{
    test::TempDir folder;
    DialogCall<platform::ChosenPath> call(
        [&] { return platform::choose_save_path(folder.path().string(), "Screenshot-1.png"); });
    answer_dialog({ "key", "ctrl+a", "type", "shot.jpg" });
    answer_dialog({ "key", "Return" });
    auto chosen = call.answer();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, folder.path() / "shot.jpg");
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
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Dialogs, FolderPickerAnswersTheFolderItShows)
{
    test::TempDir folder;
    DialogCall<std::string> call(
        [&] { return platform::choose_folder_dialog(folder.path().string()); });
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
        [&] { return platform::choose_folder_dialog(folder.path().string()); });
    answer_dialog({ "key", "Escape" });
    EXPECT_FALSE(call.answer().has_value());
}

TEST_F(Dialogs, FolderPickerGivesAnIllFormedNameAsTextWithReplacementCharacters)
{
    test::TempDir base;
    auto odd = base.path() / "shots-\xff\xfe";
    std::filesystem::create_directory(odd);
    DialogCall<std::string> call([&] { return platform::choose_folder_dialog(odd.string()); });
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
    EXPECT_EQ(chosen->path, odd / "Screenshot-6.png");
    EXPECT_EQ(chosen->text, base.path().string() + "/shots-\uFFFD/Screenshot-6.png");
}
