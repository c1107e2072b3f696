#pragma once

#include <gtk/gtk.h>

namespace installer::wizard {

// Dialog units of the wizard's font, the measure its page layouts are given in: a horizontal
// unit is a quarter of the font's average character width, a vertical one an eighth of its
// height, so the layouts grow with the desktop's font as dialogs do.
class DialogUnits {
  public:
    // Measures the font the widget would draw its text with.
    explicit DialogUnits(GtkWidget* widget);

    int x(double units) const { return static_cast<int>(units * m_horizontal); }
    int y(double units) const { return static_cast<int>(units * m_vertical); }

  private:
    double m_horizontal = 1.5;
    double m_vertical = 1.625;
};

} // namespace installer::wizard
