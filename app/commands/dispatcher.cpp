#include "app/commands/dispatcher.h"

#include "app/manifest/manifest.h"
#include "framework/app.h"

#include <algorithm>
#include <array>
#include <memory>

namespace quillmark {

void app_version_command(framework::Invocation& invocation)
{
    invocation.resolve(invocation.app().context().package.version);
}

static constexpr std::array commands {
    PageCommand { "app_version", Runs::OnUiThread, app_version_command },
};

std::span<PageCommand const> page_commands()
{
    return commands;
}

bool invoke_handler(framework::Invocation& invocation)
{
    auto found = std::ranges::find(commands, invocation.command(), &PageCommand::name);
    if (found == commands.end())
        return false;
    if (found->runs == Runs::OnUiThread) {
        found->body(invocation);
        return true;
    }
    auto& runtime = invocation.app().runtime();
    runtime.spawn([body = found->body, call = std::move(invocation)]() mutable { body(call); });
    return true;
}

}
