// Grey PNG files written directly, for pictures made of runs and repeated rows such as codes: no
// library at all, so whatever draws codes this way loads nothing for it.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvant {

// The PNG file's bytes for an opaque grey picture of `width` 8-bit levels per row, `rows` giving
// each row top first; a row that repeats the one above may be given as the same pointer again,
// which costs a few bytes of file and no work. Written at the fewest bits per sample (1, 2, 4 or
// 8) that keep every level exactly. Empty when there is no picture.
std::vector<std::uint8_t> encodeGreyPng(const std::vector<const std::uint8_t*>& rows, int width);

}  // namespace quorvant
