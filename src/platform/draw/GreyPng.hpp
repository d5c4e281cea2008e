// Grey and few-colour PNG files written directly, for pictures made of runs and repeated rows such
// as codes: no library at all, so whatever draws codes this way loads nothing for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quorvant {

// The PNG file's bytes for an opaque grey picture of `width` 8-bit levels per row, `rows` giving
// each row top first; a row that repeats the one above may be given as the same pointer again,
// which costs a few bytes of file and no work. Each level stands for `scale` pixels side by side,
// so the picture is width × scale pixels wide (a code's module row is given once per module).
// Written at the fewest bits per sample (1, 2, 4 or 8) that keep every level exactly. Empty when
// there is no picture or it is wider than a PNG file holds.
std::vector<std::uint8_t> encodeGreyPng(const std::vector<const std::uint8_t*>& rows, int width,
                                        int scale = 1);

// The same for a picture of at most 256 colours: each row's bytes index `colours` (straight RGBA),
// every index below their count. An indexed file at the fewest bits per index, with the colours'
// alpha when one is not opaque. Empty when there is no picture or no colour, or more than 256.
std::vector<std::uint8_t> encodeIndexedPng(const std::vector<const std::uint8_t*>& rows, int width,
                                           const std::vector<std::array<std::uint8_t, 4>>& colours,
                                           int scale = 1);

}  // namespace quorvant
