#pragma once

#include "installer/wizard/wizard_frame.h"
#include "installer/wizard/wizard_page.h"

#include <functional>
#include <vector>

namespace installer::wizard {

// Walks a wizard's pages in order: Next leaves the current page and shows the next one that
// agrees to show, Back shows the nearest earlier one that does. Leaving the last page ends the
// walk.
class PageFlow {
  public:
    PageFlow(WizardFrame& frame, std::function<void()> ended);

    // Adds the page after those added before (its widget goes into the frame).
    void add(WizardPage& page);

    // Shows the first page that agrees to show; with none the walk ends at once.
    void start();
    void next();
    void back();

    WizardPage* current() const;
    // Shows the current page's header and buttons again, after the page changed them, and puts
    // the focus on Next.
    void refresh();

  private:
    void show_from(std::size_t index);

    WizardFrame& m_frame;
    std::function<void()> m_ended;
    std::vector<WizardPage*> m_pages;
    std::size_t m_current = 0;
    bool m_showing = false;
};

} // namespace installer::wizard
