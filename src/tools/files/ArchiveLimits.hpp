// The bounds of one extraction: how many entries, how many bytes for the free space, and how far
// past its own size an archive may expand before it counts as a decompression bomb.
#pragma once

#include <cstdint>
#include <limits>

#include "base/ToolError.hpp"

namespace quorvant {

class ArchiveLimits {
  public:
    static constexpr std::uint64_t kMaxEntries = 1'000'000;
    static constexpr std::int64_t kBombFloor = std::int64_t{1} << 30;  // 1 GiB
    static constexpr std::int64_t kBombRatio = 1000;

    // `archiveBytes`: the archive's own size; `freeBytes`: the destination's free space, negative
    // when unknown.
    ArchiveLimits(std::int64_t archiveBytes, std::int64_t freeBytes)
        : archive_(archiveBytes), free_(freeBytes) {}

    void countEntry() {
        if (++entries_ > kMaxEntries)
            throw ToolError::failed("The archive holds more than 1,000,000 entries.");
    }

    // `declared`: a size an entry announces before its bytes come, checked against the free
    // space without being counted; otherwise bytes written.
    void countBytes(std::int64_t bytes, bool declared) {
        if (bytes < 0) bytes = 0;
        const std::int64_t after = written_ > std::numeric_limits<std::int64_t>::max() - bytes
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : written_ + bytes;
        if (free_ >= 0 && after > free_)
            throw ToolError::failed("The archive needs more space than the destination has free.");
        if (declared) return;
        written_ = after;
        if (written_ > kBombFloor && written_ / kBombRatio > archive_) {
            throw ToolError::failed(
                "The archive expands to more than 1,000 times its size; it may be a "
                "decompression bomb.");
        }
    }

    std::int64_t written() const { return written_; }

  private:
    std::int64_t archive_;
    std::int64_t free_;
    std::int64_t written_ = 0;
    std::uint64_t entries_ = 0;
};

}  // namespace quorvant
