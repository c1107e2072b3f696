/*
 * Builds the hotkey page from three placed controls and refills its list each time the page is
 * entered. The list holds the fixed key names followed by the current value. The first entry equal
 * to that value is selected, so a value among the fixed names selects that name, and any other
 * value selects its own appended entry. leave stores the selected text, cut to the page value
 * limit.
 */
#include "installer/wizard/hotkey_page.h"

#include "installer/wizard/page_layout.h"
#include "installer/wizard/text_limit.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace installer::wizard {

// The entries of the list: the fixed choices, then the current hotkey value once more (also when
// it is one of them).
static std::vector<std::string> hotkey_entries(std::string_view current)
{
    std::vector<std::string> entries { "PrintScreen", "PageUp", "PageDown", "Insert",
                                       "F6",          "F7",     "F8",       "F9",
                                       "F10",         "F11",    "F12",      "Control+Shift+KeyS" };
    entries.emplace_back(current);
    return entries;
}

HotkeyPage::HotkeyPage(DialogUnits const& units, std::string& hotkey)
    : m_hotkey(hotkey), m_widget(new_page_area(units, framed_page_width, framed_page_height)),
      m_list(gtk_combo_box_text_new())
{
    place(m_widget, units, new_text_label("Клавиша:"), 0, 6, page_percent(100), 16);
    place(m_widget, units, m_list, 0, 26, page_percent(100));
    place(m_widget, units,
          new_text_label("Для совмещённой кнопки Pu / PrtSc без Fn выберите PageUp.\n"
                         "Любую другую кнопку можно назначить нажатием в настройках Quillmark."),
          0, 64, page_percent(100), 40);
}

PageHeader HotkeyPage::header() const
{
    return { "Клавиша скриншота", "Выберите кнопку, которая будет открывать выделение области." };
}

bool HotkeyPage::enter()
{
    auto* list = GTK_COMBO_BOX_TEXT(m_list);
    gtk_combo_box_text_remove_all(list);
    auto const entries = hotkey_entries(m_hotkey);
    for (auto const& entry : entries)
        gtk_combo_box_text_append_text(list, entry.c_str());
    // find always succeeds because the value was appended last. For example, "F8" selects index 6,
    // and "Alt+Q" selects index 12.
    auto const selected = std::ranges::find(entries, m_hotkey) - entries.begin();
    gtk_combo_box_set_active(GTK_COMBO_BOX(m_list), int(selected));
    return true;
}

void HotkeyPage::shown()
{
    gtk_widget_grab_focus(m_list);
}

bool HotkeyPage::leave()
{
    g_autofree char* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(m_list));
    // With no active entry the value becomes empty; g_autofree frees the copy GTK returned.
    m_hotkey = up_to_page_value_limit(text != nullptr ? text : "");
    return true;
}

} // namespace installer::wizard
