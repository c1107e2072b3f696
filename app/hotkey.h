#pragma once

#include "base/result.h"
#include "framework/app.h"
#include "framework/global_shortcut.h"
#include "framework/invocation.h"

#include <string>
#include <string_view>

namespace quillmark {

// Always registered besides the configured hotkey, so that a capture can start even when the
// configured one fails.
constexpr std::string_view default_hotkey = "Control+Shift+KeyS";

// Registers the hotkey text as a global hotkey whose presses start a capture, then the fixed
// combination too unless the text is exactly default_hotkey (a failure of that one is ignored).
// Fails with "Неподдерживаемая клавиша: <parser text>" when the text does not parse and with
// "Клавиша занята другой программой: <grab text>" when the hotkey cannot be registered; after a
// failure the call has registered nothing. UI thread.
Result<> register_hotkey(framework::App& app, std::string_view text);

// Registers the fixed combination; the grab's text on failure. UI thread.
Result<> register_default_hotkey(framework::App& app);

// The start-up registration: the configured hotkey; when that fails, the fixed combination
// alone, and the failure text followed by ". Доступна кнопка «Сделать скриншот»." becomes the
// hotkey status text. Either way the questions for that text that waited are answered. UI
// thread.
void register_startup_hotkeys(framework::App& app);

// The lost-shortcut handler: while a hotkey's key is held by another program (it was taken
// while the hotkeys had let go of their keys), the hotkey status text is "Клавиша занята другой
// программой: <grab text>. Доступна кнопка «Сделать скриншот»."; once it is back, the text is
// the start-up one again. Each change is sent to the pages as "shortcut-status" with the text.
// UI thread.
void on_shortcuts_lost(framework::App& app, std::string const& failure);

// Suspends (true) or restores (false) the hotkeys while the settings page captures a new key:
// sets the listening flag, unregisters every hotkey and, when listening ends, registers the
// configured one again without the start-up fallback. Fails with register_hotkey's text; no
// hotkey is registered then. UI thread.
Result<> set_key_listening(framework::App& app, bool enabled);

// The global-shortcut handler: a press of either hotkey starts a capture; releases do nothing.
void on_shortcut(framework::App& app, framework::Shortcut const& shortcut,
                 framework::ShortcutState state);

// Page commands: "listen_key" (argument "enabled", a boolean; null or set_key_listening's text)
// and "shortcut_status" (the hotkey status text, answered once the start-up registration has
// run).
void listen_key_command(framework::Invocation& invocation);
void shortcut_status_command(framework::Invocation& invocation);

} // namespace quillmark
