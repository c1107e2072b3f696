#pragma once

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Straight (not premultiplied) R,G,B,A bytes, rows top-down without padding.
struct TrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct TrayMenuItem {
    std::string id;
    std::string label;
};

struct TrayOptions {
    // Names the item to the desktop (its StatusNotifierItem Id), e.g. the program's name.
    std::string id;
    TrayImage icon;
    // The menu of the right button, top to bottom: plain enabled items, no separators.
    std::vector<TrayMenuItem> items;
    // Called with the item's id when the user chooses it.
    std::move_only_function<void(std::string_view)> on_menu_item;
    // Called when the primary (left) button is released over the icon.
    std::move_only_function<void()> on_primary_click;
};

// What shows the icon at the moment.
enum class TrayHost {
    // Still finding out (the first moments after creation).
    Undecided,
    // A StatusNotifierItem over D-Bus, registered with the desktop's watcher; its menu over
    // dbusmenu.
    StatusNotifier,
    // An XEmbed status icon, for desktops without a StatusNotifierWatcher.
    StatusIcon,
};

// The icon in the desktop's notification area, with its menu. It follows the desktop: while a
// StatusNotifierWatcher runs it is a StatusNotifierItem (registered again whenever a watcher
// appears), otherwise an XEmbed status icon with the same behaviour. Created, used and destroyed
// on the UI thread, which runs the default GLib main context; the callbacks run there.
class Tray {
  public:
    // Fails with "Tray icon image does not match its size" for an empty image or one whose
    // bytes are not width × height × 4, and with the D-Bus error's text when the item cannot
    // be put on the session bus. Without a session bus it is a status icon.
    static Result<std::unique_ptr<Tray>> create(TrayOptions options);
    virtual ~Tray() = default;

    virtual TrayHost host() const = 0;

    // Sends whatever is still queued for the session bus; call it before the process ends.
    virtual void flush() = 0;
};

} // namespace platform
