#pragma once

#include "tests/e2e/support/program.h"
#include "tests/e2e/support/x_windows.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace e2e {

// The titles of the program's two windows.
constexpr std::string_view settings_window_title = "Quillmark";
constexpr std::string_view editor_window_title = "Quillmark — редактор";

// The base of the end-to-end tests. Programs started here run until the test has ended (then
// their process groups are killed), and a test that failed leaves a screenshot of the screen as
// it was at its end. Each case has a home, XDG folders and runtime folder of its own, so that
// what one case's programs write (settings, registry files, screenshots) meets no later case
// that runs in the same process.
class ProgramTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    Program& start(ProgramOptions options = {});
    XWindows const& windows() const { return m_windows; }

  private:
    // Declared before the programs, so that these go only after the programs have ended.
    test::TempDir m_case_folders;
    test::TempDir m_case_runtime{ test::TempBase::Sockets };
    test::ScopedEnv m_case_environment;
    XWindows m_windows;
    std::vector<std::unique_ptr<Program>> m_programs;
};

} // namespace e2e
