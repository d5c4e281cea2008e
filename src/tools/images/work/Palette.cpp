// The dominant colours of a picture: k-means over its opaque pixels, the same for the same image.
#include <algorithm>
#include <cmath>

#include "tools/images/ImageTools.hpp"

namespace quorvant {

// Expects four bytes per pixel with alpha last. Starting centres are taken from the pixels
// themselves; each round assigns every sample to its nearest centre and moves the centres to the
// mean of their samples. No random choice is involved, which is what makes the result repeatable.
std::vector<ImageInspect::PaletteEntry> ImageInspect::palette(const std::vector<std::uint8_t>& rgba,
                                                              std::int64_t k) {
    struct Sample {
        double r, g, b;
    };
    std::vector<Sample> samples;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] > 128)
            samples.push_back({double(rgba[i]), double(rgba[i + 1]), double(rgba[i + 2])});
    if (samples.empty() || k < 1) return {};
    const std::size_t n = samples.size();
    // More centres than samples would make some start from the same one, so k is capped at n.
    const std::size_t m =
        static_cast<std::size_t>(std::min<std::int64_t>(k, static_cast<std::int64_t>(n)));
    std::vector<Sample> centres(m);
    // Spreads the starting centres evenly over the picture: with 10 samples and 4 centres, samples
    // 0, 2, 5 and 7 are taken.
    for (std::size_t i = 0; i < m; ++i) centres[i] = samples[n * i / m];
    std::vector<std::size_t> owner(n, 0), count(m, 0);
    // A fixed number of rounds bounds the work; there is no test for having settled earlier.
    for (int round = 0; round < 12; ++round) {
        std::vector<Sample> sums(m, Sample{0, 0, 0});
        std::fill(count.begin(), count.end(), 0);
        for (std::size_t s = 0; s < n; ++s) {
            std::size_t best = 0;
            double bestD = INFINITY;
            for (std::size_t c = 0; c < m; ++c) {
                const double dr = samples[s].r - centres[c].r, dg = samples[s].g - centres[c].g,
                             db = samples[s].b - centres[c].b;
                const double d = dr * dr + dg * dg + db * db;
                if (d < bestD) {  // a tie keeps the lower index
                    bestD = d;
                    best = c;
                }
            }
            owner[s] = best;
            ++count[best];
            sums[best].r += samples[s].r;
            sums[best].g += samples[s].g;
            sums[best].b += samples[s].b;
        }
        for (std::size_t c = 0; c < m; ++c) {
            // A centre without samples stays where it is, as its mean would be 0 / 0. In a picture
            // of one colour all centres start equal, ties go to index 0, and the result is a
            // single entry with share 1.
            if (count[c] == 0) continue;
            const double q = static_cast<double>(count[c]);
            centres[c] = {sums[c].r / q, sums[c].g / q, sums[c].b / q};
        }
    }
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < m; ++c)
        if (count[c] > 0) order.push_back(c);
    // Being stable, the sort leaves colours with equal counts in centre order, so the output does
    // not vary.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return count[a] > count[b]; });
    std::vector<PaletteEntry> out;
    // The counts come from the last round, the same grouping the centres were averaged from, so
    // colour and share belong together. Each sample is counted once, so the shares add up to 1
    // apart from rounding.
    for (std::size_t c : order)
        out.push_back({centres[c].r / 255, centres[c].g / 255, centres[c].b / 255,
                       static_cast<double>(count[c]) / static_cast<double>(n)});
    return out;
}

}  // namespace quorvant
