#include "app/services/update_install.h"

#include "app/services/services.h"
#include "app/services/update_progress.h"
#include "app/state.h"
#include "framework/app.h"
#include "framework/updater/install.h"

namespace quillmark::services {

void emit_update_progress(framework::App& app, unsigned percent)
{
    app.emit("update-progress", framework::Json(percent));
}

static Result<> download_verify_and_start(framework::App& app,
                                          framework::updater::Release const& release)
{
    UpdateProgress progress;
    auto package = TRY(framework::updater::download_release(
        release, [&](std::size_t length, std::optional<std::uint64_t> content_length) {
            if (auto percent = progress.add_chunk(length, content_length))
                emit_update_progress(app, *percent);
        }));
    emit_update_progress(app, 100);
    TRY(framework::updater::verify_release(release, package));
    return framework::updater::install_release(release, package);
}

Result<framework::Json> install_update(framework::App& app)
{
    if (app.state<State>().capturing.is_set())
        return fail("Сначала завершите скриншот");
    auto& services = app.state<Services>();
    if (services.update_installing.exchange(true))
        return fail("Обновление уже устанавливается");

    auto release = services.found_update.copy();
    if (!release) {
        services.update_installing.exchange(false);
        return fail("Сначала проверьте обновления");
    }
    auto installed = download_verify_and_start(app, *release);
    if (!installed) {
        services.update_installing.exchange(false);
        return fail("Не удалось установить обновление: " + installed.error());
    }
    // The package runs now and takes over; it restarts the program once it has installed it.
    // The flag stays set while the program ends, so that neither a capture nor a second install
    // starts meanwhile.
    app.exit(0);
    return framework::Json(nullptr);
}

} // namespace quillmark::services
