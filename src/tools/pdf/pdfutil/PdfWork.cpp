/*
 * Reads numeric parameters and creates output files and folders for the PDF tools. Both writers
 * make a temporary entry from a pattern for the output folder, let the caller's callback fill it,
 * check for cancellation and only then have OutputNaming place it. If filling, checking or placing
 * throws, the temporary entry is removed and the exception goes on to the caller.
 */
#include "tools/pdf/PdfWork.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/tool/OutputNaming.hpp"

namespace quorvant::pdfwork {

double number(const Params& params, const std::string& id) {
    const double v = params.number(id);
    // This test has to come first, because clamp would pass NaN through unchanged.
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -1e12, 1e12);
}

std::string plannedName(const Path& source, const std::string& suffix, const std::string& extension,
                        const ToolContext& context) {
    return OutputNaming::url(source, suffix, extension,
                             OutputNaming::folderFor(source, context.outputDirectory))
        .filename()
        .string();
}

Path writeNewFile(const Path& source, const std::string& suffix, const std::string& extension,
                  const ToolContext& context, const std::function<void(const Path&)>& write) {
    const Path folder = OutputNaming::folderFor(source, context.outputDirectory);
    std::string temp = temporary::pattern(folder);
    // mkostemp writes the chosen name back into temp. It creates the file for its owner alone, so
    // the mode is widened before the descriptor is closed; the callback gets only the path.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw ToolError::failed(withReason(
            "Couldn\u2019t write " + plannedName(source, suffix, extension, context) + ".", errno));
    ::fchmod(fd, 0644);
    ::close(fd);
    try {
        write(temp);
        context.checkCancelled();
        return OutputNaming::placeNew(temp, source, suffix, extension, folder);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

Path writeNewFolder(const Path& source, const std::string& suffix, const ToolContext& context,
                    const std::function<void(const Path&)>& fill) {
    const Path folder = OutputNaming::folderFor(source, context.outputDirectory);
    std::string temp = temporary::pattern(folder);
    if (!::mkdtemp(temp.data())) {
        std::error_code ec(errno, std::generic_category());
        // A folder path ending in a slash has no filename, so its parent supplies the name:
        // "/a/out/" is shown as "out".
        const Path shown = folder.has_filename() ? folder : folder.parent_path();
        throw ToolError::failed("Couldn\u2019t write into \u201c" + shown.filename().string() +
                                "\u201d: " + ec.message() + ".");
    }
    ::chmod(temp.c_str(), 0755);
    try {
        fill(temp);
        context.checkCancelled();
        return OutputNaming::placeNew(temp, source, suffix, "", folder);
    } catch (...) {
        // A failed removal is reported through ec, so the exception being handled is still the one
        // rethrown.
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
        throw;
    }
}

}  // namespace quorvant::pdfwork
