// The area fill on random small pictures and masks: the first two bytes give the size, the next
// bits the mask, the rest the pixels. The result has the picture's size and leaves every
// unmasked pixel as it was.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/intelligence/Inpaint.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int w = data[0] % 24 + 1, h = data[1] % 24 + 1;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::size_t at = 2;
    std::vector<bool> mask(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t byte = at + i / 8;
        mask[i] = byte < size && (data[byte] >> (i % 8)) & 1;
    }
    at += (n + 7) / 8;
    quorvant::Inpaint::Pixels image{w, h, std::vector<std::uint8_t>(n * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = at + i < size ? data[at + i] : static_cast<std::uint8_t>(i * 37);
    const auto filled = quorvant::Inpaint::fill(image, mask);
    if (!filled || filled->width != w || filled->height != h || filled->rgba.size() != n * 4)
        std::abort();
    for (std::size_t i = 0; i < n; ++i)
        if (!mask[i])
            for (int c = 0; c < 4; ++c)
                if (filled->rgba[i * 4 + c] != image.rgba[i * 4 + c]) std::abort();
    // A mask of another length gives nothing.
    mask.push_back(true);
    if (quorvant::Inpaint::fill(image, mask)) std::abort();
    return 0;
}
