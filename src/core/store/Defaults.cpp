#include "core/store/Defaults.hpp"

#include <algorithm>

#include "core/store/AtomicFile.hpp"
#include "platform/dirs/Dirs.hpp"

namespace quorvant {

namespace fs = std::filesystem;

namespace {

enum class Loaded { ok, missing, unreadable };

// The settings object in `file`; `unreadable` for anything that is not a JSON object.
Loaded load(const fs::path& file, Json& out) {
    const files::FileRead read = files::readWhole(file);
    if (read.status == files::ReadStatus::missing) return Loaded::missing;
    if (read.status == files::ReadStatus::ok) {
        auto json = Json::parse(read.bytes);
        if (json && json->isObject()) {
            out = std::move(*json);
            return Loaded::ok;
        }
    }
    return Loaded::unreadable;
}

void put(Json& object, const std::string& key, const std::optional<Json>& value) {
    if (value) {
        object.set(key, *value);
        return;
    }
    if (Json::Object* members = object.object()) {
        std::erase_if(*members, [&](const auto& member) { return member.first == key; });
    }
}

}  // namespace

Defaults::Defaults(fs::path file) : file_(std::move(file)) {
    Json loaded;
    switch (load(file_, loaded)) {
        case Loaded::ok:
            values_ = std::move(loaded);
            break;
        case Loaded::missing:
            break;
        case Loaded::unreadable:
            files::keepAside(file_);
            break;
    }
}

fs::path Defaults::standardFile() {
    return dirs::configuration() / "defaults.json";
}

std::optional<Json> Defaults::value(std::string_view key) const {
    if (const Json* found = values_.find(key)) return *found;
    return std::nullopt;
}

std::optional<std::string> Defaults::string(std::string_view key) const {
    const Json* found = values_.find(key);
    if (!found || !found->string()) return std::nullopt;
    return *found->string();
}

bool Defaults::set(const std::string& key, Json value) {
    return write(key, std::move(value));
}

bool Defaults::remove(const std::string& key) {
    return write(key, std::nullopt);
}

bool Defaults::write(const std::string& key, const std::optional<Json>& value) {
    put(values_, key, value);
    const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    dirs::ensureFolder(folder, fs::perms::owner_all);
    std::string lockName = ".";
    lockName += file_.filename().string();
    lockName += ".lock";
    const files::FileLock held(folder / lockName);
    // Another process (the command line, a second window) may have written other keys since this
    // one loaded: start from what is on disk now and lay only this change over it.
    Json current = Json::emptyObject();
    if (load(file_, current) == Loaded::unreadable) {
        if (!files::keepAside(file_)) return false;
        current = Json::emptyObject();
    }
    put(current, key, value);
    auto text = current.write({.pretty = true, .sortedKeys = true});
    if (!text || !files::writeAtomically(file_, *text)) return false;
    // What other processes wrote is this process's view from now on too.
    values_ = std::move(current);
    return true;
}

}  // namespace quorvant
