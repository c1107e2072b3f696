#pragma once

#include "framework/invocation.h"

#include <mutex>
#include <string>
#include <vector>

namespace quillmark {

// The hotkey status text that the settings page shows: empty, or what the user should know of
// the hotkeys and settings. Two sources feed it: the configured hotkey's failure at start-up,
// replaced after each save by what the save had to repair (a damaged registry file it set
// aside), and a hotkey whose key another program took while the program had let go of it, kept
// while it is lost; the second is the text while it lasts. The page asks for the text
// while it loads, which can come before the start-up registration has run; such a question
// waits for it, so that the page never reads an answer that is not known yet, whichever of the
// two comes first. Any thread; answers are given outside the lock.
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

    // A save registered the hotkeys anew: the start-up failure gives way to what the save has
    // to tell the user (a damaged registry file it set aside), empty when there is nothing.
    void set_after_save(std::string notice);

    // A hotkey lost to another program: its text, empty once no hotkey is lost.
    void set_lost(std::string text);

  private:
    mutable std::mutex m_mutex;
    bool m_startup_done = false;
    std::string m_startup_or_save;
    std::string m_lost;
    std::vector<framework::Invocation> m_waiting;
};

} // namespace quillmark
