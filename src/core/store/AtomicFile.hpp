// Whole-file reads and atomic replacement for the stores: a reader sees the old or the new
// content, never a part; a file that cannot be read is moved aside instead of overwritten.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant::files {

enum class ReadStatus { ok, missing, failed };

struct FileRead {
    ReadStatus status = ReadStatus::failed;
    std::string bytes;
};

// The whole file; `failed` also when it is larger than `maxBytes`.
FileRead readWhole(const std::filesystem::path& file, std::size_t maxBytes = std::size_t(64) << 20);

// Writes a temporary file beside `file` (mode 0600), flushes it to disk and renames it over
// `file`. False when any step fails; the old file then stays as it was.
bool writeAtomically(const std::filesystem::path& file, std::string_view bytes);

// Renames `file` to "<stem>.unreadable[-n]<ext>" in its folder without replacing anything.
// The new path, or nothing when the rename fails.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file);

}  // namespace quorvant::files
