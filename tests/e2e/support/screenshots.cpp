/*
 * Saves PNG pictures of the whole screen or of one window with ImageMagick's import, in the
 * artifacts folder, named after the running test and a label; the test fails when import fails.
 */
#include "tests/e2e/support/screenshots.h"

#include "tests/e2e/support/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace e2e {

namespace {

std::filesystem::path artifact_path(std::string_view label)
{
    auto const* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr
                           ? std::string(test->test_suite_name()) + "." + test->name()
                           : std::string("no-test");
    // With suite "Set/Tray", test "Quit/0" and label "failure", the name becomes
    // "Set_Tray.Quit_0-failure.png" once the slashes are replaced.
    name += "-" + std::string(label) + ".png";
    // Parameterised names carry "/".
    std::ranges::replace(name, '/', '_');
    return std::filesystem::path(QUILLMARK_E2E_ARTIFACTS) / name;
}

std::optional<std::filesystem::path> import_to(std::string const& window, std::string_view label)
{
    auto path = artifact_path(label);
    if (!run_tool_checked({ "import", "-window", window, path.string() }, 60s))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::filesystem::path> save_screenshot(std::string_view label)
{
    return import_to("root", label);
}

std::optional<std::filesystem::path> save_window_screenshot(unsigned long window,
                                                            std::string_view label)
{
    // import is given the window id written in decimal.
    return import_to(std::to_string(window), label);
}

} // namespace e2e
