#include "tests/e2e/support/xsettings.h"

#include "tests/support/poll_until.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

namespace {

// The Xft/DPI integer that the settings selection's owner publishes now, in its
// _XSETTINGS_SETTINGS property: a byte-order byte, 3 unused, the serial, the number of settings,
// then each setting (type, unused, name length, the name padded to 4, its serial, its value).
std::optional<long> told_dpi(Display* display)
{
    Window owner = XGetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False));
    if (owner == None)
        return std::nullopt;
    Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, owner, property, 0, 1 << 16, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success ||
        data == nullptr)
        return std::nullopt;
    std::string_view bytes(reinterpret_cast<char const*>(data), count);
    bool big_endian = !bytes.empty() && bytes[0] == 1 /* MSBFirst */;
    auto card = [&](std::size_t at, std::size_t size) -> std::optional<std::uint32_t> {
        if (at + size > bytes.size())
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            auto byte = static_cast<unsigned char>(bytes[big_endian ? at + i : at + size - 1 - i]);
            value = (value << 8) | byte;
        }
        return value;
    };
    std::optional<long> dpi;
    auto settings = card(8, 4).value_or(0);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < settings && !dpi; ++i) {
        auto setting_type = card(at, 1);
        auto name_length = card(at + 2, 2);
        if (!setting_type || !name_length)
            break;
        auto name = bytes.substr(std::min(at + 4, bytes.size()), *name_length);
        at += 4 + (*name_length + 3) / 4 * 4 + 4;
        if (*setting_type == 0) { // an integer
            if (name == "Xft/DPI")
                if (auto value = card(at, 4))
                    dpi = static_cast<std::int32_t>(*value);
            at += 4;
        } else if (*setting_type == 1) { // a string: its length, then its bytes padded to 4
            at += 4 + (card(at, 4).value_or(0) + 3) / 4 * 4;
        } else { // a colour
            at += 8;
        }
    }
    XFree(data);
    return dpi;
}

} // namespace

XSettings::XSettings(double dpi)
{
    write(dpi);
    m_service =
        start_selection_owner({ "xsettingsd", "-c", (m_folder / "xsettingsd.conf").string() },
                              "take over the desktop's settings", "_XSETTINGS_S0");
}

XSettings::~XSettings() = default;

// The setting is the resolution in 1024ths of a dot per inch. The file is replaced whole: the
// manager may read it for an earlier change while the next is being written.
void XSettings::write(double dpi)
{
    auto file = m_folder / "xsettingsd.conf";
    auto next = m_folder / "xsettingsd.conf.next";
    m_last = std::lround(dpi * 1024);
    std::ofstream(next) << "Xft/DPI " << m_last << "\n";
    std::filesystem::rename(next, file);
}

void XSettings::set_dpi(double dpi)
{
    write(dpi);
    if (m_service)
        m_service->signal(SIGHUP);
}

bool XSettings::wait_until_told()
{
    Display* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return false;
    }
    std::optional<long> told;
    auto asked = std::chrono::steady_clock::now();
    bool same = test::poll_until(
        [&] {
            told = told_dpi(display);
            if (told == m_last)
                return true;
            if (std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(300)) {
                if (m_service)
                    m_service->signal(SIGHUP);
                asked = std::chrono::steady_clock::now();
            }
            return false;
        },
        std::chrono::seconds(10));
    XCloseDisplay(display);
    if (!same)
        ADD_FAILURE() << "the settings manager tells " << told.value_or(-1) << " for " << m_last;
    return same;
}

} // namespace e2e
