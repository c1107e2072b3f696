#pragma once

#include <string>
#include <vector>

namespace test {

// Runs a program (looked up in PATH) with arguments, its standard input empty, and waits for it.
// With output given, its standard output is collected there. Returns its exit status, or -1 when
// it could not run or did not exit normally.
int run_command(std::vector<std::string> const& argv, std::string* output = nullptr);

} // namespace test
