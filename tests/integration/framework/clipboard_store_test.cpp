#include "test_app.h"

#include "platform/clipboard.h"

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: their macros (None, Bool, Status) clash with other headers' names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace framework;
using framework_test::hidden_window;
using framework_test::test_context;

// What the program copied outlives it only if it hands the clipboard to a clipboard manager as
// it exits. A clipboard manager of the test's own, on its own X connection and thread, owns the
// CLIPBOARD_MANAGER selection; asked to save the clipboard, it reads every target the owner
// offers and writes what it stored to standard error, where the scenario's outcome is matched.

namespace {

enum class Answer { Stores, NeverAnswers };

class FakeClipboardManager {
  public:
    // Takes the CLIPBOARD_MANAGER selection; ends the process when it cannot.
    explicit FakeClipboardManager(Answer answer) : m_answer(answer)
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr)
            fatal("the fake clipboard manager cannot open the display");
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_manager = atom("CLIPBOARD_MANAGER");
        XSetSelectionOwner(m_display, m_manager, m_window, CurrentTime);
        if (XGetSelectionOwner(m_display, m_manager) != m_window)
            fatal("the fake clipboard manager did not get its selection");
        XFlush(m_display);
        m_thread = std::thread([this] { serve(); });
        // The process ends without joining: _Exit takes the thread with it.
        m_thread.detach();
    }

  private:
    [[noreturn]] static void fatal(char const* text)
    {
        std::fprintf(stderr, "%s\n", text);
        std::_Exit(2);
    }

    Atom atom(char const* name) { return XInternAtom(m_display, name, False); }

    // The next event of the type, waiting at most limit; none on time-out.
    std::optional<XEvent> next_event(int type, std::chrono::milliseconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            XEvent event;
            if (XCheckTypedWindowEvent(m_display, m_window, type, &event))
                return event;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
            poll(&readable, 1, int(left.count()));
            XEventsQueued(m_display, QueuedAfterReading);
        }
    }

    // The clipboard's value for a target, as its owner converts it into our window.
    std::optional<std::vector<unsigned char>> convert(Atom target, Atom& type, int& format)
    {
        Atom property = atom("FAKE_MANAGER_VALUE");
        XConvertSelection(m_display, atom("CLIPBOARD"), target, property, m_window, CurrentTime);
        XFlush(m_display);
        auto notify = next_event(SelectionNotify, std::chrono::seconds(10));
        if (!notify || notify->xselection.property == None)
            return std::nullopt;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, m_window, property, 0, 1 << 20, True, AnyPropertyType,
                               &type, &format, &count, &left, &data) != Success)
            return std::nullopt;
        std::size_t item_size = format == 32 ? sizeof(long) : std::size_t(format / 8);
        std::vector<unsigned char> bytes(data, data + count * item_size);
        XFree(data);
        return bytes;
    }

    void store_clipboard()
    {
        Atom type = None;
        int format = 0;
        auto targets = convert(atom("TARGETS"), type, format);
        if (!targets || type != XA_ATOM || format != 32)
            return;
        auto const* atoms = reinterpret_cast<Atom const*>(targets->data());
        for (std::size_t i = 0; i < targets->size() / sizeof(Atom); ++i) {
            char* name = XGetAtomName(m_display, atoms[i]);
            std::string target = name;
            XFree(name);
            if (!target.starts_with("image/"))
                continue;
            auto value = convert(atoms[i], type, format);
            if (!value)
                continue;
            std::string hex;
            for (auto byte : *value) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", byte);
                hex += digits;
            }
            std::fprintf(stderr, "stored %s: %s\n", target.c_str(), hex.c_str());
        }
    }

    void serve()
    {
        for (;;) {
            auto request = next_event(SelectionRequest, std::chrono::hours(1));
            if (!request)
                continue;
            auto const& asked = request->xselectionrequest;
            if (asked.selection != m_manager || asked.target != atom("SAVE_TARGETS"))
                continue;
            if (m_answer == Answer::NeverAnswers) {
                std::fprintf(stderr, "asked to store, not answering\n");
                continue;
            }
            store_clipboard();
            XEvent done {};
            done.xselection.type = SelectionNotify;
            done.xselection.requestor = asked.requestor;
            done.xselection.selection = asked.selection;
            done.xselection.target = asked.target;
            done.xselection.property = asked.property;
            done.xselection.time = asked.time;
            XSendEvent(m_display, asked.requestor, False, NoEventMask, &done);
            XFlush(m_display);
        }
    }

    Answer m_answer;
    Display* m_display = nullptr;
    ::Window m_window = 0;
    Atom m_manager = 0;
    std::thread m_thread;
};

// Copies a small image, then exits with code 7 from a worker, as the tray's quit does.
void run_copy_then_exit(std::optional<Answer> manager)
{
    framework_test::end_after_seconds(60, "the exit");
    static std::optional<FakeClipboardManager> running;
    if (manager)
        running.emplace(*manager);
    Builder builder;
    builder.setup([](App& app) -> Result<> {
        TRY(platform::set_clipboard_image({ 0x89, 0x50, 0x00, 0xff }, { 0x42, 0x4d, 0x01 }));
        app.runtime().spawn([&app] { app.exit(7); });
        return {};
    });
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "listen.html", 300, 200) }));
}

} // namespace

TEST(ClipboardAtExit, AClipboardManagerStoresWhatTheProgramCopiedBeforeItEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_copy_then_exit(Answer::Stores), testing::ExitedWithCode(7),
                "stored image/png: 895000ff\nstored image/bmp: 424d01\n");
}

TEST(ClipboardAtExit, WithoutAClipboardManagerTheProgramEndsAsAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_copy_then_exit(std::nullopt), testing::ExitedWithCode(7), "");
}

// The hand-over waits for the manager only for a while: the program still ends.
TEST(ClipboardAtExit, AClipboardManagerThatNeverAnswersDoesNotKeepTheProgramRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_copy_then_exit(Answer::NeverAnswers), testing::ExitedWithCode(7),
                "asked to store, not answering\n");
}
