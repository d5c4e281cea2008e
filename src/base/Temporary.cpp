#include "base/Temporary.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace quorvant::temporary {

namespace {

constexpr std::string_view kPrefix = ".quorvant-";
constexpr std::string_view kHolding = ".quorvant-hold-";
constexpr std::size_t kLetters = 6;

// Field 22 of /proc/<pid>/stat; nothing when the process is not there (or /proc is missing),
// with errno telling which.
std::optional<unsigned long long> readStartTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (n <= 0) {
        errno = n < 0 ? err : ESRCH;
        return std::nullopt;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    errno = EINVAL;  // for the ways out below: the process is there, its line unreadable
    // The command name (field 2) may hold spaces and parentheses; the fields after it don't.
    std::size_t at = text.rfind(')');
    if (at == std::string_view::npos) return std::nullopt;
    // Field 3 follows ") "; each space after that starts the next field.
    for (int field = 2; field < 22; ++field) {
        at = text.find(' ', at + 1);
        if (at == std::string_view::npos) return std::nullopt;
    }
    unsigned long long value = 0;
    bool digits = false;
    for (std::size_t i = at + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
        digits = true;
    }
    if (!digits) return std::nullopt;
    return value;
}

struct Self {
    pid_t pid = ::getpid();
    std::optional<unsigned long long> start = readStartTime(pid);
};

// Read again after a fork: a child is another process with its own names.
const Self& self() {
    static thread_local Self cached;
    if (cached.pid != ::getpid()) cached = Self{};
    return cached;
}

std::string ownPrefix() {
    const Self& s = self();
    return std::string(kPrefix) + std::to_string(s.pid) + "-" +
           std::to_string(s.start.value_or(0)) + "-";
}

std::string randomLetters() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kLetters];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    std::string letters;
    for (std::size_t i = 0; i < kLetters; ++i) {
        // Without random bytes the caller's exclusive create still refuses a taken name.
        const unsigned v = i < got ? bytes[i] : static_cast<unsigned>(::getpid() + i * 7);
        letters.push_back(kAlphabet[v % (sizeof kAlphabet - 1)]);
    }
    return letters;
}

struct Owner {
    pid_t pid;
    unsigned long long start;
};

std::optional<unsigned long long> number(std::string_view& text) {
    unsigned long long value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (i >= 19) return std::nullopt;
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
    }
    if (i == 0 || i >= text.size() || text[i] != '-') return std::nullopt;
    text.remove_prefix(i + 1);
    return value;
}

// The process a name of ours was made by: ".quorvant-<pid>-<start>-" and six letters or digits,
// then nothing or an extension. Any other name, older forms included, is nobody's.
std::optional<Owner> ownerOf(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const auto pid = number(name);
    if (!pid || *pid == 0 || *pid > 0x3fffffff) return std::nullopt;
    const auto start = number(name);
    if (!start || name.size() < kLetters) return std::nullopt;
    for (std::size_t i = 0; i < kLetters; ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) return std::nullopt;
    }
    if (name.size() > kLetters && name[kLetters] != '.') return std::nullopt;
    return Owner{static_cast<pid_t>(*pid), *start};
}

bool stale(const Owner& owner) {
    const auto start = readStartTime(owner.pid);
    if (start) return *start != owner.start;
    // Only a process that is certainly gone; one we may not look at is kept.
    return errno == ENOENT || errno == ESRCH;
}

// On a file system other computers share, a process id says nothing about theirs.
bool shared(int dirFd) {
    struct statfs info {};
    if (::fstatfs(dirFd, &info) != 0) return true;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x65735546UL:  // FUSE (sshfs and the like)
        case 0x00C36400UL:  // Ceph
        case 0x5346414FUL:  // AFS
        case 0x01021997UL:  // 9p
            return true;
        default:
            return false;
    }
}

