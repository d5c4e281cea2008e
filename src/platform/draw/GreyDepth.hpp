// How few bits a grey picture's samples need, for both PNG writers.
#pragma once

#include <array>

namespace quorvant::greydepth {

// The fewest bits per sample that hold every level exactly: a reader widens a b-bit sample v to
// v × 255 / (2^b − 1), so a level fits b bits when it is a multiple of 255 / (2^b − 1).
inline int greyDepth(const std::array<bool, 256>& levels) {
    for (int depth : {1, 2, 4}) {
        const int step = 255 / ((1 << depth) - 1);
        bool fits = true;
        for (int level = 0; level < 256 && fits; ++level)
            fits = !levels[level] || level % step == 0;
        if (fits) return depth;
    }
    return 8;
}

}  // namespace quorvant::greydepth
