/*
 * Measures what a folder holds and renders it as plain text in one of four ways, picked by the
 * mode string in perform. Largest items and the static size functions share one path: size opens a
 * folder, and sumBelow walks it by descriptor and adds up allocated blocks. The set of device and
 * inode pairs handed down that path keeps a hard-linked file from being added twice, so its
 * lifetime decides how far the deduplication reaches. The tree lists names through children and
 * treeWalk, while the CSV and type modes take their files from DuplicateFinder::enumerate. The
 * recursive walks stop on request by throwing Cancelled.
 */
#include "tools/files/FolderTool.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "base/Strings.hpp"
#include "core/guide/ParamTune.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/data/CSV.hpp"
#include "tools/files/DuplicateFinder.hpp"
#include "tools/files/FileAccess.hpp"

namespace quorvant {

namespace {

// Soft limit on the tree's output. treeWalk tests it after adding a line, so the text can run over
// by a line for each level still being entered.
constexpr std::size_t kTreeLines = 5000;

// Whether a file adds its space: once for all its hard links.
bool firstTime(const struct stat& st, FolderTool::Counted& counted) {
    // A file with one link skips the set, which therefore grows with the hard-linked files alone.
    // For the others insert().second is true the first time a device and inode pair is seen and
    // false after that; the device is needed because inode numbers repeat between file systems.
    return st.st_nlink < 2 || counted.insert({st.st_dev, st.st_ino}).second;
}

// Sums the allocated size of everything below an open folder, never following links.
std::int64_t sumBelow(int dirFd, FolderTool::Counted& counted, const std::stop_token& stop) {
    // fdopendir takes over dirFd, so closedir releases it later. When it fails the descriptor
    // still belongs to this function and has to be closed by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    std::int64_t total = 0;
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        // Skips "." and "..", which would otherwise send the recursion round in circles; a hidden
        // name such as ".a" passes.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (stop.stop_requested()) {
            ::closedir(dir);
            throw Cancelled();
        }
        struct stat st {};
        // Looked up relative to the open folder, so the walk builds no long paths. An entry that
        // vanished or can't be read adds nothing and the sum goes on.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the folder was replaced by a link after fstatat,
            // so the walk doesn't leave the tree. An unreadable subfolder counts as 0.
            int child =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                // Cancelled can come up from any depth. Each level closes its own stream before
                // passing it on, or one descriptor per level would leak.
                try {
                    total += sumBelow(child, counted, stop);
                } catch (...) {
                    ::closedir(dir);
                    throw;
                }
            }
        } else if (firstTime(st, counted)) {
            // st_blocks counts units of 512 bytes, so a 1-byte file that occupies 8 blocks adds
            // 4096, and a sparse file can add less than its length. Folders' own blocks are not
            // added, only what their entries hold.
            total += static_cast<std::int64_t>(st.st_blocks) * 512;
        }
    }
    ::closedir(dir);
    return total;
}

// The folder's direct children in listing order; hidden ones only when asked.
std::vector<std::string> children(const Path& folder, bool hidden) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // An unreadable folder looks the same as an empty one to the callers.
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (!hidden && name[0] == '.') continue;
        // Copies the name, because readdir may overwrite its entry on the next call.
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string padLeft(const std::string& s, std::size_t width) {
    const std::size_t n = unicode::scalarCount(s);
    return n >= width ? s : std::string(width - n, ' ') + s;
}

// The CSV mode cuts paths at this string's length plus one, so a trailing slash would shift every
// relative path by a character. The root "/" stays as it is.
std::string trimmedFolderPath(const Path& folder) {
    std::string native = folder.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

// Formats seconds since 1970 in UTC, dropping the fraction: 0 gives "1970-01-01T00:00:00Z". A time
// gmtime_r can't represent gives an empty string.
std::string isoDate(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!::gmtime_r(&t, &utc)) return {};
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Adds one line per entry, depth first, so a folder's contents follow its own line. The caller has
// already added the root and passes level 0 for its children; a depth of 1 thus shows direct
// children alone.
void treeWalk(const Path& folder, const std::string& prefix, std::int64_t level, std::int64_t depth,
              const unicode::StandardCollator& collator, std::vector<std::string>& lines,
              const std::stop_token& stop) {
    if (level >= depth) return;
    if (stop.stop_requested()) throw Cancelled();
    std::vector<std::string> names = children(folder, false);
    // The views point into names, which must stay unchanged until the loop below ends.
    std::vector<std::string_view> views(names.begin(), names.end());
    collator.sort(views);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const bool last = i + 1 == views.size();
        const Path child = folder / std::string(views[i]);
        const bool isFolder = files::isFolderItself(child);
        lines.push_back(prefix + (last ? "\u2514\u2500\u2500 " : "\u251c\u2500\u2500 ") +
                        std::string(views[i]) + (isFolder ? "/" : ""));
        if (isFolder) {
            // The prefix grows by four columns per level, the width of the branch drawn above. A
            // vertical bar continues while this folder has siblings below it; after the last one
            // there are blanks.
            treeWalk(child, prefix + (last ? "    " : "\u2502   "), level + 1, depth, collator,
                     lines, stop);
        }
        // Checked after the recursion too, so once the limit is passed each enclosing level also
        // breaks and the whole walk unwinds.
        if (lines.size() > kTreeLines) break;
    }
}

