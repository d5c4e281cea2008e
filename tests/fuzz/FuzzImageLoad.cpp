// The image layer's reader on arbitrary bytes, pixel budget on: every file ends in an image of
// at most the budget or a ToolError, never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/ToolError.hpp"
#include "platform/img/Img.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    // No extension: the format is found from the bytes alone, as for a file named wrongly.
    static const Path file = std::filesystem::temp_directory_path() /
                             ("quorvant-fuzz-image-" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        ImageSource source = Img::source(file);
        PixelSize stored = Img::pixelSize(source, 0);
        Image image = Img::load(file, 64);
        if (image.width() > 64 || image.height() > 64) std::abort();
        if (stored.width * stored.height > Img::kPixelBudget) std::abort();
        Img::pngData(image);
        Img::load(file, {}, source.count());
    } catch (const ToolError&) {
    }
    std::filesystem::remove(file);
    return 0;
}
