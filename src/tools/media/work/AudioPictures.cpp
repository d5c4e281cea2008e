/*
 * Draws one channel of samples as an RGBA picture, either as peak bars or as a spectrogram. The
 * waveform splits the samples evenly over the columns and draws a centred bar for the loudest
 * sample in each. The spectrogram runs a windowed FFTW transform per column, turns bin magnitudes
 * into levels, and looks up a colour for each row on a logarithmic frequency scale. Sizes are
 * checked before the pixels are allocated. Calls may run in parallel, since the only shared state
 * is FFTW's planner, which is used under one lock.
 */
#include "tools/media/AudioPictures.hpp"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <type_traits>

#include "base/ToolError.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant::audiopictures {

namespace {

constexpr int kSize = 2048;
constexpr int kHop = 256;
// Half of kSize: the transform's last bin, at half the sample rate, is not drawn.
constexpr int kBins = 1024;

void checkSize(long long width, long long height) {
    if (width < 1 || height < 1)
        throw ToolError::invalidInput("Width and height must be at least 1.");
    // Dividing avoids the overflow that width * height could have; height is known to be at least
    // 1 here.
    if (width > av::kMaxPixels / height) throw ToolError::failed("Render failed.");
}

std::uint8_t byteOf(double x) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255));
}

struct FloatFree {
    // Memory from FFTW's allocators must go back through fftwf_free, not delete.
    void operator()(float* p) const { fftwf_free(p); }
};
struct ComplexFree {
    void operator()(fftwf_complex* p) const { fftwf_free(p); }
};

// FFTW's planner is not thread-safe; running a plan is.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

struct PlanFree {
    void operator()(fftwf_plan p) const {
        // Destroying a plan touches the planner too. The mutex is not recursive, so a plan must
        // never be released while plannerLock is already held.
        std::lock_guard<std::mutex> hold(plannerLock());
        fftwf_destroy_plan(p);
    }
};

}  // namespace

av::Image waveform(const std::vector<float>& samples, long long width, long long height,
                   const std::string& color) {
    checkSize(width, height);
    const RGB fill = RGB::parse(color).value_or(RGB{0, 0, 0, 1});
    const std::array<std::uint8_t, 3> rgb = {byteOf(fill.r), byteOf(fill.g), byteOf(fill.b)};
    const double alpha = std::clamp(fill.a, 0.0, 1.0);

    av::Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
    const auto frames = static_cast<long long>(samples.size());
    // With fewer samples than columns, each sample gets one column and the remaining columns show
    // the one-pixel line of silence.
    const long long perColumn = std::max(frames / width, 1LL);
    const auto h = static_cast<double>(height);
    for (long long i = 0; i < width; ++i) {
        const long long start = i * perColumn;
        float peak = 0;
        if (start < frames) {
            const long long end = start + std::min(perColumn, frames - start);
            for (long long k = start; k < end; ++k)
                peak = std::max(peak, std::fabs(samples[static_cast<std::size_t>(k)]));
        }
        // A full-scale peak fills 95% of the height: in 200 rows the bar runs from 5 to 195.
        double bar = static_cast<double>(peak) * h * 0.95;
        if (!(bar >= 1)) bar = 1;  // never thinner than a pixel, also for damaged samples
        const double low = (h - bar) * 0.5, high = low + bar;
        // Rows that the bar covers only in part get that part of the colour's opacity, as an
        // anti-aliased fill would.
        const auto first = static_cast<long long>(std::max(std::floor(low), 0.0));
        const auto last = static_cast<long long>(std::min(std::ceil(high), h));
        // In 3 rows a peak of 0.5 gives a bar from 0.7875 to 2.2125, so the covers are 0.2125, 1
        // and 0.2125. The colour bytes stay at full strength and only alpha carries the cover;
        // untouched pixels stay transparent.
        for (long long y = first; y < last; ++y) {
            const double cover =
                std::min(high, static_cast<double>(y + 1)) - std::max(low, static_cast<double>(y));
            if (cover <= 0) continue;
            // Drawing runs bottom up; the picture's rows top down.
            const long long row = height - 1 - y;
            std::uint8_t* px = &image.rgba[static_cast<std::size_t>((row * width + i) * 4)];
            px[0] = rgb[0];
            px[1] = rgb[1];
            px[2] = rgb[2];
            px[3] = byteOf(cover * alpha);
        }
    }
    return image;
}

