#include "app/shortcut_status.h"

#include <utility>

namespace quillmark {

std::string ShortcutStatusText::copy() const
{
    std::scoped_lock lock(m_mutex);
    return m_text;
}

void ShortcutStatusText::answer(framework::Invocation invocation)
{
    std::string text;
    {
        std::scoped_lock lock(m_mutex);
        if (!m_startup_done) {
            m_waiting.push_back(std::move(invocation));
            return;
        }
        text = m_text;
    }
    invocation.resolve(std::move(text));
}

void ShortcutStatusText::set_startup_failure(std::string failure)
{
    std::vector<framework::Invocation> waiting;
    {
        std::scoped_lock lock(m_mutex);
        m_startup_done = true;
        m_text = failure;
        waiting = std::exchange(m_waiting, {});
    }
    for (auto& invocation : waiting)
        invocation.resolve(failure);
}

void ShortcutStatusText::set_after_save(std::string notice)
{
    std::scoped_lock lock(m_mutex);
    m_text = std::move(notice);
}

} // namespace quillmark
