/*
 * Gives each test case a home and XDG folders of its own before it runs, keeps every program the
 * case starts until the fixture is destroyed, and saves a screenshot of the whole screen when the
 * case failed.
 */
#include "tests/e2e/support/program_test.h"

#include "tests/e2e/support/screenshots.h"

#include <filesystem>

namespace e2e {

void ProgramTest::SetUp()
{
    auto const& folder = m_case_folders.path();
    for (auto const* name : { "home/.config", "home/.local/share", "home/.cache" })
        std::filesystem::create_directories(folder / name);
    m_case_environment.set("HOME", (folder / "home").string());
    m_case_environment.set("XDG_CONFIG_HOME", (folder / "home/.config").string());
    m_case_environment.set("XDG_DATA_HOME", (folder / "home/.local/share").string());
    m_case_environment.set("XDG_CACHE_HOME", (folder / "home/.cache").string());
    m_case_environment.set("XDG_RUNTIME_DIR", m_case_runtime.path().string());
}

void ProgramTest::TearDown()
{
    if (HasFailure())
        save_screenshot("failure");
}

Program& ProgramTest::start(ProgramOptions options)
{
    // A unique_ptr per program keeps the returned reference valid when later starts grow the
    // vector.
    m_programs.push_back(std::make_unique<Program>(std::move(options)));
    return *m_programs.back();
}

} // namespace e2e
