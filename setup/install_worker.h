#pragma once

#include "base/result.h"
#include "setup/choices.h"
#include "setup/elevated_run.h"
#include "setup/state.h"

#include <cstdint>
#include <span>

namespace quillmark_setup {

// What the install worker installs from: the installer package's bytes and the way it is run
// with administrator rights. The program keeps one under the state manager.
struct Installer {
    std::span<std::uint8_t const> package;
    ElevatedRunner run_elevated = platform::run_as_administrator;
};

// Installs the main program with already validated choices, on a blocking-pool thread:
//  1. creates the screenshots folder ("Нет доступа к папке скриншотов: {e}") and writes and
//     removes the probe file ".quillmark-test-{pid}" in it ("Папка недоступна для записи: {e}");
//  2. writes the package as "install" into a new private temporary folder
//     "Quillmark-setup-{pid}-{ms}" ({e});
//  3. runs it as "install /S /NS /D=<install folder without trailing '/'>" with administrator
//     rights (the texts of run_elevated_and_wait), then removes the package and the folder,
//     whatever happened;
//  4. checks that "<install folder>/quillmark" is a file ("Не найден установленный файл
//     Quillmark.");
//  5. writes the hand-over values "Hotkey", "Screenshots", "Telemetry" and sets or deletes the
//     Run value "Quillmark" ("\"<program>\" --tray") in the user's registry store ({e});
//  6. remembers the program in state.installed_exe.
// {e} is the system's text. The first failure ends the run: nothing is written to the registry
// before the package has installed, and installed_exe keeps its earlier value.
Result<> install_worker(Choices const& choices, State& state, Installer const& installer);

} // namespace quillmark_setup
