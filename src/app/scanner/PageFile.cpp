#include "app/scanner/PageFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvant::app {

namespace {

QImage imageOf(const scanner::Page& page) {
    QImage::Format format = QImage::Format_Grayscale8;
    if (page.depth == 1) {
        format = QImage::Format_Mono;
    } else if (page.channels == 3) {
        format = QImage::Format_RGB888;
    }
    QImage image(page.width, page.height, format);
    if (image.isNull()) return image;
    if (page.depth == 1) {
        // SANE's set bit is black: index 1 of the table.
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    const std::size_t copy =
        std::min(page.bytesPerLine, static_cast<std::size_t>(image.bytesPerLine()));
    for (int y = 0; y < page.height; ++y)
        std::memcpy(image.scanLine(y), page.data.data() + page.bytesPerLine * y, copy);
    return image;
}

}  // namespace

Path placeNamed(const Path& temp, const Path& folder, const std::string& base,
                const std::string& extension) {
    for (unsigned long counter = 1;; ++counter) {
        std::string name = base;
        if (counter >= 2) name.append(" ").append(std::to_string(counter));
        if (!extension.empty()) name.append(".").append(extension);
        const Path candidate = folder / name;
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        // A file system without the no-replace rename: a hard link is just as exclusive.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(temp.c_str(), candidate.c_str()) == 0) {
            ::unlink(temp.c_str());
            return candidate;
        }
        if (errno != EEXIST)
            throw std::runtime_error("Couldn\u2019t write \u201c" + name +
                                     "\u201d: " + std::strerror(errno) + ".");
    }
}

Path writePage(const scanner::Page& page, const Path& folder, const std::string& base) {
    const std::string shown = base + ".png";
    const QImage image = imageOf(page);
    if (image.isNull()) throw std::runtime_error("Couldn\u2019t write \u201c" + shown + "\u201d.");
    // Written under a hidden name first, so a page cut short never sits under the real one.
    std::string temp = (folder / ".quorvant-scan-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Couldn\u2019t write \u201c" + shown +
                                 "\u201d: " + std::strerror(errno) + ".");
    ::fchmod(fd, 0644);
    ::close(fd);
    QImageWriter writer(QString::fromStdString(temp), "png");
    if (!writer.write(image)) {
        ::unlink(temp.c_str());
        throw std::runtime_error("Couldn\u2019t write \u201c" + shown + "\u201d.");
    }
    try {
        return placeNamed(temp, folder, base, "png");
    } catch (const std::exception&) {
        ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace quorvant::app