av::Image spectrogram(const std::vector<float>& samples, long long width, long long height) {
    // Tested on the requested width, because pictureWidth is raised to at least 1 and would hide a
    // width of 0 from checkSize.
    if (width < 1 || height < 1)
        throw ToolError::invalidInput("Width and height must be at least 1.");
    const auto frames = static_cast<long long>(samples.size());
    const long long hops = frames < kSize + kHop ? 1 : (frames - kSize) / kHop;
    // The picture can be narrower than asked: 44100 samples give 164 hops, so a width of 800
    // yields 164 columns. Under 2304 samples there is a single column.
    const long long columns = std::min(hops, width);
    const long long pictureWidth = std::max(columns, 1LL);
    checkSize(pictureWidth, height);

    std::unique_ptr<float, FloatFree> in(fftwf_alloc_real(kSize));
    std::unique_ptr<fftwf_complex, ComplexFree> out(fftwf_alloc_complex(kSize / 2 + 1));
    if (!in || !out) throw ToolError::failed("FFT unavailable.");
    // Declared after the buffers so that it is destroyed before them. It is still empty at the
    // reset below, so PlanFree does not run there and try to take the held lock again.
    std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanFree> plan;
    {
        std::lock_guard<std::mutex> hold(plannerLock());
        plan.reset(fftwf_plan_dft_r2c_1d(kSize, in.get(), out.get(), FFTW_ESTIMATE));
    }
    if (!plan) throw ToolError::failed("FFT unavailable.");

    // The normalised Hann window of the platform this was first made for, so levels match.
    std::vector<float> window(kSize);
    // The factor makes the window's mean square about 1 (0.8165² × 1.5), so windowing leaves the
    // average power of steady noise unchanged.
    for (int n = 0; n < kSize; ++n)
        window[static_cast<std::size_t>(n)] =
            static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * n / kSize)));

    // Colours of 4096 levels: finer than 8-bit channels tell apart.
    constexpr int kLevels = 4096;
    std::vector<std::array<std::uint8_t, 3>> palette(kLevels);
    for (int k = 0; k < kLevels; ++k) {
        const double v = static_cast<double>(k) / (kLevels - 1);
        // Louder levels are lighter, more colourful and further round the hue circle, from 260
        // down to 60; byteOf clamps components that fall outside RGB.
        const RGB c = RGB::oklch(0.15 + 0.8 * v, 0.15 * v, 260 - 200 * v);
        palette[static_cast<std::size_t>(k)] = {byteOf(c.r), byteOf(c.g), byteOf(c.b)};
    }
    std::vector<int> binOfRow(static_cast<std::size_t>(height));
    // Rows count from the bottom and each tenth of the height is one octave. At height 500, row 0
    // reads bin 1, row 250 bin 32 and row 499 bin 1009. Bin 0, the constant offset, is never read.
    for (long long y = 0; y < height; ++y)
        binOfRow[static_cast<std::size_t>(y)] = static_cast<int>(std::min(
            std::floor(std::exp2(10.0 * static_cast<double>(y) / static_cast<double>(height))),
            1023.0));

    av::Image image;
    image.width = static_cast<int>(pictureWidth);
    image.height = static_cast<int>(height);
    // Filling with 255 sets the alpha, as the loop below writes only the three colour bytes.
    image.rgba.assign(static_cast<std::size_t>(pictureWidth * height * 4), 255);
    std::vector<float> level(kBins);
    for (long long i = 0; i < columns; ++i) {
        // Spreads the windows evenly over the sound: 44100 samples in 100 columns start at 0, 420,
        // 841 and so on. A sound shorter than kSize has only column 0, so start is never negative.
        const long long start = (frames - kSize) * i / std::max(columns, 1LL);
        for (int n = 0; n < kSize; ++n) {
            const long long at = start + n;
            // Windows past the end read silence.
            const float x = at >= 0 && at < frames ? samples[static_cast<std::size_t>(at)] : 0.0f;
            in.get()[n] = x * window[static_cast<std::size_t>(n)];
        }
        // The plan is tied to these two buffers, so they are refilled and reused for each column.
        fftwf_execute(plan.get());
        for (int k = 1; k < kBins; ++k) {
            // The packed transform measured against reports twice the plain one.
            const double m = 2 * std::hypot(out.get()[k][0], out.get()[k][1]) / kSize;
            // The floor of 1e-7 keeps silence away from log10(0). Levels map -100 dB to 0, -60 dB
            // to 0.5 and -20 dB or louder to 1.
            const double db = 20 * std::log10(std::max(m, 1e-7));
            level[static_cast<std::size_t>(k)] =
                static_cast<float>(std::clamp((db + 100) / 80, 0.0, 1.0));
        }
        for (long long y = 0; y < height; ++y) {
            const float v = level[static_cast<std::size_t>(binOfRow[static_cast<std::size_t>(y)])];
            const auto& c = palette[static_cast<std::size_t>(std::lround(v * (kLevels - 1)))];
            const long long row = height - 1 - y;
            std::uint8_t* px = &image.rgba[static_cast<std::size_t>((row * pictureWidth + i) * 4)];
            px[0] = c[0];
            px[1] = c[1];
            px[2] = c[2];
        }
    }
    return image;
}

}  // namespace quorvant::audiopictures
