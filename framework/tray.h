#pragma once

#include "base/result.h"
// Complete: move_only_function in g++ 12 needs the types of its parameters.
#include "framework/app.h"
#include "framework/plugin.h"
#include "platform/tray.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace framework {

// Desktops on X11 tell a program no icon size for its notification item (the host scales what
// it gets), so the tray icon is made at the conventional size.
constexpr int tray_icon_size = 32;

struct TrayIconOptions {
    // The menu of the right button, top to bottom.
    std::vector<platform::TrayMenuItem> menu;
    // Called with the chosen item's id.
    std::move_only_function<void(App& app, std::string_view item_id)> on_menu_item;
    // Called when the primary (left) button is released over the icon.
    std::move_only_function<void(App& app)> on_primary_click;
};

// The plug-in "tray-icon": the application's icons in the desktop's notification area. They
// last until the process ends; what they still have queued for the desktop is sent when the
// application exits. Used on the UI thread only; the handlers run there.
class TrayPlugin final : public Plugin {
  public:
    TrayPlugin();
    ~TrayPlugin() override;

    std::string_view name() const override { return "tray-icon"; }
    Result<> initialize(App& app) override;
    void shutdown(App& app) override;

    // Adds an icon showing the context's icon PNG at tray_icon_size × tray_icon_size, named to
    // the desktop by the package name. A context without an icon is a programming error. Fails
    // with "The tray icon could not be read: <reason>" or with the tray's own text
    // (platform::Tray::create).
    Result<> add_icon(TrayIconOptions options);

  private:
    App* m_app = nullptr;
    std::vector<std::unique_ptr<platform::Tray>> m_trays;
};

} // namespace framework
