/*
 * Claims the single running instance for the application's identifier while the application is
 * built, and keeps that claim in the plug-in. A start that is handed over flushes its output and
 * ends at once. Later starts reach the stored handler through the handover callback.
 */
#include "framework/single_instance_plugin.h"

#include "framework/app.h"
#include "framework/ui_thread.h"

#include "platform/single_instance.h"

#include "base/verify.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace framework {

SingleInstancePlugin::SingleInstancePlugin(SecondInstanceHandler handler)
    : m_handler(std::move(handler))
{
}

SingleInstancePlugin::~SingleInstancePlugin() = default;

Result<> SingleInstancePlugin::initialize(App& app)
{
    VERIFY(on_ui_thread());
    auto role = TRY(platform::acquire_single_instance({
        .identifier = app.context().identifier,
        .arguments = app.arguments(),
        .on_handover =
            [this, &app](platform::Handover handover) {
                m_handler(app, std::move(handover.arguments),
                          std::move(handover.working_directory));
            },
    }));
    if (std::holds_alternative<platform::HandedOver>(role)) {
        // The running instance has it all; nothing of this one may show.
        std::fflush(nullptr);
        // _Exit runs no exit handlers or static destructors, so all stdio streams are flushed
        // explicitly first.
        std::_Exit(0);
    }
    m_instance = std::move(std::get<std::unique_ptr<platform::SingleInstance>>(role));
    return {};
}

} // namespace framework
