/*
 * Keeps the page list and the index of the page on show. Each page is asked through enter whether
 * it shows and through leave whether it may be left. Forward moves go through show_from, which
 * skips refusing pages and calls ended once it runs past the end. m_showing is false before the
 * first page shows and after the walk ended; next, back and refresh do nothing then, and current
 * gives null.
 */
#include "installer/wizard/page_flow.h"

namespace installer::wizard {

PageFlow::PageFlow(WizardFrame& frame, std::function<void()> ended)
    : m_frame(frame), m_ended(std::move(ended))
{
}

void PageFlow::add(WizardPage& page)
{
    m_pages.push_back(&page);
    m_frame.add_page(page);
}

void PageFlow::start()
{
    show_from(0);
}

void PageFlow::next()
{
    // A page whose leave refuses keeps the walk where it is.
    if (!m_showing || !m_pages[m_current]->leave())
        return;
    show_from(m_current + 1);
}

void PageFlow::back()
{
    if (!m_showing || m_current == 0)
        return;
    // Going back past the first page that agrees to show stays where the walk is.
    for (std::size_t index = m_current; index-- > 0;) {
        if (m_pages[index]->enter()) {
            m_current = index;
            m_frame.show_page(*m_pages[index]);
            m_pages[index]->shown();
            return;
        }
    }
}

WizardPage* PageFlow::current() const
{
    return m_showing ? m_pages[m_current] : nullptr;
}

void PageFlow::refresh()
{
    if (!m_showing)
        return;
    m_frame.set_header(m_pages[m_current]->header());
    m_frame.set_buttons(m_pages[m_current]->buttons());
    m_frame.focus_next();
}

void PageFlow::show_from(std::size_t index)
{
    for (; index < m_pages.size(); ++index) {
        if (m_pages[index]->enter()) {
            m_current = index;
            m_showing = true;
            m_frame.show_page(*m_pages[index]);
            m_pages[index]->shown();
            return;
        }
    }
    m_showing = false;
    // ended runs after m_showing is cleared, so it sees no current page.
    m_ended();
}

} // namespace installer::wizard
