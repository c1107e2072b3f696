/*
 * Checks for updates with an updater built anew on each call and shares the outcome through
 * Services. found_update feeds the loop's announcement and install_update, and update_checking
 * keeps checks from overlapping.
 */
#include "app/services/update_check.h"

#include "app/services/service_settings.h"
#include "app/services/services.h"
#include "base/scope_guard.h"
#include "framework/app.h"

namespace quillmark::services {

static Result<framework::updater::Updater> build_updater(framework::App& app)
{
    auto const& context = app.context();
    auto entry = context.plugin_config.find("updater");
    auto config = TRY(framework::updater::read_updater_config(
        entry == context.plugin_config.end() ? framework::Json() : *entry));
    return framework::updater::Updater::build({
        .config = updater_settings(std::move(config)),
        .headers = {},
        .start_arguments = app.arguments(),
        .own_version = context.package.version,
        .check_timeout = update_check_timeout,
        .download_stall_limit = update_download_stall_limit,
    });
}

Result<std::optional<UpdateInfo>> check_for_update(framework::App& app)
{
    auto& services = app.state<Services>();
    if (services.update_checking.exchange(true))
        return fail("Проверка уже выполняется");
    // The guard clears the flag on every return after the flag was taken, build_updater failures
    // included. A refused call returns before this point, so it never clears another check's flag.
    ScopeGuard done([&] { services.update_checking.exchange(false); });

    auto updater = TRY(build_updater(app));
    auto found = updater.check();
    if (!found)
        return fail("Не удалось проверить обновления: " + found.error());
    std::optional<UpdateInfo> info;
    if (*found)
        info = make_update_info(**found);
    // Only a successful check replaces found_update, so a check that finds no release clears a
    // release found earlier.
    services.found_update.replace(std::move(*found));
    return info;
}

framework::Json update_info_value(UpdateInfo const& info)
{
    return framework::Json::parse(update_info_to_json(info), nullptr, false);
}

Result<framework::Json> check_updates(framework::App& app)
{
    auto info = TRY(check_for_update(app));
    if (!info)
        return framework::Json(nullptr);
    return update_info_value(*info);
}

} // namespace quillmark::services
