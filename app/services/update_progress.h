#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillmark::services {

// The whole percent of a download, announced only when it changes.
class UpdateProgress {
  public:
    // Counts a received chunk. The percent is the bytes so far times 100 divided by the content
    // length, at most 100, and 0 while the length is unknown or 0. Returns it when it differs
    // from the last one returned (which starts at 0).
    std::optional<unsigned> add_chunk(std::size_t length,
                                      std::optional<std::uint64_t> content_length);

  private:
    std::uint64_t m_received = 0;
    unsigned m_last_sent = 0;
};

} // namespace quillmark::services