std::string folderPreview(std::string_view mode, const Params&) {
    std::string rest = mode == "sizes"   ? "largest items first"
                       : mode == "tree"  ? "indented tree"
                       : mode == "csv"   ? "CSV of every file"
                       : mode == "types" ? "space used by file type"
                                         : "";
    return "Projects/ → " + rest;
}

// The plural "s" is dropped at exactly 1, giving "level" there and "levels" otherwise.
std::vector<ParamTuning> folderTuning() {
    using namespace tune;
    return {
        {{"depth"},
         [](ParamTune& r) {
             r.caption([](double x) -> R {
                 return "Shows folders " + F(x, 2) + " level" + (x == 1 ? "" : "s") + " deep";
             });
         }},
    };
}

}  // namespace

// The mode ids here are the strings perform compares. One without a branch there falls through to
// the largest items. Each ModeSet names the mode whose branch reads that parameter.
FolderTool::FolderTool()
    : Tool({.id = FolderTool::kId,
            .title = "Folder inspector",
            .symbol = "folder",
            .category = ToolCategory::files,
            .summary = "Biggest items in a folder, a text tree, or a file list as CSV.",
            .keywords = {"disk usage", "du", "folder size", "what is taking space", "tree",
                         "list files", "directory listing"},
            .modes = {{"sizes", "Largest items"},
                      {"tree", "Tree"},
                      {"csv", "List as CSV"},
                      {"types", "Space by type"}},
            .parameters = {ToolParameter::number("depth", "Tree depth", 3, 1, 12, 1,
                                                 ModeSet{{"tree"}}),
                           ToolParameter::number("top", "Show top", 30, 5, 500, 1,
                                                 ModeSet{{"sizes"}})},
            .inputKind = InputKind::files({FileType::folder()}, false),
            .preview = folderPreview,
            .tuning = folderTuning()}) {}

// Starts with an empty set, so hard links are recognised within this one call but not between
// calls.
std::int64_t FolderTool::size(const Path& item, std::stop_token stop) {
    Counted counted;
    return size(item, counted, std::move(stop));
}

