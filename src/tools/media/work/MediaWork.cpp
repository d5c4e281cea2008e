/*
 * Gives the media tools a temporary place to write and a single step that turns the result into a
 * named output. A tool picks the folder with outputFolder, creates a Scratch there, writes to its
 * path and finally calls place. Until place succeeds the Scratch owns what it made and deletes it
 * on destruction, so errors and stops need no cleanup code. The remaining helpers build names and
 * parse numbers.
 */
#include "tools/media/MediaWork.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/Temporary.hpp"
#include "core/tool/OutputNaming.hpp"

namespace quorvant::mediawork {

// A chosen output folder wins over the input's own. A bare name such as "a.mp3" has no parent, so
// the current folder stands in.
Path outputFolder(const Path& input, const ToolContext& context) {
    if (context.outputDirectory) return *context.outputDirectory;
    Path parent = input.parent_path();
    return parent.empty() ? Path(".") : parent;
}

Scratch::Scratch(const Path& folder, Kind kind) : kind_(kind) {
    std::string name = temporary::pattern(folder);
    if (kind == Kind::file) {
        // mkostemp writes the unique name into the string itself and creates the file for its
        // owner alone, so the mode is widened afterwards to that of an ordinary output. O_CLOEXEC
        // keeps the descriptor out of programs started meanwhile.
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            throw ToolError::failed("Couldn\u2019t write into \u201c" + folder.filename().string() +
                                    "\u201d: " + std::strerror(errno) + ".");
        }
        ::fchmod(fd, 0644);
        ::close(fd);
    } else {
        if (!::mkdtemp(name.data())) {
            throw ToolError::failed("Couldn\u2019t write into \u201c" + folder.filename().string() +
                                    "\u201d: " + std::strerror(errno) + ".");
        }
        ::chmod(name.c_str(), 0755);
    }
    // Reached only once the file or folder exists. If the constructor throws, the destructor
    // doesn't run, and there is nothing to remove.
    path_ = name;
}

Scratch::~Scratch() {
    if (placed_) return;
    std::error_code ec;
    // Handles a file and a folder alike. Errors are dropped because a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
}

Path Scratch::place(const Path& source, const std::string& suffix,
                    std::optional<std::string> extension, const ToolContext& context) {
    Path placed = OutputNaming::placeNew(path_, source, suffix, std::move(extension),
                                         context.outputDirectory);
    // Set only after placeNew returns: if it throws, the scratch still counts as unplaced and is
    // deleted.
    placed_ = true;
    return placed;
}

std::string shownName(const Path& source, const std::string& suffix,
                      std::optional<std::string> extension, const ToolContext& context) {
    return OutputNaming::url(source, suffix, std::move(extension), context.outputDirectory)
        .filename()
        .string();
}

std::string safeSuffix(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Compared as unsigned because char may be signed, and UTF-8 bytes would then be negative
        // and look like control characters. "a/b" becomes "a-b".
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || u < 0x20 || u == 0x7F) ? '-' : c;
    }
    return out;
}

// Accepts the text only if all of it is a number. from_chars takes no leading plus, so one is
// removed by hand: "+5" gives 5, while "+-5", "5x", " 5" and an empty text give nothing. It does
// accept "inf" and "nan", so a caller that needs a finite value must check for it.
std::optional<double> strictNumber(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace quorvant::mediawork
