#pragma once

#include "base/result.h"
#include "framework/json.h"

namespace framework {
class App;
}

namespace quillmark::services {

// Sends "update-progress" with a whole percent to every window.
void emit_update_progress(framework::App& app, unsigned percent);

// The "install_update" command: downloads the release the last check found, announcing the
// percent with "update-progress" whenever it changes and 100 once more at the end, verifies its
// signature, starts the package and ends the program with exit code 0. Refuses, in this order,
// with "Сначала завершите скриншот" while a capture runs, "Обновление уже устанавливается" while
// another install runs and "Сначала проверьте обновления" when no update was found; fails with
// "Не удалось установить обновление: " + the updater's text. Answers null once the program is
// ending.
Result<framework::Json> install_update(framework::App& app);

} // namespace quillmark::services
