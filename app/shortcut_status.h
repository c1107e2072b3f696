#pragma once

#include "framework/invocation.h"

#include <mutex>
#include <string>
#include <vector>

namespace quillmark {

// The hotkey status text that the settings page shows: empty, why the configured hotkey
// failed at start-up, or what the last save had to repair. The page asks for it while it loads, which can come before the start-up
// registration has run; such a question waits for it, so that the page never reads an answer
// that is not known yet, whichever of the two comes first. Any thread; answers are given
// outside the lock.
class ShortcutStatusText {
  public:
    ShortcutStatusText() = default;
    ShortcutStatusText(ShortcutStatusText const&) = delete;
    ShortcutStatusText& operator=(ShortcutStatusText const&) = delete;

    // The text as it stands now.
    std::string copy() const;

    // Answers the page's question with the text: at once when the start-up registration has
    // run, otherwise as soon as it has.
    void answer(framework::Invocation invocation);

    // The start-up registration has run: failure is its text, empty when it succeeded. The
    // questions that waited for it are answered now.
    void set_startup_failure(std::string failure);

    // A save registered the hotkeys anew: the text becomes what the save has to tell the user
    // (a damaged registry file it set aside), empty when there is nothing.
    void set_after_save(std::string notice);

  private:
    mutable std::mutex m_mutex;
    bool m_startup_done = false;
    std::string m_text;
    std::vector<framework::Invocation> m_waiting;
};

} // namespace quillmark
