// Whole-file reads and atomic replacement for the stores: a reader sees the old or the new
// content, never a part; a file that cannot be read is moved aside instead of overwritten.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvant::files {

enum class ReadStatus { ok, missing, failed };

struct FileRead {
    ReadStatus status = ReadStatus::failed;
    std::string bytes;
};

// The whole file; `failed` also when it is larger than `maxBytes` or is not a regular file (a
// FIFO or a device in a store's place is never waited on).
FileRead readWhole(const std::filesystem::path& file, std::size_t maxBytes = std::size_t(64) << 20);

// Writes a temporary file beside `file` with the permissions `mode` (the owner's only unless
// given), flushes it to disk and renames it over `file`. When `file` is a symbolic link, the file
// it points to is the one replaced, so no older content stays behind at the link's target. False
// when any step fails, with the cause in `error` when given; the old file then stays as it was,
// and no temporary file is left.
bool writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                     std::error_code* error = nullptr, unsigned mode = 0600);

// The permissions any new file of the user gets (0666 less the process's umask): for a file the
// user saves, as opposed to a store of the program's. Read without changing the umask, which
// would briefly change it for every other thread too.
unsigned newFileMode();

// Renames `file` to "<stem>.unreadable[-n]<ext>" in its folder without replacing anything.
// The new path, or nothing when the rename fails.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file);

// Holds an exclusive lock (flock) on the file `lockFile` for its lifetime, creating the file
// when missing, so that a load–change–save in one process is not interleaved with another's.
// Not held when the lock file cannot be opened or locked.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace quorvant::files
