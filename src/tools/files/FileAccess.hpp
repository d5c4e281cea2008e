// What the file tools share for reaching the file system: sentences for failures that name the
// file, reading only regular files (a FIFO or device would block or never end), creation dates
// from statx, and writing whole buffers.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Path.hpp"
#include "base/ToolError.hpp"

namespace quorvant::files {

// Stands in for an errno value: the item is not a regular file.
constexpr int kNotRegular = -1;

// "Couldn’t <verb> “name”: <reason>." as ToolError.failed.
[[noreturn]] void fail(const std::string& verb, const Path& file, int err);
ToolError failure(const std::string& verb, const Path& file, int err);

// An open descriptor closed on every way out.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(o.release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

  private:
    int fd_ = -1;
};

// Opens a regular file for reading (following a link the user gave directly). Anything else,
// a FIFO, a socket, a device or a folder, is refused without blocking: "Couldn’t read “x”: It
// isn’t a regular file."
FileDescriptor openRegularForReading(const Path& file);

// Reads up to `size` bytes, retrying short reads until the end of the file; throws on errors.
std::size_t readUpTo(int fd, std::uint8_t* out, std::size_t size, const Path& file);

// Writes all bytes or throws.
void writeAll(int fd, const void* data, std::size_t size, const Path& file);

// The item's own status (links not followed).
struct ItemStatus {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    bool link = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t allocated = 0;     // st_blocks × 512
    std::optional<double> created;  // statx birth time, when the file system keeps one
    std::optional<double> modified;
};
ItemStatus itemStatus(const Path& item, bool followLinks = false);

// A folder by the item's own attributes: written with a trailing "/", or a real directory (a link
// to one is not a folder, so walks never follow links).
bool isFolderItself(const Path& item);

// The file's name as the tools show it: its last path component, without trailing "/".
std::string displayName(const Path& file);

// A hidden temporary name in `folder` (base/Temporary.hpp), not yet taken.
Path hiddenTemporary(const Path& folder);

// renameat2 RENAME_NOREPLACE, with a hard link for file systems without it. Returns 0 or errno.
int renameNoReplace(const Path& from, const Path& to);

// Publishes a finished hidden file (OutputNaming::publish: flushed, named, the folder flushed)
// without replacing anything: `preferred` when free, else the first name `alternative` accepts
// (it calls the test with each candidate; the test claims the name by the rename). Throws naming
// the file when the disk refuses it or the rename fails for another reason.
Path publish(const Path& temp, const Path& preferred,
             const std::function<Path(const std::function<bool(const Path&)>& taken)>& alternative);

}  // namespace quorvant::files
