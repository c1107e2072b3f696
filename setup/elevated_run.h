#pragma once

#include "base/result.h"
#include "platform/elevation.h"

#include <functional>
#include <span>
#include <string>

namespace quillmark_setup {

// How a program is run with administrator rights and waited for (platform::run_as_administrator
// in the program).
using ElevatedRunner =
    std::function<platform::ElevatedOutcome(std::string const&, std::span<std::string const>)>;

// Runs the installer package with administrator rights and waits for it. Succeeds when it
// ended with exit code 0. Fails with
//   "Установка отменена: разрешение администратора не предоставлено." when the user refused,
//   "Не удалось запустить установку. Код ошибки: {errno}" when it could not be started,
//   "Установка завершилась с кодом {code}. Закройте Quillmark и попробуйте ещё раз." otherwise.
Result<> run_elevated_and_wait(ElevatedRunner const& runner, std::string const& package,
                               std::span<std::string const> arguments);

} // namespace quillmark_setup
