// Text read a piece at a time, for tools that never need all of it at once.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvant {

class TextStream {
  public:
    virtual ~TextStream() = default;
    // Up to `capacity` bytes into `buffer`; 0 only at the end. A piece may end inside a
    // character. Throws ToolError when the input can't be read or isn't UTF-8 text.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // How many bytes are likely to come, when the source knows (a file); else 0.
    virtual std::size_t sizeHint() const { return 0; }
};

// A stream over text already in memory.
class StringTextStream : public TextStream {
  public:
    explicit StringTextStream(std::string_view text) : rest_(text) {}
    std::size_t read(char* buffer, std::size_t capacity) override;
    std::size_t sizeHint() const override { return rest_.size(); }

  private:
    std::string_view rest_;
};

}  // namespace quorvant
