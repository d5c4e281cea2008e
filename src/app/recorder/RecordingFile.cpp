/*
 * Builds a file name from a base text, a local time and a rising counter, then either looks up a
 * free name or claims one on disk. Both loops use the same name builder, so they try the same
 * names in the same order. Only the creating loop reserves its result; a name merely looked up can
 * be taken before it is used.
 */
#include "app/recorder/RecordingFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace quorvant::app {

namespace {

std::string stamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d at %H.%M.%S", &local);
    return text;
}

Path candidate(const Path& folder, const std::string& stem, const std::string& ext,
               unsigned counter) {
    std::string name = stem;
    // The first try carries no number, so the second one gets " 2" and " 1" is not used.
    if (counter >= 2) name.append(" ").append(std::to_string(counter));
    name.append(".").append(ext);
    return folder / name;
}

}  // namespace

Path recordingName(const Path& folder, const std::string& base, const std::string& ext,
                   std::time_t when) {
    const std::string stem = base + " " + stamp(when);
    for (unsigned counter = 1;; ++counter) {
        const Path path = candidate(folder, stem, ext, counter);
        std::error_code ec;
        // The link itself is examined, so a dangling symbolic link counts as taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
    }
}

Path createRecordingFile(const Path& folder, const std::string& base, const std::string& ext,
                         std::time_t when) {
    const std::string stem = base + " " + stamp(when);
    for (unsigned counter = 1;; ++counter) {
        const Path path = candidate(folder, stem, ext, counter);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name leads to the next counter; any other error would come back on each
        // try.
        if (errno != EEXIST)
            throw std::runtime_error("Couldn\u2019t write \u201c" + path.filename().string() +
                                     "\u201d: " + std::strerror(errno) + ".");
    }
}

}  // namespace quorvant::app
