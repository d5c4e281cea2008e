// The bounds of one extraction, checked as entries are announced and as their bytes are written:
// how many entries, how many bytes for the destination's free space, no entry past the size it
// states, and how far past its own size an archive may expand before it counts as a
// decompression bomb.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/ToolError.hpp"

namespace quorvant {

class ArchiveLimits {
  public:
    static constexpr std::uint64_t kMaxEntries = 1'000'000;
    static constexpr std::int64_t kBombFloor = std::int64_t{1} << 30;  // 1 GiB
    static constexpr std::int64_t kBombRatio = 1000;
    // What an extraction leaves free on the destination: 5 % of the free space, at most 256 MiB,
    // so a disk is never filled to the brim (other programs, and the file system's own
    // bookkeeping, still need room) while a large disk doesn't hold back gigabytes.
    static constexpr std::int64_t kMarginPercent = 5;
    static constexpr std::int64_t kMaxMargin = std::int64_t{256} << 20;

    static constexpr std::int64_t margin(std::int64_t freeBytes) {
        return std::min(freeBytes / 100 * kMarginPercent, kMaxMargin);
    }

    // `archiveBytes`: the archive's own size; `freeBytes`: the destination's free space, negative
    // when unknown.
    ArchiveLimits(std::int64_t archiveBytes, std::int64_t freeBytes)
        : archive_(archiveBytes), budget_(freeBytes < 0 ? -1 : freeBytes - margin(freeBytes)) {}

    void countEntry() {
        if (++entries_ > kMaxEntries) tooManyEntries();
    }

    [[noreturn]] static void tooManyEntries() {
        throw ToolError::failed("The archive holds more than 1,000,000 entries.");
    }

    // Sizes the archive states for entries not yet written (all of a zip's at once, or each
    // entry of a stream as it comes): refused before a byte of them is written when they and
    // what came before can't fit.
    void declare(std::int64_t bytes) {
        declared_ = add(declared_, bytes);
        checkSpace(declared_);
    }

    // An entry begins; `declared` is the size it states, negative when it states none.
    void startEntry(std::int64_t declared) {
        entryDeclared_ = declared;
        entryWritten_ = 0;
    }

    // Bytes of the current entry, counted before they are written.
    void countBytes(std::int64_t bytes, const std::string& entryName) {
        entryWritten_ = add(entryWritten_, bytes);
        if (entryDeclared_ >= 0 && entryWritten_ > entryDeclared_) {
            throw ToolError::failed("The archive\u2019s entry \u201c" + entryName +
                                    "\u201d holds more than the size it states; it may be a "
                                    "decompression bomb.");
        }
        written_ = add(written_, bytes);
        checkSpace(written_);
        if (written_ > kBombFloor && written_ / kBombRatio > archive_) {
            throw ToolError::failed(
                "The archive expands to more than 1,000 times its size; it may be a "
                "decompression bomb.");
        }
    }

    std::int64_t written() const { return written_; }

  private:
    static std::int64_t add(std::int64_t total, std::int64_t bytes) {
        if (bytes < 0) bytes = 0;
        return total > std::numeric_limits<std::int64_t>::max() - bytes
                   ? std::numeric_limits<std::int64_t>::max()
                   : total + bytes;
    }

    void checkSpace(std::int64_t bytes) const {
        if (budget_ >= 0 && bytes > budget_)
            throw ToolError::failed("The archive needs more space than the destination has free.");
    }

    std::int64_t archive_;
    std::int64_t budget_;
    std::int64_t declared_ = 0;
    std::int64_t written_ = 0;
    std::int64_t entryDeclared_ = -1;
    std::int64_t entryWritten_ = 0;
    std::uint64_t entries_ = 0;
};

}  // namespace quorvant
