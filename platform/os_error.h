#pragma once

#include <string>

namespace platform {

// The system's message for an error number followed by " (os error N)", e.g.
// "No such file or directory (os error 2)". Every operating-system failure reaches callers in
// this form.
std::string os_error_text(int code);

// os_error_text for the calling thread's current error number; call it right after the failed
// system call.
std::string last_os_error_text();

}
