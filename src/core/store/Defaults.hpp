// The user's settings: one JSON object of keys ("toolbox.modes" …) in
// $XDG_CONFIG_HOME/Quorvant/defaults.json, shared by the desktop program and the command line.
// Every change is written at once, atomically; a file that cannot be read is moved aside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/Json.hpp"

namespace quorvant {

class Defaults {
  public:
    // Reads `file` now; a file that exists but is not a JSON object is renamed aside (kept, never
    // overwritten) and the settings start empty. Writes nothing.
    explicit Defaults(std::filesystem::path file = standardFile());

    // "<configuration folder>/defaults.json".
    static std::filesystem::path standardFile();

    // The value stored under `key`, or nothing.
    std::optional<Json> value(std::string_view key) const;
    // The text stored under `key`; nothing when absent or not text.
    std::optional<std::string> string(std::string_view key) const;

    // Stores `value` under `key` and writes the file. The file is re-read under a lock first so a
    // key that another process changed meanwhile is kept. False when the file could not be
    // written; the value is still kept for this process.
    bool set(const std::string& key, Json value);
    // Removes `key` and writes the file, as `set` does.
    bool remove(const std::string& key);

    const std::filesystem::path& file() const { return file_; }

  private:
    bool write(const std::string& key, const std::optional<Json>& value);

    std::filesystem::path file_;
    Json values_ = Json::emptyObject();
};

}  // namespace quorvant
