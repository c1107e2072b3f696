// The program's own answers and events as a real page receives them: the settings window's page
// in the engine, with the real commands behind it and a release on a loopback update server.

#include "tests/page/page_host.h"

#include "app/commands/dispatcher.h"
#include "app/services/services.h"
#include "app/services/services_loop.h"
#include "app/state.h"
#include "embedded/page_test_pages.h"
#include "framework/app.h"
#include "tests/support/release_publisher.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The records the commands look up: the settings and a capture to answer, no update yet.
void manage_records(framework::Builder& builder)
{
    auto state = std::make_shared<quillmark::State>(
        quillmark::Settings { "Control+Shift+KeyS", "/home/user/Shots", true, false });
    state->current_capture.replace(
        quillmark::CaptureRecord { "iVBORw0KGgo=", -1920, -8, 3840, 1088 });
    builder.manage(std::move(state));
    builder.manage(std::make_shared<quillmark::services::Services>());
}

// The program's commands, and "test_announce": one tick of the background thread, which
// announces the update that check_updates found.
bool program_backend(framework::Invocation& invocation)
{
    if (invocation.command() == "test_announce") {
        quillmark::services::services_tick(invocation.app(), [](framework::App&) {}, 1, {});
        invocation.resolve(nullptr);
        return true;
    }
    return quillmark::invoke_handler(invocation);
}

} // namespace

TEST(PageAnswers, ReachThePageWithTheirKeysInTheOrderTheProgramWritesThem)
{
    test::ReleasePublisher publisher;
    publisher.publish("2.2.0", "#!/bin/sh\n", "Быстрее сохраняет снимки.");
    test::ScopedEnv environment;
    environment.set("QUILLMARK_UPDATE_ENDPOINT", publisher.manifest_url());
    environment.set("QUILLMARK_UPDATE_PUBKEY", publisher.key.public_key_base64());
    environment.set("QUILLMARK_UPDATE_CA_FILE", publisher.server.ca_file().string());
    // The page runs in a forked copy of this process, which reaches the server started here;
    // the server ends with this test.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(page_test::run_page({ .pages = &page_test::pages,
                                      .window_label = "main",
                                      .width = 440,
                                      .height = 465,
                                      .scenario = "answerOrder",
                                      .backend = program_backend,
                                      .prepare = manage_records }),
                testing::ExitedWithCode(0), "");
}
