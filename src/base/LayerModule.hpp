// The module side of a layer's C table (base/LayerAbi.h): buffers made with the module's own
// allocator and a guard that keeps every exception inside. Header-only: layer modules do not
// link the base library.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/LayerAbi.h"

namespace quorvant::layer {

inline void freeBuffer(QuorvantBuffer* buffer) noexcept {
    if (!buffer) return;
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}

// Fills an empty buffer with a copy of the bytes. Throws std::bad_alloc.
inline void put(QuorvantBuffer* out, std::string_view bytes) {
    if (!out) return;
    freeBuffer(out);
    void* data = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (!data) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    out->data = static_cast<unsigned char*>(data);
    out->size = bytes.size();
}

inline std::string_view view(QuorvantBytes span) {
    return span.data ? std::string_view(span.data, span.size) : std::string_view();
}
// A copy ending in NUL, for the libraries that read C strings.
inline std::string text(QuorvantBytes span) {
    return std::string(view(span));
}

// Runs one entry's work, which returns a status (after filling the message when it refuses).
// Anything it throws stays here: an allocation failure is told as such, anything else as the
// layer's `sentence`, never in a library's own words.
template <typename Work>
int guard(QuorvantBuffer* message, const char* sentence, Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        return QUORVANT_STATUS_NO_MEMORY;
    } catch (...) {
        try {
            put(message, sentence);
        } catch (...) {
            return QUORVANT_STATUS_NO_MEMORY;
        }
        return QUORVANT_STATUS_FAILED;
    }
}

// A refusal in the layer's own words, from inside guard()'s work.
inline int refuse(QuorvantBuffer* message, std::string_view sentence) {
    put(message, sentence);
    return QUORVANT_STATUS_FAILED;
}

}  // namespace quorvant::layer
