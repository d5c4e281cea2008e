/*
 * Repaints flagged pixels of an RGBA picture from the pixels around them. mask turns rectangles
 * into one flag per pixel, and fill takes such flags with a picture of the same size. fill first
 * works inward from the known pixels, then smooths the flagged ones. It changes a copy, so the
 * caller's picture stays as it was, and pixels that are not flagged are never written.
 */
#include "tools/intelligence/Inpaint.hpp"

#include <algorithm>
#include <cmath>

namespace quorvant {

namespace {

struct Neighbour {
    int dx, dy;
    double weight;
};

// Left, right, above, below, then the diagonals; smoothing uses the first four.
constexpr Neighbour kNeighbours[8] = {{-1, 0, 1.0},  {1, 0, 1.0}, {0, -1, 1.0}, {0, 1, 1.0},
                                      {-1, -1, 0.7}, {1, 1, 0.7}, {-1, 1, 0.7}, {1, -1, 0.7}};
constexpr int kSmoothingPasses = 6;
// A pixel beside a straight known edge has 1.0 + 0.7 + 0.7 = 2.4 and is filled at once; one with a
// single direct and a single diagonal neighbour has 1.7 and waits for a later pass.
constexpr double kEnoughWeight = 2.0;

// A coordinate kept within 0…limit before it becomes a whole number.
long long within(double v, int limit) {
    // The clamp comes first because converting a double outside the range of long long is
    // undefined.
    return static_cast<long long>(std::clamp(v, 0.0, static_cast<double>(limit)));
}

struct Recorded {
    std::size_t index;
    std::uint8_t channels[4];
};

}  // namespace

std::vector<bool> Inpaint::mask(int width, int height, const std::vector<Rect>& rects) {
    const int w = std::max(width, 0), h = std::max(height, 0);
    std::vector<bool> flags(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
    for (Rect r : rects) {
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
            !std::isfinite(r.height))
            continue;
        // A negative size measures from the other edge.
        if (r.width < 0) r.x += r.width, r.width = -r.width;
        if (r.height < 0) r.y += r.height, r.height = -r.height;
        const double right = r.x + r.width, bottom = r.y + r.height;
        // Two finite numbers can still add up to infinity, so the sums are checked again.
        if (!std::isfinite(right) || !std::isfinite(bottom)) continue;
        // With x = -2.5 and width = 5, right is 2.5, so x0 is 0 and x1 is 3: columns 0 to 2 are
        // flagged. The end is exclusive, and a rectangle wholly outside the image gives an empty
        // range.
        const long long x0 = within(std::floor(r.x), w), x1 = within(std::ceil(right), w);
        const long long y0 = within(std::floor(r.y), h), y1 = within(std::ceil(bottom), h);
        for (long long y = y0; y < y1; ++y)
            for (long long x = x0; x < x1; ++x)
                flags[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = true;
    }
    return flags;
}

std::optional<Inpaint::Pixels> Inpaint::fill(const Pixels& image, const std::vector<bool>& mask,
                                             std::stop_token stop) {
    const int w = image.width, h = image.height;
    if (w < 1 || h < 1) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // These sizes keep the indexes below inside both buffers.
    if (mask.size() != count || image.rgba.size() != count * 4) return std::nullopt;
    Pixels out = image;
    std::uint8_t* px = out.rgba.data();
    std::vector<bool> known(count);
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < count; ++i) {
        known[i] = !mask[i];
        if (mask[i]) pending.push_back(i);
    }

    std::vector<Recorded> recorded;
    std::vector<std::size_t> left;
    const int passes = std::max(w, h);
    for (int pass = 0; pass < passes && !pending.empty(); ++pass) {
        if (stop.stop_requested()) return std::nullopt;
        recorded.clear();
        left.clear();
        // Every value of a pass is worked out before any is written: the region fills one ring
        // of pixels per pass, from its border inward.
        for (std::size_t p : pending) {
            const int x = static_cast<int>(p % static_cast<std::size_t>(w));
            const int y = static_cast<int>(p / static_cast<std::size_t>(w));
            double sums[4] = {0, 0, 0, 0};
            double total = 0;
            for (const Neighbour& n : kNeighbours) {
                const int nx = x + n.dx, ny = y + n.dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const std::size_t q = static_cast<std::size_t>(ny) * w + nx;
                if (!known[q]) continue;
                for (int c = 0; c < 4; ++c) sums[c] += n.weight * px[q * 4 + c];
                total += n.weight;
            }
            if (total >= kEnoughWeight) {
                Recorded r{p, {}};
                // The cast drops the fraction: a mean of 127.9 is stored as 127.
                for (int c = 0; c < 4; ++c)
                    r.channels[c] =
                        static_cast<std::uint8_t>(std::clamp(sums[c] / total, 0.0, 255.0));
                recorded.push_back(r);
            } else {
                left.push_back(p);
            }
        }
        // Pixels nothing could reach keep the colour they had.
        if (recorded.empty()) break;
        for (const Recorded& r : recorded) {
            std::copy(r.channels, r.channels + 4, px + r.index * 4);
            // Set only once the whole pass is worked out, so the order of pending has no effect on
            // the colours.
            known[r.index] = true;
        }
        pending.swap(left);
    }

    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        if (stop.stop_requested()) return std::nullopt;
        // Unlike the filling, this writes in place: a pixel's left and upper neighbours may
        // already hold this pass's values. It goes by the mask, so flagged pixels the filling left
        // over are smoothed as well.
        for (std::size_t p = 0; p < count; ++p) {
            if (!mask[p]) continue;
            const int x = static_cast<int>(p % static_cast<std::size_t>(w));
            const int y = static_cast<int>(p / static_cast<std::size_t>(w));
            unsigned sums[4] = {0, 0, 0, 0};
            unsigned n = 0;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kNeighbours[k].dx, ny = y + kNeighbours[k].dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const std::size_t q = static_cast<std::size_t>(ny) * w + nx;
                for (int c = 0; c < 4; ++c) sums[c] += px[q * 4 + c];
                ++n;
            }
            // A lone pixel has no neighbour to take a mean of: it stays as it is.
            if (n == 0) continue;
            // The pixel's own value is not part of the mean, and the division drops the remainder:
            // 10, 11, 12 and 14 add up to 47 and give 11.
            for (int c = 0; c < 4; ++c) px[p * 4 + c] = static_cast<std::uint8_t>(sums[c] / n);
        }
    }
    return out;
}

}  // namespace quorvant
