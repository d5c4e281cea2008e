// Output that a tool builds up a block at a time, when it cannot know the final size in advance.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// Collects text in large pieces and joins them once. Growing one string instead holds the old
// and the new copy at once each time it doubles: for a result of hundreds of megabytes that is
// twice its size in memory. Joining frees every piece as soon as it is copied.
class TextPieces {
  public:
    // Space for at least `bytes` more at the end; write there, then `commit` what was written.
    char* room(std::size_t bytes);
    void commit(std::size_t bytes);
    void append(std::string_view text);
    std::size_t size() const { return size_; }

    // All of it as one string, with room left for one more byte (a final line feed) so that
    // adding it never copies the whole text again. Leaves the collection empty.
    std::string take();

  private:
    struct Piece {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
};

}  // namespace quorvant
