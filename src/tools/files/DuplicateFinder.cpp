#include "tools/files/DuplicateFinder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/tool/OutputNaming.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/trash/Trash.hpp"
#include "tools/files/FileAccess.hpp"
#include "tools/files/FileHash.hpp"

namespace quorvant {

namespace {

// Depth first through one folder, by descriptor so that a folder renamed meanwhile cannot lead
// the walk elsewhere; links are never followed.
void walk(int dirFd, const Path& folder, std::vector<Path>& out, const std::stop_token& stop) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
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
            out.push_back(folder / name);
        } else if (type == DT_DIR) {
            int child =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            try {
                walk(child, folder / name, out, stop);
            } catch (...) {
                ::closedir(dir);
                throw;
            }
        }
    }
    ::closedir(dir);
}

constexpr std::size_t kLead = 4096;

// The SHA-256 of a file's first 4 KiB; nothing when it cannot be read.
std::optional<std::string> leadDigest(const Path& file) {
    try {
        files::FileDescriptor fd = files::openRegularForReading(file);
        std::uint8_t lead[kLead];
        const std::size_t got = files::readUpTo(fd.get(), lead, kLead, file);
        auto d = crypto::digest(crypto::Hash::sha256, crypto::ByteView(lead, got));
        if (!d) return std::nullopt;
        return std::string(d->begin(), d->end());
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

struct Listed {
    Path path;
    std::int64_t size = 0;
    double created = std::numeric_limits<double>::infinity();
};

}  // namespace

DuplicateFinder::DuplicateFinder()
    : Tool({.id = "duplicates",
            .title = "Duplicate finder",
            .category = ToolCategory::files,
            .summary = "Find identical files in folders by content (size, then SHA-256). "
                       "Optionally move extras to the Trash.",
            .keywords = {"duplicates", "dupes", "identical files", "free space", "clean up"},
            .modes = {{"find", "Find"}, {"trash", "Move extras to Trash"}},
            .parameters = {ToolParameter::number("minKB", "Ignore files under (KB)", 1, 0,
                                                 1'000'000, 1)},
            .inputKind = InputKind::files({FileType::folder(), FileType::item()}, true)}) {}

std::vector<Path> DuplicateFinder::enumerate(const std::vector<Path>& items, std::stop_token stop) {
    std::vector<Path> out;
    for (const Path& item : items) {
        if (!files::isFolderItself(item)) {
            out.push_back(item);
            continue;
        }
        int fd = ::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string native = item.native();
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        walk(fd, Path(native), out, stop);
    }
    return out;
}

ToolResult DuplicateFinder::perform(const ToolInput& input, const std::string& mode,
                                    const Params& params, const ToolContext& context) const {
    double kb = params.number("minKB");
    if (!(kb >= 0)) kb = 0;
    const double minimumBytes = std::floor(kb * 1024);
    if (!(minimumBytes < 9.2e18)) {
        throw ToolError::invalidInput("The minimum size is too large. Enter at most 1,000,000 KB.");
    }
    const auto minimum = static_cast<std::int64_t>(minimumBytes);
    const bool trashMode = mode == "trash";

    const std::vector<Path> list = enumerate(input.files(), context.stop);

    // One file reached twice (a repeat, a hard link, a link to it) is one file: only its first
    // listing takes part, so a file never forms a group with itself.
    std::vector<Listed> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::map<std::int64_t, std::vector<std::size_t>> bySize;
    for (const Path& p : list) {
        context.checkCancelled();
        const files::ItemStatus st = files::itemStatus(p, true);
        if (st.exists && !seen.insert({st.device, st.inode}).second) continue;
        const std::int64_t size = st.exists ? st.size : 0;
        if (size < minimum) continue;
        Listed l{p, size};
        if (st.created) l.created = *st.created;
        bySize[size].push_back(files.size());
        files.push_back(std::move(l));
    }

    std::size_t total = 0;
    for (const auto& [size, members] : bySize)
        if (members.size() > 1) total += members.size();
    total = std::max<std::size_t>(total, 1);

    std::vector<std::vector<std::size_t>> groups;
    std::map<std::size_t, std::string> digestOf;
    std::size_t hashed = 0;
    for (const auto& [size, members] : bySize) {
        if (members.size() < 2) continue;
        // Files whose first 4 KiB differ cannot share a digest: only those that agree there are
        // read whole. The groups are the same; most files of a shared size are read in part.
        std::map<std::string, std::vector<std::size_t>> byLead;
        if (size > static_cast<std::int64_t>(kLead)) {
            for (std::size_t index : members) {
                context.checkCancelled();
                if (auto lead = leadDigest(files[index].path)) byLead[*lead].push_back(index);
            }
        } else {
            byLead[""] = members;
        }
        std::map<std::string, std::vector<std::size_t>> byDigest;
        for (const auto& [lead, same] : byLead) {
            if (same.size() < 2) {
                hashed += same.size();
                context.report(static_cast<double>(hashed) / static_cast<double>(total));
                continue;
            }
            for (std::size_t index : same) {
                context.checkCancelled();
                try {
                    std::string d = FileHash::digest(files[index].path, "sha256", context.stop);
                    byDigest[d].push_back(index);
                    digestOf[index] = std::move(d);
                } catch (const ToolError&) {
                    // An unreadable file joins no group.
                }
                ++hashed;
                context.report(static_cast<double>(hashed) / static_cast<double>(total));
            }
        }
        for (auto& [digest, same] : byDigest)
            if (same.size() > 1) groups.push_back(std::move(same));
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        return files[a.front()].size > files[b.front()].size;
    });

    if (groups.empty()) {
        return ToolResult::makeText("No duplicates among " + std::to_string(list.size()) +
                                    " files.");
    }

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
        lines.push_back("  keep  " + kept.path.string());
        // Before anything of the group goes to the Trash, the kept copy must still hold the same
        // bytes: a file changed or removed since it was hashed would leave no copy at all.
        bool keptHolds = false;
        if (trashMode) {
            try {
                keptHolds =
                    FileHash::digest(kept.path, "sha256", context.stop) == digestOf[group.front()];
            } catch (const ToolError&) {
                keptHolds = false;
            }
        }
        for (std::size_t k = 1; k < group.size(); ++k) {
            const Listed& other = files[group[k]];
            if (trashMode) {
                context.checkCancelled();
                if (keptHolds) {
                    try {
                        trash::trashItem(other.path);
                        ++moved;
                        freed += other.size;
                    } catch (const ToolError&) {
                        // Left where it is; the header counts only what moved.
                    }
                }
                lines.push_back("  trash  " + other.path.string());
            } else {
                lines.push_back("  dupe   " + other.path.string());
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
    return ToolResult::makeText(std::move(text));
}

}  // namespace quorvant
