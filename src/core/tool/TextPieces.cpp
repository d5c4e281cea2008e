#include "core/tool/TextPieces.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorvant {

namespace {

// Pieces grow with the text up to a size the allocator always maps on its own, so a freed
// piece goes straight back to the system.
constexpr std::size_t kSmallestPiece = std::size_t{64} << 10;
constexpr std::size_t kLargestPiece = std::size_t{32} << 20;

// Readies the memory of a large buffer about to be filled: in huge pages where the system has
// them, and, with `populate`, mapped in one call. Writing hundreds of megabytes into fresh memory
// otherwise costs one page fault every four kilobytes, which can take longer than the work that
// fills them.
void prepareLarge(char* data, std::size_t size, bool populate) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (size < 2 * kHuge) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end <= begin) return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    if (populate) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

char* TextPieces::room(std::size_t bytes) {
    if (pieces_.empty() || pieces_.back().capacity - pieces_.back().used < bytes) {
        const std::size_t capacity =
            std::max(bytes, std::clamp(size_, kSmallestPiece, kLargestPiece));
        pieces_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
        prepareLarge(pieces_.back().data.get(), capacity, true);
    }
    Piece& last = pieces_.back();
    return last.data.get() + last.used;
}

void TextPieces::commit(std::size_t bytes) {
    pieces_.back().used += bytes;
    size_ += bytes;
}

void TextPieces::append(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(room(text.size()), text.data(), text.size());
    commit(text.size());
}

std::string TextPieces::take() {
    std::string out;
    out.reserve(size_ + 1);
    // Mapped as it fills, not at once: each piece is freed as soon as it is copied, and the
    // two together never take much more than the text itself.
    prepareLarge(out.data(), size_ + 1, false);
    for (Piece& piece : pieces_) {
        out.append(piece.data.get(), piece.used);
        piece.data.reset();
    }
    pieces_.clear();
    size_ = 0;
    return out;
}

}  // namespace quorvant
