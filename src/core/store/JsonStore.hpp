// Small settings lists kept as JSON files in the application support folder: pretty-printed,
// sorted keys, written atomically. A file that cannot be read is moved aside, never overwritten.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json/Json.hpp"
#include "core/store/AtomicFile.hpp"

namespace quorvant::JsonStore {

using Path = std::filesystem::path;

// The application support folder, created (0700) when missing; returned even when that fails.
Path directory();

// "<folder>/<name>.json"; nothing for a name that is not a plain file name.
std::optional<Path> file(const std::string& name, const std::optional<Path>& folder = {});

// The stored value when it reads and `accept` takes it. A file that exists but cannot be read,
// is not JSON or is refused by `accept` is renamed aside so the next save starts afresh
// without destroying it. Never throws.
std::optional<Json> loadJson(const std::string& name,
                             const std::function<bool(const Json&)>& accept,
                             const std::optional<Path>& folder = {});

// Pretty-printed with sorted keys and escaped slashes, written atomically. False when the value
// cannot be encoded or the file cannot be written; the old file then stays.
bool saveJson(const Json& value, const std::string& name, const std::optional<Path>& folder = {});

// The store's lock, held until the returned object goes: an exclusive lock on the file
// ".<name>.json.lock" beside the store. The desktop program and the command line change the
// same stores, so every load–change–save holds it.
files::FileLock lock(const std::string& name, const std::optional<Path>& folder = {});

// A list of records with `static std::optional<T> fromJson(const Json&)` and `Json toJson() const`.
// One unreadable record makes the whole list unreadable.
template <class T>
std::optional<std::vector<T>> decodeList(const Json& json) {
    const Json::Array* items = json.array();
    if (!items) return std::nullopt;
    std::vector<T> out;
    out.reserve(items->size());
    for (const Json& item : *items) {
        auto record = T::fromJson(item);
        if (!record) return std::nullopt;
        out.push_back(std::move(*record));
    }
    return out;
}

template <class T>
std::optional<std::vector<T>> loadList(const std::string& name,
                                       const std::optional<Path>& folder = {}) {
    auto json = loadJson(
        name, [](const Json& j) { return decodeList<T>(j).has_value(); }, folder);
    if (!json) return std::nullopt;
    return decodeList<T>(*json);
}

template <class T>
bool saveList(const std::vector<T>& list, const std::string& name,
              const std::optional<Path>& folder = {}) {
    Json array = Json::emptyArray();
    for (const T& item : list) array.push(item.toJson());
    return saveJson(array, name, folder);
}

// Loads the list (`fallback` when there is none), lets `change` edit it and saves it, all under
// the store's lock so that no other process's change in between is lost. False when the list
// cannot be saved.
template <class T, class Change>
bool updateList(const std::string& name, Change&& change, std::vector<T> fallback = {},
                const std::optional<Path>& folder = {}) {
    const files::FileLock held = lock(name, folder);
    std::vector<T> list = loadList<T>(name, folder).value_or(std::move(fallback));
    change(list);
    return saveList(list, name, folder);
}

}  // namespace quorvant::JsonStore
