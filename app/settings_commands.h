#pragma once

#include "app/settings.h"
#include "base/result.h"
#include "framework/app.h"
#include "framework/invocation.h"

namespace quillmark {

// Makes a whole new settings record live, or leaves the live record and the registered hotkeys
// as they were. In order:
//   1. the hotkey must parse: "Недопустимая клавиша: <parser text>";
//   2. the folder must be an absolute path: "Выберите полный путь к папке";
//   3. the folder is created with its parents (it stays, whatever follows): the system's text;
//   4.-6. every hotkey is unregistered and the new one registered (register_hotkey's text; the
//      old hotkey is registered again);
//   7. the record is persisted (persist_settings' text; the old hotkey is registered again, and
//      whatever was written before the failing store stays, but a change of start at login that
//      fails leaves every store as it was), start at login only when the record's flag differs
//      from the live record's, which is the flag the page was last given (LoginStart::Update;
//      otherwise LoginStart::Keep);
//   8. it becomes the live record; 9. switching statistics on reports "active";
//   10.-11. the hotkey status text is emptied and the listening flag cleared.
// A registry file that persisting found damaged and set aside is told of in the status text
// (platform::registry_recovery_text), or after the failure's text when a later store failed.
// UI thread.
Result<> save_settings(framework::App& app, Settings const& record);

// Page commands: "settings" answers the live record as {"hotkey", "folder", "autostart",
// "telemetry"}, its autostart first made what the session would start now (autostart_now), so
// that the live record holds the flag the page was given; "save_settings" reads its argument
// "value" with the settings reader (the framework's argument texts when it is missing or not a
// record), runs save_settings and answers null or its text. UI thread.
void settings_command(framework::Invocation& invocation);
void save_settings_command(framework::Invocation& invocation);

} // namespace quillmark
