#include "core/headless/OutputFolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/ToolError.hpp"
#include "core/util/Quote.hpp"

namespace quorvant::headless {

namespace {

// Paths are shown whole (a cut path names the wrong folder), but still on one line.
std::string shown(const Path& folder) {
    return "\u201c" + quote::oneLine(folder.string(), 500) + "\u201d";
}

[[noreturn]] void cannotCreate(const Path& folder, int err) {
    throw ToolError::failed("Couldn\u2019t create the folder " + shown(folder) + ": " +
                            std::strerror(err) + ".");
}

}  // namespace

OutputFolder::OutputFolder(const std::optional<Path>& folder) {
    if (!folder) return;
    Path target = *folder;
    while (target.has_relative_path() && target.filename().empty()) target = target.parent_path();

    // The missing folders from the target up to the first that exists, innermost first.
    std::vector<Path> missing;
    // A relative path ends at the working folder, which exists.
    for (Path p = target; !p.empty(); p = p.parent_path()) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) break;
            if (p == target) throw ToolError::failed(shown(target) + " isn\u2019t a folder.");
            cannotCreate(target, ENOTDIR);
        }
        if (errno != ENOENT) cannotCreate(target, errno);
        missing.push_back(p);
        if (!p.has_relative_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            made_.push_back(*it);
            continue;
        }
        const int err = errno;
        struct stat st;
        // Made meanwhile by someone else: not ours to remove, but there all the same.
        if (err == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        removeMade();
        cannotCreate(target, err);
    }
}

OutputFolder::~OutputFolder() {
    removeMade();
}

void OutputFolder::removeMade() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        if (::rmdir(it->c_str()) != 0) break;
    }
    made_.clear();
}

}  // namespace quorvant::headless
