// The vision module's denoiser: a bilateral filter of a fixed 5-pixel diameter whose colour reach
// follows the noise level, run over the colour bands only.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>

namespace quorvant::vision {

void smoothColours(std::uint8_t* rgba, int width, int height, double level) {
    cv::Mat all(height, width, CV_8UC4, rgba);
    cv::Mat rgb, smooth;
    cv::cvtColor(all, rgb, cv::COLOR_RGBA2RGB);
    // A level of 0.01 (the upscaler's default) evens out differences of a few steps of 255.
    const double sigmaColor = std::min(level, 1.0) * 255.0;
    cv::bilateralFilter(rgb, smooth, 5, sigmaColor, 2.5, cv::BORDER_REPLICATE);
    const int fromTo[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&smooth, 1, &all, 1, fromTo, 3);
}

}  // namespace quorvant::vision
