/*
 * Builds output under a temporary name and gives it its final name only once it is complete. For a
 * folder, the constructor makes it beside its destination, `writeFile` fills it and `place` moves
 * it; without a successful `place`, the destructor deletes it with its contents. Single files go
 * through `placeFile`, which supplies the temporary path to fill.
 */
#include "tools/images/FolderOutput.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/tool/OutputNaming.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant::imagework {

namespace {

// Writes all bytes and closes the file; false on any failure.
bool writeAndClose(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // `close` may overwrite `errno`, so the cause is saved first. A write of 0 bytes sets
            // no `errno`, so it is reported as an I/O error.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            errno = err;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at `close`, so its result counts.
    return ::close(fd) == 0;
}

// Writes all bytes to a new file, never one that exists; false on any failure.
bool writeAll(const Path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && writeAndClose(fd, bytes);
}

}  // namespace

TemporaryFolder::TemporaryFolder(const Path& source, const ToolContext& context)
    : source_(source), folder_(OutputNaming::folderFor(source, context.outputDirectory)) {
    std::string temp = temporary::pattern(folder_);
    // `mkdtemp` writes the real name into `temp` and creates the folder for its owner only; the
    // `chmod` below opens it to other readers.
    if (!::mkdtemp(temp.data()))
        throw ToolError::failed(withReason(
            "Couldn\u2019t create a folder in " + folder_.filename().string() + ".", errno));
    ::chmod(temp.c_str(), 0755);
    path_ = temp;
}

TemporaryFolder::~TemporaryFolder() {
    if (placed_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TemporaryFolder::writeFile(const std::string& name, std::string_view bytes) const {
    const Path file = path_ / name;
    if (!writeAll(file, bytes)) {
        const int err = errno;
        ::unlink(file.c_str());
        throw ToolError::failed(withReason("Couldn\u2019t write " + name + ".", err));
    }
}

Path TemporaryFolder::place(const std::string& suffix, const std::string& extension) {
    Path placed = OutputNaming::placeNew(path_, source_, suffix, extension, folder_);
    // Set only after `placeNew` returns, so if it throws the destructor still cleans up.
    placed_ = true;
    return placed;
}

Path writeBytesOutput(std::string_view bytes, const Path& source, const std::string& suffix,
                      const std::string& extension, const ToolContext& context) {
    return placeFile(
        source, suffix, extension, context, [&](const Path& temp, const std::string& planned) {
            // Opened without `O_CREAT`, so the temporary file must already exist.
            const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0 || !writeAndClose(fd, bytes))
                throw ToolError::failed(withReason("Couldn\u2019t write " + planned + ".", errno));
        });
}

}  // namespace quorvant::imagework
