#pragma once

#include "tests/e2e/support/program.h"
#include "tests/e2e/support/x_windows.h"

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
// it was at its end.
class ProgramTest : public testing::Test {
  protected:
    void TearDown() override;

    Program& start(ProgramOptions options = {});
    XWindows const& windows() const { return m_windows; }

  private:
    XWindows m_windows;
    std::vector<std::unique_ptr<Program>> m_programs;
};

} // namespace e2e
