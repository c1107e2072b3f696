/*
 * Forwards the public page-engine load to the internal web-engine loader.
 */
#include "framework/page_engine.h"

#include "framework/internal/web_engine.h"

namespace framework {

Result<> load_page_engine()
{
    return internal::load_web_engine();
}

} // namespace framework
