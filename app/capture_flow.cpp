#include "app/capture_flow.h"

#include "app/manifest/manifest.h"
#include "app/services/services.h"
#include "app/services/usage.h"
#include "app/settings_window.h"
#include "app/state.h"
#include "codec/base64.h"
#include "framework/global_shortcut.h"
#include "framework/ui_thread.h"

#include <malloc.h>

#include <utility>

namespace quillmark {

void start_capture(framework::App& app)
{
    if (app.state<services::Services>().update_installing.is_set())
        return;
    auto& state = app.state<State>();
    if (state.listening.is_set())
        return;
    if (state.capturing.exchange(true))
        return;
    // A second capture is refused until this one ends, so the hotkeys have nothing to do
    // meanwhile; letting go of their keys lets the editor see them (Ctrl+Shift+S saves as).
    app.plugin<framework::GlobalShortcutPlugin>().suspend();
    if (auto window = app.window(manifest::main_window))
        window->hide();
    if (auto window = app.window(manifest::editor_window))
        window->hide();
    // The application lives as long as the process, so the task may keep a reference to it.
    app.runtime().spawn([&app] { capture_task(app); });
}

// The editor's first frame comes from the display server, the moment the window shows: the
// capture under the page's veil (see make_capture_backdrop), made while the page decodes it.
static void give_editor_backdrop(framework::App& app, std::uint64_t read_number)
{
    auto picture = app.runtime().run_blocking<std::uint32_t>(
        [read_number] { return make_capture_backdrop(read_number); });
    if (!picture)
        return;
    framework::post_to_ui([&app, picture = *picture] {
        // A capture that ended meanwhile has its memory, the picture with it, given back.
        if (!app.state<State>().capturing.is_set())
            return;
        if (auto editor = app.window(manifest::editor_window))
            editor->set_backdrop(picture);
    });
}

void capture_task(framework::App& app)
{
    auto outcome = app.runtime().run_blocking<ScreenImage>(capture_screen);
    auto read_number = outcome ? outcome->read_number : 0;
    finish_capture(app, std::move(outcome));
    if (read_number != 0 && app.state<State>().capturing.is_set())
        give_editor_backdrop(app, read_number);
}

std::string capture_failed_text(std::string_view reason)
{
    return "Не удалось захватить экран: " + std::string(reason);
}

// Ends a capture that never reached the editor. Any thread.
static void end_capture_without_editor(framework::App& app)
{
    (void)app.state<State>().capturing.exchange(false);
    framework::post_to_ui([&app] { app.plugin<framework::GlobalShortcutPlugin>().resume(); });
}

static void fail_capture(framework::App& app, std::string const& reason)
{
    // Ended first: the settings window does not open while a capture is in progress.
    end_capture_without_editor(app);
    open_settings_window(app);
    app.emit("app-error", capture_failed_text(reason));
}

void finish_capture(framework::App& app, Result<ScreenImage> outcome)
{
    if (!outcome)
        return fail_capture(app, outcome.error());
    services::report_usage(app, "capture");
    auto& state = app.state<State>();
    auto editor = app.window(manifest::editor_window);
    if (!editor)
        return end_capture_without_editor(app);
    auto const& image = *outcome;
    CaptureRecord record { codec::base64_encode(image.png), image.x, image.y, image.width,
                           image.height };
    outcome->png = {}; // Not needed once it is text.
    // Stored before the event, so that a page asking on the event finds the capture.
    state.current_capture.replace(std::move(record));
    editor->set_position(image.x, image.y);
    editor->set_size(image.width, image.height);
    app.emit("capture-ready", nullptr);
}

void close_editor_window(framework::App& app)
{
    if (auto editor = app.window(manifest::editor_window)) {
        editor->hide();
        editor->clear_backdrop();
    }
    auto& state = app.state<State>();
    state.current_capture.clear();
    (void)state.capturing.exchange(false);
    app.plugin<framework::GlobalShortcutPlugin>().resume();
    // What the capture used is given back until the next one: the screen's segment and picture,
    // the encoder's scratch, and the image, its text and their copies freed by now, which the
    // allocator keeps for later unless told otherwise.
    app.runtime().spawn([&app, read_number = screen_reads()] {
        (void)app.runtime().run_blocking<void>([read_number]() -> Result<> {
            release_capture_memory(read_number);
            malloc_trim(0);
            return {};
        });
    });
}

void begin_capture_command(framework::Invocation& invocation)
{
    start_capture(invocation.app());
    invocation.resolve(nullptr);
}

// The record's JSON form, built in the order of its keys. Room for all five first: growing the
// members would copy the image text.
static framework::Json capture_json(CaptureRecord record)
{
    auto json = framework::Json::object();
    json.get_ref<framework::Json::object_t&>().reserve(5);
    json["png"] = std::move(record.png);
    json["x"] = record.x;
    json["y"] = record.y;
    json["width"] = record.width;
    json["height"] = record.height;
    return json;
}

void get_capture_command(framework::Invocation& invocation)
{
    // Copied under the lock; the JSON is built after it is released.
    auto record = invocation.app().state<State>().current_capture.copy();
    invocation.resolve(record ? capture_json(std::move(*record)) : framework::Json(nullptr));
}

void editor_ready_command(framework::Invocation& invocation)
{
    auto& app = invocation.app();
    if (app.state<State>().capturing.is_set()) {
        if (auto editor = app.window(manifest::editor_window)) {
            editor->show();
            editor->set_focus();
        }
    }
    invocation.resolve(nullptr);
}

void close_editor_command(framework::Invocation& invocation)
{
    close_editor_window(invocation.app());
    invocation.resolve(nullptr);
}

} // namespace quillmark
