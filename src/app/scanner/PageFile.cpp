/*
 * Gets a scanned page onto disk in two steps: scanPage writes it to a temporary file in the target
 * folder, then placeNamed publishes that file under the first name it can take. An empty feeder or
 * an error removes the temporary file instead.
 */
#include "app/scanner/PageFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/Temporary.hpp"
#include "core/tool/OutputNaming.hpp"

namespace quorvant::app {

Path placeNamed(const Path& temp, const Path& folder, const std::string& base,
                const std::string& extension) {
    const auto named = [&](unsigned long counter) {
        std::string name = base;
        // Counter 1 gives the bare "Scan.png", counter 2 gives "Scan 2.png"; no file is ever
        // numbered 1.
        if (counter >= 2) name.append(" ").append(std::to_string(counter));
        if (!extension.empty()) name.append(".").append(extension);
        return folder / name;
    };
    return OutputNaming::publish(temp, named(1), [&](const OutputNaming::Take& take) {
        // Taking the name is itself the test: a refused name moves on to the next number, with no
        // separate check beforehand that another program could overtake.
        for (unsigned long counter = 1;; ++counter)
            if (take(named(counter))) return named(counter);
    });
}

std::optional<Path> scanPage(scanner::Session& session, const Path& folder, const std::string& base,
                             std::stop_token stop) {
    // Written under a hidden name first, so a page cut short never sits under the real one.
    std::string temp = temporary::pattern(folder);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Couldn\u2019t write \u201c" + base +
                                 ".png\u201d: " + std::strerror(errno) + ".");
    ::fchmod(fd, 0644);
    try {
        const auto page = session.scanPng(fd, stop);
        ::close(fd);
        // No page means the feeder is empty, which callers looping over pages take as the end.
        if (!page) {
            ::unlink(temp.c_str());
            return std::nullopt;
        }
        return placeNamed(temp, folder, base, "png");
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace quorvant::app
