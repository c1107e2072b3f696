#include "tests/e2e/support/program_test.h"

#include "tests/e2e/support/screenshots.h"

namespace e2e {

void ProgramTest::TearDown()
{
    if (HasFailure())
        save_screenshot("failure");
}

Program& ProgramTest::start(ProgramOptions options)
{
    m_programs.push_back(std::make_unique<Program>(std::move(options)));
    return *m_programs.back();
}

} // namespace e2e
