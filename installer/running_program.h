#pragma once

#include "installer/install_plan.h"
#include "installer/progress.h"

#include <chrono>
#include <optional>
#include <string>

namespace installer {

// How long a running program is given to end by itself (an update: the updater's program ends
// after starting the package), then after SIGTERM, and then after SIGKILL.
struct ClosingTimes {
    std::chrono::milliseconds before_terminate = std::chrono::seconds(0);
    std::chrono::milliseconds after_terminate = std::chrono::seconds(5);
    std::chrono::milliseconds after_kill = std::chrono::seconds(5);
};

// Closes every process that runs the program file at path (also one whose file was replaced or
// deleted since it started) before the package replaces or removes it: SIGTERM, a bounded wait,
// then SIGKILL and another. Interactive runs first ask the running-program question (OK/Cancel)
// through the sink. Nothing when no such process is left; otherwise the abort text the
// sequence ends with:
//   - the question cancelled: "Quillmark запущен! Пожалуйста, закройте приложение и попробуйте
//     еще раз.";
//   - a process that would not end: "Не удалось закрыть Quillmark. Пожалуйста, закройте
//     приложение и попробуйте еще раз";
//   - a process the engine may not signal (or not even look at): "Нет прав на закрытие
//     Quillmark, закройте его и попробуйте снова", without asking.
// In a silent run the last two abort without text: the running message (or the permission
// text) goes to standard output as one line instead, in red when that is a terminal.
std::optional<std::string> close_running_program(std::string const& path, RunKind kind,
                                                 ProgressSink& sink, ClosingTimes times = {});

} // namespace installer
