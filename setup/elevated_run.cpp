/*
 * Maps the three outcomes of an elevated run onto a Result with user-facing messages: refusal,
 * failure to start with its error number, and a nonzero exit code.
 */
#include "setup/elevated_run.h"

namespace quillmark_setup {

static std::string elevation_refused_text()
{
    return "Установка отменена: разрешение администратора не предоставлено.";
}

static std::string not_started_text(int error)
{
    return "Не удалось запустить установку. Код ошибки: " + std::to_string(error);
}

static std::string exit_code_text(int code)
{
    // The code is printed as unsigned, so a negative int appears as its unsigned value without a
    // minus sign.
    return "Установка завершилась с кодом " + std::to_string(static_cast<unsigned>(code)) +
           ". Закройте Quillmark и попробуйте ещё раз.";
}

Result<> run_elevated_and_wait(ElevatedRunner const& runner, std::string const& package,
                               std::span<std::string const> arguments)
{
    // The runner is passed in, so the caller decides how elevation happens; whatever remains after
    // the two checks below is read as ProgramExited.
    auto outcome = runner(package, arguments);
    if (std::holds_alternative<platform::ElevationRefused>(outcome))
        return fail(elevation_refused_text());
    if (auto const* not_started = std::get_if<platform::ProgramNotStarted>(&outcome))
        return fail(not_started_text(not_started->error));
    // An exit status has eight bits here, so the "restart required" code 3010 cannot arrive.
    int code = std::get<platform::ProgramExited>(outcome).code;
    if (code != 0)
        return fail(exit_code_text(code));
    return {};
}

} // namespace quillmark_setup
