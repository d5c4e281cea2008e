// The QR codes and barcodes zxing reads in a picture, under the image analyzer's symbology
// names; the analyzer's "codes" mode and the screen capture read codes through this one reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvant::imagecodes {

struct Code {
    std::string symbology;
    std::string payload;
};

// The codes in grey pixels (top row first, `width` bytes a row), in the order zxing finds them.
std::vector<Code> read(const std::vector<std::uint8_t>& gray, int width, int height);

}  // namespace quorvant::imagecodes
