#pragma once

// The program's application (both windows, a State) with the real global-shortcut plug-in on the
// session's X server, its settings stores in a private home, and another X client that can hold
// keys and look at what is held.

#include "framework/global_shortcut.h"
#include "framework/hotkey.h"
#include "framework/ui_thread.h"
#include "tests/unit/app/program_app.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

// After GoogleTest: the macros of X clash with its names.
#include "tests/integration/platform/other_client.h"

#include <memory>
#include <string>
#include <string_view>

namespace app_test {

// A connection of its own to the X server: another program as far as key grabs go.
class OtherXClient {
  public:
    OtherXClient() { EXPECT_TRUE(m_client.connected()) << "no display"; }

    // Grabs the hotkey's key with exactly its modifiers; whether the server granted it.
    bool grab(std::string_view hotkey)
    {
        auto [keycode, mask] = key_of(hotkey);
        return m_client.grab(keycode, mask) == 0;
    }

    // Whether a program holds the hotkey now (a grab of it is refused). Leaves it free.
    bool is_held(std::string_view hotkey)
    {
        if (!grab(hotkey))
            return true;
        auto [keycode, mask] = key_of(hotkey);
        m_client.ungrab(keycode, mask);
        return false;
    }

  private:
    static std::pair<unsigned, unsigned> key_of(std::string_view hotkey)
    {
        auto chord = framework::parse_hotkey(hotkey);
        EXPECT_TRUE(chord.has_value()) << hotkey;
        if (!chord)
            return { 0, 0 };
        auto const& modifiers = chord->modifiers;
        unsigned mask = (modifiers.control ? ControlMask : 0) | (modifiers.alt ? Mod1Mask : 0) |
                        (modifiers.shift ? ShiftMask : 0) | (modifiers.super ? Mod4Mask : 0);
        return { chord->evdev_code + 8, mask };
    }

    test::OtherClient m_client;
};

class ProgramWithShortcuts : public SettingsStores {
  protected:
    // The application starts with the default record.
    ProgramWithShortcuts()
        : m_app(std::make_unique<test::ProgramApp>(quillmark::default_settings()))
    {
    }

    // Makes the record live, as if the program had started with it.
    void start_with(quillmark::Settings settings) { state().settings.replace(std::move(settings)); }

    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        framework::mark_ui_thread();
        auto initialized = m_app->plugin<framework::GlobalShortcutPlugin>().initialize(*m_app);
        ASSERT_TRUE(initialized.has_value()) << initialized.error();
    }

    // The case's application goes with it, and its key grabs with it. Its tasks end first, and
    // what they posted to the UI thread runs while it still lives; what that starts ends too.
    void TearDown() override
    {
        do
            m_app->finish_tasks();
        while (g_main_context_iteration(nullptr, FALSE));
        m_app.reset();
    }

    test::ProgramApp& app() { return *m_app; }
    quillmark::State& state() { return m_app->program_state(); }

    std::unique_ptr<test::ProgramApp> m_app;
    OtherXClient m_other;
};

} // namespace app_test
