/*
 * Builds and drives the wizard's window, a vertical layout of the page area, the branding line and
 * the button row. The page area is a stack holding each full page directly, plus one box (header
 * band, rule, inner stack) that every framed page shares, so show_page switches one or both stacks
 * and then refreshes the header and buttons from the page. Clicks are handed to the Actions;
 * Escape and closing the window call cancel only while Cancel is sensitive. Pages must be added
 * with add_page before show_page selects them.
 */
#include "installer/wizard/wizard_frame.h"

#include "installer/wizard/mnemonic.h"
#include "installer/wizard/page_layout.h"
#include "installer/wizard/picture.h"
#include "installer/product.h"

#include "base/concat.h"

namespace installer::wizard {

// Framed pages get the header band above them and a margin around their own area.
constexpr double framed_margin_x = 14.5;
// All four are dialog units, turned into pixels through m_units.x for the sides and m_units.y for
// the top, bottom and header height.
constexpr double framed_margin_top = 8;
constexpr double framed_margin_bottom = 4;
constexpr double header_height = 36;

static GtkWidget* make_button(char const* caption)
{
    // Captions carry "&" before the access key and mnemonic_label turns that into the label GTK
    // reads; can_default lets show_page make Next the default button.
    GtkWidget* button = gtk_button_new_with_mnemonic(mnemonic_label(caption).c_str());
    gtk_widget_set_can_default(button, TRUE);
    return button;
}

// The line above the buttons: the engine's name, then an etched rule to the right edge.
static GtkWidget* new_branding_line(DialogUnits const& units)
{
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, units.x(3));
    // The engine's own name.
    auto branding = concat({ "Установщик ", product::display_name, " ", product::version });
    GtkWidget* name = gtk_label_new(branding.c_str());
    // Drawn insensitive, so the name reads as dimmed text rather than as a control.
    gtk_widget_set_sensitive(name, FALSE);
    GtkWidget* rule = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_widget_set_valign(rule, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(line), name, FALSE, FALSE, 0);
    // Only the rule expands, so it takes whatever width the name leaves.
    gtk_box_pack_start(GTK_BOX(line), rule, TRUE, TRUE, 0);
    gtk_widget_set_margin_start(line, units.x(4));
    return line;
}

WizardFrame::WizardFrame(std::string const& caption, std::span<std::uint8_t const> icon_png,
                         Actions actions)
    : m_actions(std::move(actions)), m_window(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      m_units(m_window)
{
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, caption.c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    // The window gets an icon only when picture_from_png yields a picture; otherwise it keeps the
    // default.
    if (auto icon = picture_from_png(icon_png))
        gtk_window_set_icon(window, icon.get());
    // Both handlers get this frame as their data, which the destructor uses to disconnect them.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key), this);

    // Full pages fill the page area; framed pages share the other child of it: the header band,
    // a rule, and the framed pages' own stack.
    m_pages = gtk_stack_new();
    // The full page's size in pixels is the smallest the page area gets, whichever page shows.
    gtk_widget_set_size_request(m_pages, m_units.x(full_page_width), m_units.y(full_page_height));
    m_framed = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(m_pages), m_framed);
    // Header, rule, then the framed pages' stack, which alone expands.
    gtk_box_pack_start(GTK_BOX(m_framed), new_header(icon_png), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_framed), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE,
                       FALSE, 0);
    m_framed_pages = gtk_stack_new();
    gtk_widget_set_margin_start(m_framed_pages, m_units.x(framed_margin_x));
    gtk_widget_set_margin_end(m_framed_pages, m_units.x(framed_margin_x));
    gtk_widget_set_margin_top(m_framed_pages, m_units.y(framed_margin_top));
    gtk_widget_set_margin_bottom(m_framed_pages, m_units.y(framed_margin_bottom));
    gtk_box_pack_start(GTK_BOX(m_framed), m_framed_pages, TRUE, TRUE, 0);

    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(layout), m_pages, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(layout), new_branding_line(m_units), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(layout), new_buttons(), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), layout);
    // This shows only the frame's own widgets; add_page shows each page, and the window itself
    // stays hidden until show_page presents it.
    gtk_widget_show_all(layout);
}

// The header band: the title, the subtitle indented below it, the product icon at the right.
GtkWidget* WizardFrame::new_header(std::span<std::uint8_t const> icon_png)
{
    GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // The view style class gives the band the background of a content view rather than of the
    // dialog.
    gtk_style_context_add_class(gtk_widget_get_style_context(header), GTK_STYLE_CLASS_VIEW);
    gtk_widget_set_size_request(header, -1, m_units.y(header_height));
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, m_units.y(2));
    gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(texts, m_units.x(10));
    // Title and subtitle start empty; set_header fills them for each page.
    m_title = new_text_label({});
    make_title(m_title, 1);
    m_subtitle = new_text_label({});
    gtk_widget_set_margin_start(m_subtitle, m_units.x(6));
    gtk_box_pack_start(GTK_BOX(texts), m_title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(texts), m_subtitle, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), texts, TRUE, TRUE, 0);
    // Sixty percent of the band's height in pixels, with integer division: a band 58 pixels high
    // gives a 34 by 34 icon.
    int const icon_size = m_units.y(header_height) * 6 / 10;
    if (auto icon = picture_from_png(icon_png, icon_size, icon_size)) {
        GtkWidget* image = gtk_image_new_from_pixbuf(icon.get());
        gtk_widget_set_margin_end(image, m_units.x(8));
        // pack_end keeps the icon at the right edge while the texts expand to its left.
        gtk_box_pack_end(GTK_BOX(header), image, FALSE, FALSE, 0);
    }
    return header;
}

