#pragma once

#include <cstdio>
#include <string_view>

namespace quillmark_setup {

// The exit code of a setup program whose start-up failed.
inline constexpr int setup_failure_exit_code = 101;

// Writes why the setup program could not start, "Quillmark Setup failed: {error}", as one line
// on standard error. Both halves of the program use it, the first of which links no more than
// the platform layer.
inline void print_setup_failure(std::string_view error)
{
    std::fprintf(stderr, "Quillmark Setup failed: %.*s\n", int(error.size()), error.data());
}

} // namespace quillmark_setup
