/*
 * Builds the welcome page as a picture page with the greeting title and text, keeping only the
 * page widget that new_picture_page returns; the page shows with the full look, so the wizard
 * picture fills the area above the buttons, and it has no Back button.
 */
#include "installer/wizard/welcome_page.h"

#include "installer/wizard/picture_page.h"

namespace installer::wizard {

WelcomePage::WelcomePage(DialogUnits const& units, GdkPixbuf* picture)
    : m_widget(new_picture_page(units, picture, "Вас приветствует мастер установки Quillmark",
                                "Эта программа установит Quillmark на ваш компьютер.\n\n"
                                "Перед началом установки рекомендуется закрыть все работающие "
                                "приложения. Это позволит программе установки обновить "
                                "системные файлы без перезагрузки компьютера.\n\n"
                                "Нажмите кнопку \"Далее\" для продолжения.",
                                130)
                   .page)
{
}

} // namespace installer::wizard
