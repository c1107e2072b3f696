/*
 * Puts an image on the GTK clipboard in two alternative formats, PNG and BMP, whose bytes are
 * handed out only when a program asks for them. set_clipboard_image must run on the thread that
 * owns the default main context. It registers both targets together with provide_image and
 * release_image, then gives a heap ClipboardImage to GTK. provide_image picks the bytes by the
 * Target value GTK passes back, and release_image frees the image once the clipboard changes
 * hands.
 */
#include "platform/clipboard.h"

#include "base/verify.h"

#include <gtk/gtk.h>

#include <memory>

namespace platform {

namespace {

struct ClipboardImage {
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> bmp;
};

// These values go into the info field of each GtkTargetEntry, and GTK passes them back to
// provide_image as target.
enum Target : guint { Png, Bmp };

} // namespace

static void provide_image(GtkClipboard*, GtkSelectionData* selection, guint target, gpointer data)
{
    auto const* image = static_cast<ClipboardImage const*>(data);
    // Any target other than Png gets the BMP bytes.
    auto const& bytes = target == Png ? image->png : image->bmp;
    // Format 8 marks the data as a byte sequence; the requested target atom is echoed back.
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, bytes.data(),
                           static_cast<gint>(bytes.size()));
}

// GTK calls this when the clipboard is replaced, by us or by another program.
static void release_image(GtkClipboard*, gpointer data)
{
    delete static_cast<ClipboardImage*>(data);
}

Result<> set_clipboard_image(std::vector<std::uint8_t> png, std::vector<std::uint8_t> bmp)
{
    VERIFY(g_main_context_is_owner(g_main_context_default()));
    static GtkTargetEntry const targets[] = {
        { const_cast<gchar*>("image/png"), 0, Png },
        { const_cast<gchar*>("image/bmp"), 0, Bmp },
    };
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    auto image = std::make_unique<ClipboardImage>(std::move(png), std::move(bmp));
    // On failure GTK keeps neither the callbacks nor the data.
    if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), provide_image,
                                     release_image, image.get()))
        return fail("The native clipboard is not accessible due to being held by another party.");
    // Ownership passes to GTK only on success, and release_image frees the image later.
    image.release();
    // A null target list with a count of zero lets a clipboard manager store every offered target.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

} // namespace platform