// "< &Назад", "&Далее >" and, a little apart, "Отмена", at the right.
GtkWidget* WizardFrame::new_buttons()
{
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, m_units.x(2));
    // The row is only as wide as its buttons and sits at the right.
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_top(row, m_units.y(4));
    gtk_widget_set_margin_bottom(row, m_units.y(6));
    gtk_widget_set_margin_end(row, m_units.x(7));
    m_back = make_button("< &Назад");
    m_next = make_button("&Далее >");
    m_cancel = make_button("Отмена");
    // The extra start margin sets Cancel apart from Back and Next.
    gtk_widget_set_margin_start(m_cancel, m_units.x(5));
    for (GtkWidget* button : { m_back, m_next, m_cancel }) {
        // Each button is at least 50 dialog units wide; its height is left to GTK.
        gtk_widget_set_size_request(button, m_units.x(50), -1);
        gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
    }
    // The unary plus turns each captureless lambda into a plain function pointer for G_CALLBACK,
    // and the swapped connection passes this frame as its only argument.
    g_signal_connect_swapped(
        m_back, "clicked", G_CALLBACK(+[](WizardFrame* frame) { frame->m_actions.back(); }), this);
    g_signal_connect_swapped(
        m_next, "clicked", G_CALLBACK(+[](WizardFrame* frame) { frame->m_actions.next(); }), this);
    g_signal_connect_swapped(m_cancel, "clicked",
                             G_CALLBACK(+[](WizardFrame* frame) { frame->m_actions.cancel(); }),
                             this);
    return row;
}

WizardFrame::~WizardFrame()
{
    // Disconnecting first keeps any window signal raised while the window is torn down from
    // reaching this frame.
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(m_window);
}

void WizardFrame::add_page(WizardPage const& page)
{
    GtkWidget* widget = page.widget();
    // Shown before it is added, since a stack switches only to a visible child; without this
    // show_page would not bring the page up.
    gtk_widget_show_all(widget);
    // Framed pages go into the inner stack under the header; full pages sit beside the framed box
    // in the outer stack.
    gtk_container_add(GTK_CONTAINER(page.look() == PageLook::Framed ? m_framed_pages : m_pages),
                      widget);
}

void WizardFrame::show_page(WizardPage const& page)
{
    if (page.look() == PageLook::Framed) {
        // Both stacks switch, the inner one to the page and the outer one to the box with the
        // header, since a full page may have shown before.
        gtk_stack_set_visible_child(GTK_STACK(m_framed_pages), page.widget());
        gtk_stack_set_visible_child(GTK_STACK(m_pages), m_framed);
    } else {
        gtk_stack_set_visible_child(GTK_STACK(m_pages), page.widget());
    }
    set_header(page.header());
    set_buttons(page.buttons());
    // Next becomes the default, so Enter presses it, and takes the focus before the window is
    // raised.
    gtk_widget_grab_default(m_next);
    focus_next();
    gtk_window_present(window());
}

void WizardFrame::set_header(PageHeader const& header)
{
    gtk_label_set_text(GTK_LABEL(m_title), header.title.c_str());
    gtk_label_set_text(GTK_LABEL(m_subtitle), header.subtitle.c_str());
}

void WizardFrame::set_buttons(PageButtons const& buttons)
{
    // The caption is converted afresh on each call, so a page's own caption replaces the previous
    // page's.
    gtk_button_set_label(GTK_BUTTON(m_next), mnemonic_label(buttons.next_caption).c_str());
    gtk_widget_set_visible(m_back, buttons.back_visible);
    // back_enabled is applied even while Back is hidden.
    gtk_widget_set_sensitive(m_back, buttons.back_enabled);
    gtk_widget_set_sensitive(m_cancel, buttons.cancel_enabled);
    gtk_widget_set_sensitive(m_next, buttons.next_enabled);
}

void WizardFrame::set_next_enabled(bool enabled)
{
    gtk_widget_set_sensitive(m_next, enabled);
}

void WizardFrame::focus_next()
{
    gtk_widget_grab_focus(m_next);
}

void WizardFrame::cancel_if_available()
{
    // While Cancel is not available (the work runs, or it is over) the window stays.
    if (gtk_widget_get_sensitive(m_cancel))
        m_actions.cancel();
}

gboolean WizardFrame::on_delete(GtkWidget*, GdkEvent*, gpointer frame)
{
    static_cast<WizardFrame*>(frame)->cancel_if_available();
    // Returning TRUE stops GTK from destroying the window; only the cancel action, when Cancel is
    // enabled, can end the run.
    return TRUE;
}

gboolean WizardFrame::on_key(GtkWidget*, GdkEventKey* event, gpointer frame)
{
    // Other keys go on to the focused widget.
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    static_cast<WizardFrame*>(frame)->cancel_if_available();
    return TRUE;
}

} // namespace installer::wizard
