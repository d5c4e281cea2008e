#include "tools/images/ImageWork.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/img/Metadata.hpp"

namespace quorvant::imagework {

const Path& oneFile(const ToolInput& input) {
    if (input.files().size() != 1) throw ToolError::invalidInput("Add one image file.");
    return input.files().front();
}

double number(const Params& params, const std::string& id) {
    const double v = params.number(id);
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -1e12, 1e12);
}

void checkExtensionMode(const std::string& mode) {
    const bool plain =
        !mode.empty() && mode.size() <= 16 &&
        std::all_of(mode.begin(), mode.end(), [](unsigned char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    if (!plain) throw ToolError::unknownMode(mode);
}

namespace {

std::string suffixOf(const Path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return ext;
}

}  // namespace

ImageType redrawType(const Path& input) {
    const std::optional<ImageType> own = Img::namedType(suffixOf(input));
    return own && Img::canWrite(own->identifier) ? *own : Img::type("png");
}

std::string redrawExtension(const Path& input, const ImageType& type) {
    const std::string own = suffixOf(input);
    return Img::namedType(own) == type ? own : type.preferredExtension;
}

Path placeFile(const Path& source, const std::string& suffix, const std::string& extension,
               const ToolContext& context,
               const std::function<void(const Path& temp, const std::string& planned)>& write) {
    // A chosen output folder that does not exist yet is made, as "-o out" asks.
    const Path folder = OutputNaming::folderFor(source, context.outputDirectory);
    const std::string planned =
        OutputNaming::url(source, suffix, extension, folder).filename().string();
    std::string temp = temporary::pattern(folder);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw ToolError::failed(withReason("Couldn\u2019t create " + planned + ".", errno));
    ::fchmod(fd, 0644);
    ::close(fd);
    try {
        write(Path(temp), planned);
        context.checkCancelled();
        // Another writer may take the planned name meanwhile: then the next free one is used.
        return OutputNaming::placeNew(Path(temp), source, suffix, extension, folder);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

namespace {

// Runs a write of pixels from `source`. Pixels are decoded only as they are written, so a write
// that fails on a damaged input is reported as that input's fault, naming it; a cancelled run and
// a sound input keep the write's own failure.
template <typename Write>
void writeFrom(const Path& source, const ToolContext& context, Write write) {
    try {
        write();
    } catch (const ToolError& e) {
        if (e.kind() != ToolError::Kind::failed || context.stop.stop_requested()) throw;
        std::optional<ImageSource> input;
        try {
            input = Img::source(source);
        } catch (const ToolError&) {
            throw e;  // not a picture file (made from text, say): the write's own failure stands
        }
        Img::checkDecodes(*input);
        throw;
    }
}

// The source's metadata, where the written format holds more than the image writer carries
// (EXIF in a TIFF or JPEG 2000, XMP from a HEIC).
void carryMetadata(const Path& source, const Path& written, const std::string& planned) {
    if (!Metadata::carry(source, written))
        throw ToolError::failed(
            withReason("Couldn\u2019t write " + planned + ".", writeFailure(written, errno)));
}

}  // namespace

Path writeOutput(const Image& image, const Path& source, const std::string& suffix,
                 const std::string& extension, const ImageType& type, std::optional<double> quality,
                 bool keepMetadata, const ToolContext& context, bool quick) {
    Img::checkWritable(type);
    return placeFile(
        source, suffix, extension, context, [&](const Path& temp, const std::string& planned) {
            writeFrom(source, context, [&] {
                // Every mode works in sRGB; what it writes is in the colours of the picture it
                // was made from, tagged with that picture's profile.
                const Image shown = Img::inProfileOf(source, image);
                Img::write(keepMetadata ? Metadata::withXmpOf(source, shown, type) : shown, temp,
                           type, quality, keepMetadata, context.stop, planned, quick);
            });
            if (keepMetadata) carryMetadata(source, temp, planned);
        });
}

Path writeOutput(const Animation& animation, const Path& source, const std::string& suffix,
                 const std::string& extension, const ImageType& type, std::optional<double> quality,
                 bool keepMetadata, const ToolContext& context) {
    Img::checkWritable(type);
    return placeFile(source, suffix, extension, context,
                     [&](const Path& temp, const std::string& planned) {
                         writeFrom(source, context, [&] {
                             Img::write(Img::inProfileOf(source, animation), temp, type, quality,
                                        keepMetadata, context.stop, planned);
                         });
                         if (keepMetadata) carryMetadata(source, temp, planned);
                     });
}

void checkFrames(std::size_t count, std::int64_t width, std::int64_t height) {
    const auto n = static_cast<std::int64_t>(std::max<std::size_t>(count, 1));
    checkCanvas(width, height);
    if (height > Img::kPixelBudget / width / n)
        throw ToolError::invalidInput(std::to_string(n) + " frames of " + std::to_string(width) +
                                      " \u00d7 " + std::to_string(height) +
                                      " pixels are more than the 256 megapixels allowed.");
}

Animation redrawFrames(const Animation& animation,
                       const std::function<std::optional<Image>(const Image&)>& redraw,
                       const std::string& failure) {
    Animation out;
    out.delaysMs = animation.delaysMs;
    out.loop = animation.loop;
    for (const Image& frame : animation.frames) {
        std::optional<Image> made = redraw(frame);
        if (!made) throw ToolError::failed(failure);
        out.frames.push_back(std::move(*made));
    }
    return out;
}

}  // namespace quorvant::imagework
