#include "core/tool/TextPieces.hpp"

#include <algorithm>
#include <cstring>

#include "base/HugePages.hpp"
#include "core/tool/TextRunStop.hpp"

namespace quorvant {

namespace {

// Pieces grow with the text up to a size the allocator always maps on its own, so a freed
// piece goes straight back to the system.
constexpr std::size_t kSmallestPiece = std::size_t{64} << 10;
constexpr std::size_t kLargestPiece = std::size_t{32} << 20;

}  // namespace

char* TextPieces::room(std::size_t bytes) {
    if (pieces_.empty() || pieces_.back().capacity - pieces_.back().used < bytes) {
        // A long result grows a piece at a time: a stopped text run ends here.
        textrun::checkStopped();
        const std::size_t capacity =
            std::max(bytes, std::clamp(size_, kSmallestPiece, kLargestPiece));
        pieces_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
        memory::adviseHugePages(pieces_.back().data.get(), capacity);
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
    // Each piece is freed as soon as it is copied: the two together never take much more
    // memory than the text itself.
    memory::adviseHugePages(out.data(), size_ + 1);
    for (Piece& piece : pieces_) {
        out.append(piece.data.get(), piece.used);
        piece.data.reset();
    }
    pieces_.clear();
    size_ = 0;
    return out;
}

}  // namespace quorvant
