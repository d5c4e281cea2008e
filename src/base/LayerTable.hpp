// The program's side of a layer's C table (base/LayerAbi.h): the table found once through the
// module loader and checked, buffers given back to the module that filled them, and a status
// turned back into the C++ error it stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/LayerAbi.h"

namespace quorvant::layer {

// The module's table header, loaded once per layer from any thread. Throws ToolError.buildFault
// with one sentence when the module cannot be loaded, lacks its table or belongs to another build.
const QuorvantTableHeader& header(const char* layer, std::uint32_t version, std::size_t size);

// A layer's table: a struct that begins with its QuorvantTableHeader `header`.
template <typename Table>
const Table& table(const char* layer, std::uint32_t version) {
    return *reinterpret_cast<const Table*>(&header(layer, version, sizeof(Table)));
}

inline QuorvantBytes span(std::string_view bytes) {
    return {bytes.data(), bytes.size()};
}

// A buffer the module fills, given back to it when this goes.
class Buffer {
  public:
    explicit Buffer(const QuorvantTableHeader& owner) : owner_(owner) {}
    // An empty buffer costs no call: some layers call their table once per character.
    ~Buffer() {
        if (buffer_.data) owner_.free(&buffer_);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    QuorvantBuffer* out() { return &buffer_; }
    std::string_view view() const {
        return buffer_.data
                   ? std::string_view(reinterpret_cast<const char*>(buffer_.data), buffer_.size)
                   : std::string_view();
    }
    std::string text() const { return std::string(view()); }

  private:
    const QuorvantTableHeader& owner_;
    QuorvantBuffer buffer_{nullptr, 0};
};

// Throws what a status other than QUORVANT_STATUS_OK stands for: std::bad_alloc, or
// ToolError.failed with the module's sentence.
void check(int status, const Buffer& message);

// The ToolError.buildFault of a record that does not read as this build wrote it.
[[noreturn]] void throwMismatch(const char* layer);

}  // namespace quorvant::layer
