#pragma once

#include "app/settings.h"
#include "app/shortcut_status.h"
#include "base/guarded.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

// The current capture: the PNG as base64 image text, with the virtual desktop's origin and
// size in physical pixels.
struct CaptureRecord {
    std::string png;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(CaptureRecord const&) const = default;
};

// The main program's shared record, one per process, kept by the framework's state manager for
// the whole run. Every value sits behind its own lock; the flags change only by exchange.
struct State {
    explicit State(Settings initial_settings) : settings(std::move(initial_settings)) {}

    Guarded<Settings> settings;
    // Empty, the text of the hotkey failure at start-up, or, after a save, what the save had to
    // set aside (a damaged registry file).
    ShortcutStatusText shortcut_status_text;
    Guarded<std::optional<CaptureRecord>> current_capture;
    // Set from the guarded start of a capture until the editor closes or the capture fails.
    ExchangeFlag capturing;
    // Set while the settings page captures a new hotkey.
    ExchangeFlag listening;
};

} // namespace quillmark
