#include "tools/files/DuplicateFinder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/guide/ParamTune.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/trash/Trash.hpp"
#include "tools/files/FileAccess.hpp"

namespace quorvant {

namespace {

// A file as the walk found it: where it is, the folder it was found in (so that it can be
// opened by its name there) and its status.
struct Listed {
    // Kept as plain text, with where its name starts: a path object for each of many files
    // would cost more than the walk itself.
    std::string path;
    std::size_t nameAt = 0;
    std::int64_t size = 0;
    double created = std::numeric_limits<double>::infinity();
    bool known = false;  // the status was read
    dev_t device = 0;
    ino_t inode = 0;
    std::size_t folder = 0;  // index into Listing::folders, or kGiven
};

// Files given directly are opened by their whole path, following a link the user gave.
constexpr std::size_t kGiven = std::numeric_limits<std::size_t>::max();

struct Listing {
    std::vector<std::string> folders;
    std::vector<Listed> files;
};

// `name` inside `folder`, as a path object would join them.
std::string within(const std::string& folder, const char* name) {
    std::string out;
    out.reserve(folder.size() + 1 + std::strlen(name));
    out += folder;
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

void setStatus(Listed& l, const struct statx& sx) {
    l.known = true;
    l.size = static_cast<std::int64_t>(sx.stx_size);
    l.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    l.inode = sx.stx_ino;
    if (sx.stx_mask & STATX_BTIME)
        l.created = static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9;
}

// Depth first through one folder, by descriptor so that a folder renamed meanwhile cannot lead
// the walk elsewhere; links are never followed. With `withStatus`, each file's status is read
// beside its folder's descriptor, which is far cheaper than by its whole path later.
void walk(int dirFd, const std::string& folder, Listing& out, bool withStatus,
          const std::stop_token& stop) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const std::size_t folderIndex = out.folders.size();
    out.folders.push_back(folder);
    while (dirent* e = ::readdir(dir)) {
        if (stop.stop_requested()) {
            ::closedir(dir);
            throw Cancelled();
        }
        const char* name = e->d_name;
        if (name[0] == '.') continue;  // hidden, and "." and ".."
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            Listed l{.path = within(folder, name), .folder = folderIndex};
            l.nameAt = l.path.size() - std::strlen(name);
            struct statx sx {};
            if (withStatus && ::statx(::dirfd(dir), name, AT_SYMLINK_NOFOLLOW,
                                      STATX_BASIC_STATS | STATX_BTIME, &sx) == 0)
                setStatus(l, sx);
            out.files.push_back(std::move(l));
        } else if (type == DT_DIR) {
            int child =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            try {
                walk(child, within(folder, name), out, withStatus, stop);
            } catch (...) {
                ::closedir(dir);
                throw;
            }
        }
    }
    ::closedir(dir);
}

Listing list(const std::vector<Path>& items, bool withStatus, const std::stop_token& stop) {
    Listing out;
    for (const Path& item : items) {
        if (!files::isFolderItself(item)) {
            Listed l{.path = item.native(), .folder = kGiven};
            if (withStatus) {
                const files::ItemStatus st = files::itemStatus(item, true);
                l.known = st.exists;
                l.size = st.exists ? st.size : 0;
                l.device = st.device;
                l.inode = st.inode;
                if (st.created) l.created = *st.created;
            }
            out.files.push_back(std::move(l));
            continue;
        }
        int fd = ::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string native = item.native();
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        walk(fd, native, out, withStatus, stop);
    }
    return out;
}

// Files whose first 4 KiB differ cannot share a digest: a larger file is read whole only when
// another of its size agrees there. Most files of a shared size are read in part.
constexpr std::size_t kLead = 4096;

// Hashes files on a few threads: opening and reading many small files is mostly waiting on the
// kernel, which several threads do side by side. A file in a walked folder is opened by its
// name beside the folder's descriptor (never through a link), which spares the kernel the
// whole path.
class Hasher {
  public:
    Hasher(const Listing& listing, const ToolContext& context)
        : listing_(listing), context_(context) {}

