/*
 * Keeps the hotkey status text under one mutex and holds back the page's questions until the
 * start-up result is known; every answer is resolved after the lock is released.
 */
#include "app/shortcut_status.h"

#include <utility>

namespace quillmark {

std::string ShortcutStatusText::copy() const
{
    std::scoped_lock lock(m_mutex);
    // While a lost hotkey's text is non-empty, it hides the start-up or save text.
    return m_lost.empty() ? m_startup_or_save : m_lost;
}

void ShortcutStatusText::answer(framework::Invocation invocation)
{
    {
        std::scoped_lock lock(m_mutex);
        if (!m_startup_done) {
            m_waiting.push_back(std::move(invocation));
            return;
        }
    }
    // The block's lock is released by now, which is needed because copy() takes the same
    // non-recursive mutex.
    invocation.resolve(copy());
}

void ShortcutStatusText::set_startup_failure(std::string failure)
{
    std::vector<framework::Invocation> waiting;
    {
        std::scoped_lock lock(m_mutex);
        m_startup_done = true;
        m_startup_or_save = std::move(failure);
        waiting = std::exchange(m_waiting, {});
    }
    auto text = copy();
    for (auto& invocation : waiting)
        invocation.resolve(text);
}

void ShortcutStatusText::set_after_save(std::string notice)
{
    std::scoped_lock lock(m_mutex);
    m_startup_or_save = std::move(notice);
}

void ShortcutStatusText::set_lost(std::string text)
{
    std::scoped_lock lock(m_mutex);
    m_lost = std::move(text);
}

} // namespace quillmark
