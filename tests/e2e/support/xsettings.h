#pragma once

#include "tests/e2e/support/desktop_service.h"
#include "tests/support/temp_dir.h"

#include <memory>

namespace e2e {

// A real XSETTINGS manager (xsettingsd) on the test's display for the test's lifetime, telling
// the programs on it the desktop's font resolution (Xft/DPI) as a desktop whose text is scaled
// does: 96 dots per inch is text at its own size.
class XSettings {
  public:
    // Starts it and waits until it owns the screen's settings selection; the test fails when it
    // does not.
    explicit XSettings(double dpi);
    ~XSettings();
    XSettings(XSettings const&) = delete;
    XSettings& operator=(XSettings const&) = delete;

    bool is_running() const { return m_service && m_service->is_running(); }
    // Tells the programs another resolution, as a desktop's text-size setting does while they
    // run. They learn of it soon after; wait for what it changes. Several in a row come as fast
    // as a slider dragged: follow them with wait_until_told().
    void set_dpi(double dpi);
    // Waits (bounded) until the manager tells the resolution last set, asking it again to read
    // its file while it does not: it misses a change that comes while it reads the one before.
    // False, with the test failed, when it never does.
    bool wait_until_told();

  private:
    void write(double dpi);

    test::TempDir m_folder;
    long m_last = 0;
    std::unique_ptr<DesktopService> m_service;
};

} // namespace e2e
