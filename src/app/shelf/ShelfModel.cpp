#include "app/shelf/ShelfModel.hpp"

#include <algorithm>

namespace quorvant::app {

void ShelfModel::add(const std::vector<Path>& files) {
    // Compared with the list as it stood before the call, so a file given twice in one call is
    // added twice, as the drop delivered it.
    const std::vector<Path> before = files_;
    std::vector<Path> fresh;
    for (const Path& file : files) {
        if (std::find(before.begin(), before.end(), file) == before.end()) fresh.push_back(file);
    }
    if (fresh.empty()) return;
    files_.insert(files_.end(), fresh.begin(), fresh.end());
    emit changed();
}

void ShelfModel::remove(const Path& file) {
    const auto from = std::remove(files_.begin(), files_.end(), file);
    if (from == files_.end()) return;
    files_.erase(from, files_.end());
    emit changed();
}

void ShelfModel::clear() {
    if (files_.empty()) return;
    files_.clear();
    emit changed();
}

}  // namespace quorvant::app
