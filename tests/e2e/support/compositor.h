#pragma once

#include "tests/e2e/support/desktop_service.h"
#include "tests/support/temp_dir.h"

#include <memory>

namespace e2e {

// A real compositing manager (picom, drawing with XRender) on the test's display for the test's
// lifetime: windows with an alpha channel are blended over what lies below them, as on a
// compositing desktop. No shadows, fades or other effects of its own.
class Compositor {
  public:
    // Starts it and waits until it owns the screen's compositing selection; the test fails when
    // it does not.
    Compositor();
    ~Compositor();
    Compositor(Compositor const&) = delete;
    Compositor& operator=(Compositor const&) = delete;

    bool is_running() const { return m_service && m_service->is_running(); }

  private:
    test::TempDir m_folder;
    std::unique_ptr<DesktopService> m_service;
};

} // namespace e2e
