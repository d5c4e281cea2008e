#include "base/HugePages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quorvant::memory {

void adviseHugePages(void* data, std::size_t size) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (!data || size < 2 * kHuge) return;
    // Only the whole huge pages inside the buffer: the advice applies to whole mappings' pages.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace quorvant::memory