// Removes `name` inside `dirFd`: a folder with everything in it, never through a link.
void removeItem(int dirFd, const char* name) {
    if (::unlinkat(dirFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view child = entry->d_name;
        if (child != "." && child != "..") children.emplace_back(child);
    }
    // The stream's descriptor stays open for the children's relative names.
    for (const auto& child : children) removeItem(::dirfd(dir), child.c_str());
    ::closedir(dir);
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

// Removes the items of `folder` whose names `remove` picks among ours owned by this user.
template <typename Pick>
std::size_t removeWhere(const Path& folder, bool evenShared, Pick remove) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    if (!evenShared && shared(fd)) {
        ::close(fd);
        return 0;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::vector<std::string> picked;
    while (const dirent* entry = ::readdir(dir)) {
        const auto owner = ownerOf(entry->d_name);
        if (!owner || !remove(*owner)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (st.st_uid != ::geteuid()) continue;
        picked.emplace_back(entry->d_name);
    }
    std::size_t removed = 0;
    for (const auto& item : picked) {
        removeItem(::dirfd(dir), item.c_str());
        struct stat st {};
        if (::fstatat(::dirfd(dir), item.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string folderKey(const Path& folder) {
    std::error_code ec;
    const Path absolute = std::filesystem::absolute(folder.empty() ? Path(".") : folder, ec);
    return (ec ? folder : absolute).lexically_normal().string();
}

// A folder noted for the last removal, its absolute path kept where a forced end reads it
// without allocating or locking: a list that only ever grows, never freed.
struct PlainFolder {
    const char* path;
    PlainFolder* next;
};

// The folders this process made temporary names in, each swept once. Once closed, no more
// names are given out. Each folder and the process's own prefix are also kept in plain form
// from the moment they are noted, for a last removal that allocates nothing and takes no lock.
struct Used {
    std::mutex lock;
    std::set<std::string> folders;
    bool closed = false;
    std::atomic<PlainFolder*> plain{nullptr};
    char prefix[96] = {};
    std::atomic<std::size_t> prefixLength{0};
    std::atomic<pid_t> prefixOf{0};
};

Used& used() {
    static Used* instance = new Used;  // never destroyed: a forced exit may still read it
    return *instance;
}

// This process's prefix in plain form, set anew in a child made by fork. Under the lock.
void notePrefix(Used& u) {
    const Self& s = self();
    if (u.prefixOf.load() == s.pid) return;
    u.prefixLength.store(0, std::memory_order_release);
    u.prefixOf.store(s.pid);
    if (!s.start) return;
    const std::string prefix = ownPrefix();
    if (prefix.size() >= sizeof u.prefix) return;
    std::memcpy(u.prefix, prefix.data(), prefix.size());
    u.prefixLength.store(prefix.size(), std::memory_order_release);
}

void notePlainly(Used& u, const std::string& key) {
    char* copy = ::strdup(key.c_str());
    if (!copy) throw std::bad_alloc();
    auto* node = new PlainFolder{copy, u.plain.load(std::memory_order_relaxed)};
    u.plain.store(node, std::memory_order_release);
}

[[noreturn]] void refuseClosed() {
    throw std::system_error(ECANCELED, std::generic_category(),
                            "No temporary items are made while the process ends");
}

void noteFolder(const Path& folder) {
    const std::string key = folderKey(folder);
    {
        Used& u = used();
        std::lock_guard guard(u.lock);
        // Checked with the folder noted under one lock: a removal either sees the folder or
        // this call refuses.
        if (u.closed) refuseClosed();
        notePrefix(u);
        if (!u.folders.insert(key).second) return;
        try {
            notePlainly(u, key);
        } catch (...) {
            u.folders.erase(key);
            throw;
        }
    }
    // Outside the lock: a big leftover takes a while, and a forced exit must not wait for it.
    removeStale(folder);
}

// Closes the names for good. Once only.
void close() noexcept {
    Used& u = used();
    std::lock_guard guard(u.lock);
    u.closed = true;
}

// The names in a folder, read with the system call alone: no allocation, no lock.
template <typename Each>
void eachEntry(int dirFd, Each each) {
    alignas(8) char buffer[4096];
    ::lseek(dirFd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::getdents64(dirFd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) each(name);
        }
    }
}

// `removeItem` without allocating, to a bounded depth: a last pass catches only what was made
// since the sweep before it.
void removeItemPlainly(int dirFd, const char* name, int depth) {
    if (::unlinkat(dirFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    if (depth > 24) return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // Entries go while the folder is read: read it again until nothing is left.
    for (int pass = 0; pass < 64; ++pass) {
        bool any = false;
        eachEntry(fd, [&](const char* child) {
            any = true;
            removeItemPlainly(fd, child, depth + 1);
        });
        if (!any) break;
    }
    ::close(fd);
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

}  // namespace

unsigned long long startTime(pid_t pid) {
    return readStartTime(pid).value_or(0);
}

std::string pattern(const Path& folder, std::string_view suffix) {
    noteFolder(folder);
    std::string p = (folder / (ownPrefix() + "XXXXXX")).string();
    p.append(suffix);
    return p;
}

Path name(const Path& folder, std::string_view suffix) {
    noteFolder(folder);
    std::string leaf = ownPrefix() + randomLetters();
    leaf.append(suffix);
    return folder / leaf;
}

void watch(const Path& folder) {
    noteFolder(folder);
}

Path holdingName(const Path& folder) {
    return folder / (std::string(kHolding) + std::to_string(::getpid()) + "-" + randomLetters() +
                     randomLetters());
}

void removeOwn() noexcept {
    close();
    try {
        std::vector<std::string> folders;
        {
            std::lock_guard guard(used().lock);
            folders.assign(used().folders.begin(), used().folders.end());
        }
        const Self& s = self();
        if (!s.start) return;
        for (const auto& folder : folders) {
            removeWhere(folder, true,
                        [&](const Owner& o) { return o.pid == s.pid && o.start == *s.start; });
        }
    } catch (...) {
    }
}

void removeOwnPlainly() noexcept {
    Used& u = used();
    const std::size_t prefixLength = u.prefixLength.load(std::memory_order_acquire);
    // Without a prefix of its own every name would match: nothing is removed.
    if (prefixLength == 0 || u.prefixOf.load() != ::getpid()) return;
    const uid_t owner = ::geteuid();
    for (const PlainFolder* f = u.plain.load(std::memory_order_acquire); f; f = f->next) {
        const int fd = ::open(f->path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        for (int pass = 0; pass < 64; ++pass) {
            bool any = false;
            eachEntry(fd, [&](const char* name) {
                if (std::strncmp(name, u.prefix, prefixLength) != 0) return;
                struct stat st {};
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != owner)
                    return;
                any = true;
                removeItemPlainly(fd, name, 0);
            });
            if (!any) break;
        }
        ::close(fd);
    }
}

void removePlainly(const char* path) noexcept {
    removeItemPlainly(AT_FDCWD, path, 0);
}

std::size_t removeStale(const Path& folder) noexcept {
    try {
        // Without our own start time /proc can't be read, and nobody's age can be told.
        if (!self().start) return 0;
        return removeWhere(folder, false, stale);
    } catch (...) {
        return 0;
    }
}

}  // namespace quorvant::temporary