    // The SHA-256 of each file's first `limit` bytes (0: all of it), in the order of `which`;
    // empty for a file that could not be read.
    std::vector<std::string> digests(const std::vector<std::size_t>& which, std::size_t limit) {
        std::vector<std::string> out(which.size());
        if (which.empty()) return out;
        // Neighbours share a folder: work goes out in runs, so a thread reopens few folders.
        constexpr std::size_t kRun = 64;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stopped{false};
        std::exception_ptr failure;
        std::mutex failureLock;
        auto work = [&](bool reports) {
            Reader reader(listing_);
            try {
                for (;;) {
                    const std::size_t first = next.fetch_add(kRun);
                    if (first >= which.size() || stopped.load()) return;
                    const std::size_t last = std::min(first + kRun, which.size());
                    for (std::size_t k = first; k < last; ++k) {
                        if (context_.stop.stop_requested()) {
                            stopped.store(true);
                            return;
                        }
                        out[k] = reader.digest(which[k], limit, context_.stop);
                    }
                    const std::size_t done = done_.fetch_add(last - first) + (last - first);
                    if (reports && total_ > 0)
                        context_.report(
                            std::min(1.0, static_cast<double>(done) / static_cast<double>(total_)));
                }
            } catch (const Cancelled&) {
                stopped.store(true);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
                stopped.store(true);
            }
        };
        const std::size_t runs = (which.size() + kRun - 1) / kRun;
        const std::size_t helpers =
            std::min<std::size_t>({runs, std::max(1u, std::thread::hardware_concurrency()), 4}) - 1;
        {
            std::vector<std::jthread> threads;
            for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back([&] { work(false); });
            work(true);  // progress goes out from the calling thread only
        }
        if (failure) std::rethrow_exception(failure);
        if (stopped.load()) throw Cancelled();
        return out;
    }

    // How many files the progress counts in all.
    void expect(std::size_t total) { total_ = total; }

    // The whole file's digest, read again now on the calling thread.
    std::string digestNow(std::size_t index) {
        Reader reader(listing_);
        return reader.digest(index, 0, context_.stop);
    }

  private:
    // One thread's open folder and buffer.
    class Reader {
      public:
        explicit Reader(const Listing& listing) : listing_(listing) {}
        ~Reader() {
            if (folderFd_ >= 0) ::close(folderFd_);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        std::string digest(std::size_t index, std::size_t limit, const std::stop_token& stop) {
            const Listed& file = listing_.files[index];
            try {
                files::FileDescriptor fd = open(file);
                if (!fd) return {};
                if (limit == 0) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
                crypto::Digester d(crypto::Hash::sha256);
                std::size_t total = 0;
                for (;;) {
                    if (stop.stop_requested()) throw Cancelled();
                    std::size_t want = kBuffer;
                    if (limit != 0) want = std::min(want, limit - total);
                    if (want == 0) break;
                    const ssize_t got = ::read(fd.get(), buffer(), want);
                    if (got < 0 && errno == EINTR) continue;
                    if (got < 0) return {};  // an unreadable file joins no group
                    if (got == 0) break;
                    d.update(crypto::ByteView(buffer(), static_cast<std::size_t>(got)));
                    total += static_cast<std::size_t>(got);
                }
                auto bytes = d.finish();
                if (!bytes) return {};
                return std::string(bytes->begin(), bytes->end());
            } catch (const ToolError&) {
                return {};  // an unreadable file joins no group
            }
        }

      private:
        static constexpr std::size_t kBuffer = 1 << 20;

        std::uint8_t* buffer() {
            if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBuffer);
            return buffer_.get();
        }

