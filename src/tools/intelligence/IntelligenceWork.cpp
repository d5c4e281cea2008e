/*
 * Converts premultiplied RGBA pixels to one grey byte each, as they would look on white paper, and
 * saves images as PNG files. The image form of the grey conversion decodes first and hands the
 * pixels to the byte form. Saving goes through a hidden temporary file that takes its final name
 * only once it is complete, so a failed or cancelled run leaves no partial picture under that
 * name.
 */
#include "tools/intelligence/IntelligenceWork.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/tool/OutputNaming.hpp"

namespace quorvant::intelligencework {

std::vector<std::uint8_t> grayOverWhite(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> gray(rgba.size() / 4);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        // Premultiplied colour over white adds the white that shows through.
        const unsigned clear = 255u - p[3];
        // Red 100 at alpha 128 lets 127 of white through, giving 227, 127, 127. The cap holds a
        // channel larger than its alpha to 255.
        const unsigned r = std::min(255u, p[0] + clear), g = std::min(255u, p[1] + clear),
                       b = std::min(255u, p[2] + clear);
        // The weights add up to 1000 and the 500 rounds to nearest: 227, 127, 127 gives 156900,
        // stored as 157.
        gray[i] = static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
    return gray;
}

std::vector<std::uint8_t> grayOverWhite(const Image& image, const Path& file) {
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba)
        throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                      "\u201d.");
    return grayOverWhite(*rgba);
}

Path writePng(const Image& image, const Path& source, const std::string& suffix,
              const ToolContext& context) {
    const ImageType type = Img::type("png");
    const Path folder = context.outputDirectory        ? *context.outputDirectory
                        : source.parent_path().empty() ? Path(".")
                                                       : source.parent_path();
    // A failure here is not reported at once: creating the temporary file in the absent folder
    // then fails and throws.
    if (context.outputDirectory) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    const std::string planned =
        OutputNaming::url(source, suffix, "png", folder).filename().string();
    // It lies in the target folder because neither a rename nor a hard link can cross file
    // systems.
    std::string temp = (folder / ".quorvant-output-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw ToolError::failed("Couldn\u2019t create " + planned + ".");
    ::fchmod(fd, 0644);
    ::close(fd);
    try {
        // The cancellation check stays inside the try so that a cancelled run removes its
        // temporary file too.
        Img::write(image, temp, type, std::nullopt, false, context.stop, planned);
        context.checkCancelled();
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Another writer may take the planned name meanwhile: then the next free one is used.
    for (;;) {
        const Path target = OutputNaming::url(source, suffix, "png", folder);
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without the no-replace rename: a hard link is just as exclusive.
            if (::link(temp.c_str(), target.c_str()) == 0) {
                ::unlink(temp.c_str());
                return target;
            }
            err = errno;
        }
        // A name already taken, from either call, goes round again; other errors end the loop.
        if (err != EEXIST) {
            ::unlink(temp.c_str());
            throw ToolError::failed("Couldn\u2019t write " + target.filename().string() + ".");
        }
    }
}

}  // namespace quorvant::intelligencework
