// The largest result a tool builds in memory. A run whose result would grow past it is refused
// with a sentence saying so, rather than exhausting memory.
#pragma once

#include <cstdint>

namespace quorvant {

// 512 MB; messages name it as "512 MB".
inline constexpr std::uint64_t kMaxResultBytes = std::uint64_t{512} << 20;

}  // namespace quorvant