        files::FileDescriptor open(const Listed& file) {
            if (file.folder == kGiven) return files::openRegularForReading(Path(file.path));
            if (file.folder != folder_) {
                if (folderFd_ >= 0) ::close(folderFd_);
                folder_ = file.folder;
                folderFd_ =
                    ::open(listing_.folders[folder_].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
            if (folderFd_ < 0) return files::FileDescriptor();
            // O_NONBLOCK: a FIFO put in the file's place must not hold the run up.
            files::FileDescriptor fd(
                ::openat(folderFd_, file.path.c_str() + file.nameAt,
                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
            struct stat st {};
            if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
                return files::FileDescriptor();
            return fd;
        }

        const Listing& listing_;
        std::size_t folder_ = kGiven;
        int folderFd_ = -1;
        std::unique_ptr<std::uint8_t[]> buffer_;
    };

    const Listing& listing_;
    const ToolContext& context_;
    std::atomic<std::size_t> done_{0};
    std::size_t total_ = 0;
};

// The path as written without "." parts, repeated or trailing separators.
std::string normalPath(const std::string& path) {
    std::string normal = Path(path).lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// Whether the listing is one of the file's own names (a hard link of it), not a symbolic link
// given directly, which reaches the file without being one of its names. Walks never list links.
bool isOwnName(const Listed& l) {
    if (l.folder != kGiven) return true;
    struct stat st {};
    return ::lstat(l.path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
}

// The smallest size taken into account, in bytes.
std::int64_t minimumSize(const Params& params) {
    double kb = params.number("minKB");
    if (!(kb >= 0)) kb = 0;
    const double minimumBytes = std::floor(kb * 1024);
    if (!(minimumBytes < 9.2e18)) {
        throw ToolError::invalidInput("The minimum size is too large. Enter at most 1,000,000 KB.");
    }
    return static_cast<std::int64_t>(minimumBytes);
}

// The files that take part, by size, and how many hard links were left out of them.
struct BySize {
    std::map<std::int64_t, std::vector<std::size_t>> members;
    std::size_t hardLinks = 0;
};

BySize sortBySize(const std::vector<Listed>& files, std::int64_t minimum,
                  const ToolContext& context) {
    // One file reached twice (a repeat, a hard link, a link to it) is one file: only its first
    // listing takes part, so a file never forms a group with itself. Hard links are other names
    // of that file: leaving them out says so, since the user may take them for copies.
    std::map<std::pair<dev_t, ino_t>, std::size_t> seen;
    // For each file listed more than once, its distinct names (paths as written, normalised).
    std::map<std::pair<dev_t, ino_t>, std::set<std::string>> names;
    BySize out;
    for (std::size_t index = 0; index < files.size(); ++index) {
        context.checkCancelled();
        const Listed& l = files[index];
        if (l.known) {
            const std::pair key{l.device, l.inode};
            const auto [first, isNew] = seen.try_emplace(key, index);
            if (!isNew) {
                if (l.size < minimum) continue;
                const auto [own, fresh] = names.try_emplace(key);
                const Listed& firstListed = files[first->second];
                if (fresh && isOwnName(firstListed))
                    own->second.insert(normalPath(firstListed.path));
                if (isOwnName(l)) own->second.insert(normalPath(l.path));
                continue;
            }
        }
        if (l.size < minimum) continue;
        out.members[l.size].push_back(index);
    }
    for (const auto& [key, paths] : names) out.hardLinks += paths.empty() ? 0 : paths.size() - 1;
    return out;
}

std::string hardLinkNote(std::size_t hardLinks) {
    return hardLinks == 0 ? std::string()
           : hardLinks == 1
               ? std::string("\n\n1 hard link to the same file was left out.")
               : "\n\n" + std::to_string(hardLinks) + " hard links to the same file were left out.";
}

// The digest of each file that shares its size with another; a file that couldn't be read has
// none.
std::map<std::size_t, std::string> digestsOfCandidates(
    Hasher& hasher, const std::vector<Listed>& files,
    const std::map<std::int64_t, std::vector<std::size_t>>& bySize, const ToolContext& context) {
    // Files up to 4 KiB are read whole at once; of larger ones, first the start of each, then
    // the whole of those whose start another shares.
    std::vector<std::size_t> whole, leads;
    std::size_t total = 0;
    for (const auto& [size, members] : bySize) {
        if (members.size() < 2) continue;
        total += members.size();
        auto& stage = size > static_cast<std::int64_t>(kLead) ? leads : whole;
        stage.insert(stage.end(), members.begin(), members.end());
    }
    hasher.expect(total);
    std::map<std::size_t, std::string> digestOf;
    const std::vector<std::string> wholeDigests = hasher.digests(whole, 0);
    for (std::size_t k = 0; k < whole.size(); ++k)
        if (!wholeDigests[k].empty()) digestOf[whole[k]] = wholeDigests[k];
    const std::vector<std::string> leadDigests = hasher.digests(leads, kLead);
    std::vector<std::size_t> rest;
    {
        std::map<std::pair<std::int64_t, std::string>, std::vector<std::size_t>> byLead;
        for (std::size_t k = 0; k < leads.size(); ++k) {
            if (!leadDigests[k].empty())
                byLead[{files[leads[k]].size, leadDigests[k]}].push_back(leads[k]);
        }
        for (const auto& [key, same] : byLead)
            if (same.size() > 1) rest.insert(rest.end(), same.begin(), same.end());
        std::sort(rest.begin(), rest.end());
    }
    hasher.expect(0);  // the whole-file pass of larger files is not counted twice
    const std::vector<std::string> restDigests = hasher.digests(rest, 0);
    for (std::size_t k = 0; k < rest.size(); ++k)
        if (!restDigests[k].empty()) digestOf[rest[k]] = restDigests[k];
    context.report(1.0);
    return digestOf;
}

// The groups of two or more files with the same size and digest, largest files first.
std::vector<std::vector<std::size_t>> sameContent(
    const std::vector<Listed>& files,
    const std::map<std::int64_t, std::vector<std::size_t>>& bySize,
    const std::map<std::size_t, std::string>& digestOf) {
    std::vector<std::vector<std::size_t>> groups;
    for (const auto& [size, members] : bySize) {
        if (members.size() < 2) continue;
        std::map<std::string, std::vector<std::size_t>> byDigest;
        for (std::size_t index : members) {
            auto found = digestOf.find(index);
            if (found != digestOf.end()) byDigest[found->second].push_back(index);
        }
        for (auto& [digest, same] : byDigest)
            if (same.size() > 1) groups.push_back(std::move(same));
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        return files[a.front()].size > files[b.front()].size;
    });
    return groups;
}

// Lists each group, oldest copy kept, and in trash mode moves the others to the Trash: the
// report without its trailing note.
std::string reportGroups(std::vector<std::vector<std::size_t>>& groups,
                         const std::vector<Listed>& files, bool trashMode, Hasher& hasher,
                         std::map<std::size_t, std::string>& digestOf, const ToolContext& context) {
    std::int64_t reclaimable = 0;
    std::int64_t freed = 0;
    std::size_t moved = 0;
    std::vector<std::string> lines;
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
            return files[a].created < files[b].created;
        });
        const Listed& kept = files[group.front()];
        reclaimable += kept.size * static_cast<std::int64_t>(group.size() - 1);
        lines.push_back(locale::formatByteCount(kept.size) + " \u00d7 " +
                        std::to_string(group.size()));
        lines.push_back("  keep  " + kept.path);
        // Before anything of the group goes to the Trash, the kept copy must still hold the same
        // bytes: a file changed or removed since it was hashed would leave no copy at all.
        bool keptHolds = false;
        if (trashMode) {
            const std::string now = hasher.digestNow(group.front());
            keptHolds = !now.empty() && now == digestOf[group.front()];
        }
        for (std::size_t k = 1; k < group.size(); ++k) {
            const Listed& other = files[group[k]];
            if (trashMode) {
                context.checkCancelled();
                if (keptHolds) {
                    try {
                        trash::trashItem(Path(other.path));
                        ++moved;
                        freed += other.size;
                    } catch (const ToolError&) {
                        // Left where it is; the header counts only what moved.
                    }
                }
                lines.push_back("  trash  " + other.path);
            } else {
                lines.push_back("  dupe   " + other.path);
            }
        }
    }
    std::string header = std::to_string(groups.size()) + " duplicate groups \u00b7 ";
    if (trashMode) {
        header += locale::formatByteCount(freed) + " freed (" + std::to_string(moved) +
                  " files moved to Trash)";
    } else {
        header += locale::formatByteCount(reclaimable) + " reclaimable";
    }
    std::string text = header + "\n";
    for (const auto& line : lines) text += "\n" + line;
    return text;
}

std::string duplicatesPreview(std::string_view mode, const Params&) {
    if (mode == "trash") return "Downloads/ → extra copies moved to Trash, one of each kept";
    return "Downloads/ → groups of identical files with sizes";
}

std::vector<ParamTuning> duplicatesTuning() {
    using namespace tune;
    return {
        {{"minKB"},
         [](ParamTune& r) {
             r.noSlider().presets({{"All", 0}, {"1 KB", 1}, {"100 KB", 100}, {"1 MB", 1024}});
         }},
    };
}

}  // namespace

DuplicateFinder::DuplicateFinder()
    : Tool({.id = DuplicateFinder::kId,
            .title = "Duplicate finder",
            .symbol = "doc.on.doc",
            .category = ToolCategory::files,
            .summary = "Find identical files in folders by content (size, then SHA-256). "
                       "Optionally move extras to the Trash.",
            .keywords = {"duplicates", "dupes", "identical files", "free space", "clean up"},
            .modes = {{"find", "Find"}, {"trash", "Move extras to Trash"}},
            .parameters = {ToolParameter::number("minKB", "Ignore files under (KB)", 1, 0,
                                                 1'000'000, 1)},
            .inputKind = InputKind::files({FileType::folder(), FileType::item()}, true),
            .preview = duplicatesPreview,
            .tuning = duplicatesTuning()}) {}

std::vector<Path> DuplicateFinder::enumerate(const std::vector<Path>& items, std::stop_token stop) {
    Listing listing = list(items, false, stop);
    std::vector<Path> out;
    out.reserve(listing.files.size());
    for (Listed& l : listing.files) out.emplace_back(std::move(l.path));
    return out;
}

ToolResult DuplicateFinder::perform(const ToolInput& input, const std::string& mode,
                                    const Params& params, const ToolContext& context) const {
    const std::int64_t minimum = minimumSize(params);
    const bool trashMode = mode == "trash";

    const Listing listing = list(input.files(), true, context.stop);
    const std::vector<Listed>& files = listing.files;
    const BySize bySize = sortBySize(files, minimum, context);
    const std::string note = hardLinkNote(bySize.hardLinks);

    Hasher hasher(listing, context);
    std::map<std::size_t, std::string> digestOf =
        digestsOfCandidates(hasher, files, bySize.members, context);
    std::vector<std::vector<std::size_t>> groups = sameContent(files, bySize.members, digestOf);
    if (groups.empty()) {
        return ToolResult::makeText("No duplicates among " + std::to_string(files.size()) +
                                    " files." + note);
    }
    return ToolResult::makeText(reportGroups(groups, files, trashMode, hasher, digestOf, context) +
                                note);
}

}  // namespace quorvant
