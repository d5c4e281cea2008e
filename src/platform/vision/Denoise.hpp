// Noise smoothed out of a picture while its edges stay sharp: OpenCV's bilateral filter, loaded
// with the vision module on first use.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvant::vision {

// Smooths the red, green and blue bytes of RGBA pixels (`width` × `height`, top row first) in
// place over a 5-pixel neighbourhood; colour differences much above `level` (0…1 of full scale)
// count as edges and are kept. Alpha is left as it is. Nothing changes at 0 or below.
void denoise(std::vector<std::uint8_t>& rgba, int width, int height, double level);

}  // namespace quorvant::vision
