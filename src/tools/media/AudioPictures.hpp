// Pictures of sound: a waveform of centred peak bars, one per pixel column, and a spectrogram with
// a logarithmic frequency axis in a perceptual colour map.
#pragma once

#include <string>
#include <vector>

#include "platform/media/Av.hpp"

namespace quorvant::audiopictures {

// The first channel's samples drawn `width` × `height` in `color` (any colour notation; opaque
// black when it is none) on a transparent background. Width and height below 1 are refused, and
// so are pictures beyond the pixel budget.
av::Image waveform(const std::vector<float>& samples, long long width, long long height,
                   const std::string& color);

// At most `width` columns of 2048-sample windows spread evenly over the samples (short sound
// gives fewer), each `height` rows from bin 1 at the bottom towards bin 1023 at the top; every
// pixel opaque.
av::Image spectrogram(const std::vector<float>& samples, long long width, long long height);

}  // namespace quorvant::audiopictures
