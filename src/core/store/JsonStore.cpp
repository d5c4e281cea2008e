#include "core/store/JsonStore.hpp"

#include "platform/dirs/Dirs.hpp"

namespace quorvant::JsonStore {

namespace {

Path folderOrDefault(const std::optional<Path>& folder) {
    if (!folder) return directory();
    dirs::ensureFolder(*folder, std::filesystem::perms::owner_all);
    return *folder;
}

}  // namespace

Path directory() {
    return dirs::applicationSupport();
}

std::optional<Path> file(const std::string& name, const std::optional<Path>& folder) {
    // Store names are ours, but a name must never reach outside the folder.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return folderOrDefault(folder) / (name + ".json");
}

files::FileLock lock(const std::string& name, const std::optional<Path>& folder) {
    auto path = file(name, folder);
    // An impossible name gets a lock that is not held; its load and save fail anyway.
    if (!path) return files::FileLock(Path());
    std::string lockName = ".";
    lockName += path->filename().string();
    lockName += ".lock";
    return files::FileLock(path->parent_path() / lockName);
}

std::optional<Json> loadJson(const std::string& name,
                             const std::function<bool(const Json&)>& accept,
                             const std::optional<Path>& folder) {
    auto path = file(name, folder);
    if (!path) return std::nullopt;
    auto read = files::readWhole(*path);
    if (read.status == files::ReadStatus::missing) return std::nullopt;
    if (read.status == files::ReadStatus::ok) {
        auto json = Json::parse(read.bytes);
        if (json && (!accept || accept(*json))) return json;
    }
    files::keepAside(*path);
    return std::nullopt;
}

bool saveJson(const Json& value, const std::string& name, const std::optional<Path>& folder) {
    auto text = value.write({.pretty = true, .sortedKeys = true, .escapeSlashes = true});
    if (!text) return false;
    auto path = file(name, folder);
    if (!path) return false;
    // A file that does not read as JSON may still be the user's only copy: move it aside first,
    // and write nothing when that is impossible.
    auto existing = files::readWhole(*path);
    if (existing.status == files::ReadStatus::failed ||
        (existing.status == files::ReadStatus::ok && !Json::parse(existing.bytes))) {
        if (!files::keepAside(*path)) return false;
    }
    return files::writeAtomically(*path, *text);
}

}  // namespace quorvant::JsonStore
