#pragma once

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

// A private home: the data folder (settings directory), the config folder (autostart entries,
// no documents folder), the system's config folder (its autostart entries) and the user's
// registry file all below one temp dir.
class SettingsStores : public testing::Test {
  protected:
    SettingsStores()
    {
        m_env.set("HOME", m_dir.path().string());
        m_env.set("XDG_DATA_HOME", (m_dir / "data").string());
        m_env.set("XDG_CONFIG_HOME", (m_dir / "config").string());
        m_env.set("XDG_CONFIG_DIRS", (m_dir / "xdg").string());
        m_env.set("QUILLMARK_HKCU_FILE", (m_dir / "user.reg").string());
    }

    std::string default_folder() const { return (m_dir / "Quillmark/Screenshots").string(); }
    void write_settings_file(std::string_view bytes) const
    {
        m_dir.write("data/Quillmark/settings.json", bytes);
    }
    void write_registry(std::string_view sections) const
    {
        m_dir.write("user.reg", "Windows Registry Editor Version 5.00\n\n" + std::string(sections));
    }

    test::TempDir m_dir;
    test::ScopedEnv m_env;
};
