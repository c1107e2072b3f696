#pragma once

namespace quillmark {

// The program: assembles the application in its fixed order, builds the context on a start-up
// thread with an 8 MiB stack and runs the event loop until the program exits. Never returns.
// A failed build ends the process with exit code 101 and "Quillmark failed to start: <error>"
// on standard error.
[[noreturn]] void app_main(int argc, char** argv);

}
