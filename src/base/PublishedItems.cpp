#include "base/PublishedItems.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/Temporary.hpp"

namespace quorvant::published {

namespace {

// One item as it was published: its absolute name and the file that took it, so that what
// someone put under that name since is never taken for it. A list that only grows, never freed,
// read by a forced end without a lock.
struct Item {
    const char* path;
    dev_t device;
    ino_t inode;
    Item* next;
};

std::atomic<bool> armed{false};
std::atomic<Item*> items{nullptr};

}  // namespace

void arm() noexcept {
    armed = true;
}

void note(const Path& placed) noexcept {
    if (!armed) return;
    try {
        std::error_code ec;
        const Path absolute = std::filesystem::absolute(placed, ec);
        const std::string name = (ec ? placed : absolute).string();
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) return;
        char* copy = ::strdup(name.c_str());
        if (!copy) return;
        auto* item = new (std::nothrow) Item{copy, st.st_dev, st.st_ino, nullptr};
        if (!item) {
            std::free(copy);
            return;
        }
        item->next = items.load(std::memory_order_relaxed);
        while (!items.compare_exchange_weak(item->next, item, std::memory_order_release,
                                            std::memory_order_relaxed)) {
        }
    } catch (...) {
    }
}

void removePlainly() noexcept {
    // The latest first, as a run takes its outputs back.
    for (const Item* i = items.load(std::memory_order_acquire); i; i = i->next) {
        struct stat st {};
        if (::lstat(i->path, &st) != 0 || st.st_dev != i->device || st.st_ino != i->inode) continue;
        temporary::removePlainly(i->path);
    }
}

}  // namespace quorvant::published
