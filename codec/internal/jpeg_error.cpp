/*
 * Installs libjpeg error callbacks that record the error code and message and longjmp back to the
 * caller. The end-of-file warning is turned into an error as well.
 */
#include "codec/internal/jpeg_error.h"

#include <jerror.h>

namespace codec::internal {

static void on_error_exit(j_common_ptr cinfo)
{
    // The cast holds because manager is the handler's first member and err points at it.
    auto* handler = reinterpret_cast<JpegErrorHandler*>(cinfo->err);
    handler->code = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, handler->message);
    // Never returns: control goes back to the caller's setjmp, which sees 1.
    std::longjmp(handler->jump, 1);
}

static void on_message(j_common_ptr cinfo, int level)
{
    // Level -1 is a warning; all others are traces.
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        on_error_exit(cinfo);
}

jpeg_error_mgr* attach_error_handler(JpegErrorHandler& handler)
{
    auto* manager = jpeg_std_error(&handler.manager);
    manager->error_exit = on_error_exit;
    manager->emit_message = on_message;
    handler.code = 0;
    handler.message[0] = '\0';
    return manager;
}

bool is_out_of_memory(JpegErrorHandler const& handler)
{
    return handler.code == JERR_NO_BACKING_STORE || handler.code == JERR_OUT_OF_MEMORY;
}

} // namespace codec::internal
