#pragma once

#include "app/services/update_info.h"
#include "base/result.h"
#include "framework/json.h"

#include <chrono>
#include <optional>

namespace framework {
class App;
}

namespace quillmark::services {

constexpr auto update_check_timeout = std::chrono::seconds(20);
// An update download that receives nothing for this long fails.
constexpr auto update_download_stall_limit = std::chrono::seconds(30);

// Asks the update server for a release newer than the program, one check at a time. The updater
// is built from the "updater" entry of the application's plug-in configuration (with the
// environment's overrides), the program's arguments and version, the 20-second check timeout and
// the 30-second stall limit of the download. A successful check stores its release (or none) in
// found_update; a failed one leaves it. Fails with "Проверка уже выполняется" while another check
// runs, with the updater's own text when it cannot be built, and with "Не удалось проверить
// обновления: " + the updater's text when the check fails. Blocks the calling thread for the whole
// check.
Result<std::optional<UpdateInfo>> check_for_update(framework::App& app);

// The "check_updates" command: null when there is no update, else the update information object.
// Fails with check_for_update's texts.
Result<framework::Json> check_updates(framework::App& app);

// The update information as the JSON value the pages get.
framework::Json update_info_value(UpdateInfo const& info);

} // namespace quillmark::services