std::int64_t FolderTool::size(const Path& item, Counted& counted, std::stop_token stop) {
    if (files::isFolderItself(item)) {
        // The descriptor passes to sumBelow, which closes it on every way out.
        int fd = ::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 ? 0 : sumBelow(fd, counted, stop);
    }
    struct stat st {};
    // lstat measures a link itself, not its target. The set is touched only after a successful
    // lstat, so an unreadable item leaves no mark in it.
    if (::lstat(item.c_str(), &st) != 0 || !firstTime(st, counted)) return 0;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

ToolResult FolderTool::perform(const ToolInput& input, const std::string& mode, const Params& given,
                               const ToolContext& context) const {
    Params storage;
    // Kept in a variable of its own because the returned reference may point into it.
    const Params& params = withDefaults(given, storage);
    if (input.files().empty()) throw ToolError::invalidInput("Drop a folder.");
    const Path folder = trimmedFolderPath(input.files().front());

    if (mode == "tree") {
        std::vector<std::string> lines{files::displayName(folder) + "/"};
        unicode::StandardCollator collator;
        treeWalk(folder, "", 0, params.integer("depth"), collator, lines, context.stop);
        return ToolResult::makeText(join(lines, "\n"));
    }

    if (mode == "csv") {
        CSV::Table rows{{"path", "name", "extension", "bytes", "modified"}};
        // Length of the folder plus its slash: for "/home/a" this is 8, which turns
        // "/home/a/b/c.txt" into "b/c.txt".
        const std::size_t prefix = folder.native().size() + 1;
        for (const Path& file : DuplicateFinder::enumerate({folder}, context.stop)) {
            const files::ItemStatus st = files::itemStatus(file);
            const std::string& p = file.native();
            std::string ext = file.extension().string();
            // Drops the dot that extension() includes. "a.tar.gz" gives "gz", and ".bashrc" has no
            // extension at all.
            if (!ext.empty()) ext.erase(0, 1);
            // A file that disappeared since the listing keeps its row, with 0 bytes and no date.
            rows.push_back({p.size() > prefix ? p.substr(prefix) : std::string(),
                            file.filename().string(), ext, std::to_string(st.exists ? st.size : 0),
                            st.exists && st.modified ? isoDate(*st.modified) : std::string()});
        }
        return ToolResult::makeText(CSV::write(rows, ','));
    }

    if (mode == "types") {
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> table;
        // Every name of a file counts as a file; its space counts once.
        std::set<std::pair<dev_t, ino_t>> counted;
        for (const Path& file : DuplicateFinder::enumerate({folder}, context.stop)) {
            std::string ext = file.extension().string();
            if (!ext.empty()) ext.erase(0, 1);
            // Lower-casing puts "JPG" and "jpg" in one row.
            const std::string key = ext.empty() ? "(none)" : unicode::toLower(ext);
            const files::ItemStatus st = files::itemStatus(file);
            auto& entry = table[key];
            const bool first = st.exists && counted.insert({st.device, st.inode}).second;
            entry.first += first ? st.allocated : 0;
            entry.second += 1;
        }
        std::int64_t total = 0;
        for (const auto& [key, entry] : table) total += entry.first;
        // Avoids dividing by zero when the files occupy no space; the shares then print as 0.0%.
        const double divisor = total < 1 ? 1.0 : static_cast<double>(total);
        std::vector<std::pair<std::string, std::pair<std::int64_t, std::int64_t>>> sorted(
            table.begin(), table.end());
        // Stable over the map's key order, so types of equal size stay sorted by name.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.second.first > b.second.first;
        });
        // Cut after the total was taken, so the shares still refer to all files and the shown ones
        // may add up to less than 100%.
        if (sorted.size() > 40) sorted.resize(40);
        std::vector<std::string> lines;
        for (const auto& [key, entry] : sorted) {
            // The key cut or padded to 10 characters.
            std::string shown;
            std::size_t count = 0, pos = 0;
            // Steps through whole characters, since cutting at byte 10 could split one in the
            // middle.
            while (pos < key.size() && count < 10) {
                std::size_t start = pos;
                unicode::decode(key, pos);
                shown.append(key, start, pos - start);
                ++count;
            }
            shown.append(10 - count, ' ');
            char share[32];
            std::snprintf(share, sizeof share, "%5.1f%%",
                          static_cast<double>(entry.first) * 100.0 / divisor);
            lines.push_back(shown + " " + padLeft(locale::formatByteCount(entry.first), 10) + "  " +
                            share + "  " + std::to_string(entry.second) + " files");
        }
        return ToolResult::makeText(join(lines, "\n"));
    }

    // Largest items.
    std::vector<std::string> names = children(folder, true);
    std::vector<std::pair<std::string, std::int64_t>> sizes;
    const double n = static_cast<double>(std::max<std::size_t>(names.size(), 1));
    // A file linked into two children counts in the first one measured, so the total is du's.
    Counted counted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sizes.emplace_back(names[i], size(folder / names[i], counted, context.stop));
        context.report(static_cast<double>(i + 1) / n);
    }
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Sums every child, including those the limit below leaves out.
    std::int64_t total = 0;
    for (const auto& [name, bytes] : sizes) total += bytes;
    std::vector<std::string> lines{
        files::displayName(folder) + " \u2014 " + locale::formatByteCount(total), ""};
    const std::int64_t top = std::max<std::int64_t>(params.integer("top"), 0);
    for (std::size_t i = 0; i < sizes.size() && static_cast<std::int64_t>(i) < top; ++i) {
        const auto& [name, bytes] = sizes[i];
        // Scales to a bar of 24 cells, rounded down: 500 of 1000 bytes gives 12 blocks and 12
        // blanks, while an item under 1/24 of the total shows none.
        const std::size_t k = total < 1
                                  ? 0
                                  : static_cast<std::size_t>(static_cast<double>(bytes) /
                                                             static_cast<double>(total) * 24.0);
        std::string bar;
        for (std::size_t b = 0; b < k; ++b) bar += "\u2588";
        // The cap keeps the unsigned subtraction from wrapping round.
        bar.append(24 - std::min<std::size_t>(k, 24), ' ');
        lines.push_back(padLeft(locale::formatByteCount(bytes), 10) + "  " + bar + "  " + name +
                        (files::isFolderItself(folder / name) ? "/" : ""));
    }
    return ToolResult::makeText(join(lines, "\n"));
}

}  // namespace quorvant
