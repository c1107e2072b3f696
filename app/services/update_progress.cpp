/*
 * Turns download chunk sizes into whole percents and reports each percent only when it changes.
 */
#include "app/services/update_progress.h"

#include <algorithm>

namespace quillmark::services {

std::optional<unsigned> UpdateProgress::add_chunk(std::size_t length,
                                                  std::optional<std::uint64_t> content_length)
{
    m_received += length;
    unsigned percent = 0;
    if (content_length && *content_length != 0) {
        // Widened to 128 bits so that received bytes times 100 cannot overflow; for example, 1500
        // of 2000 bytes gives 75.
        auto scaled = static_cast<unsigned __int128>(m_received) * 100 / *content_length;
        percent = static_cast<unsigned>(std::min<unsigned __int128>(scaled, 100));
    }
    if (percent == m_last_sent)
        return std::nullopt;
    m_last_sent = percent;
    return percent;
}

} // namespace quillmark::services
