#include "tools/files/FileSplitter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "base/Temporary.hpp"
#include "core/examples/PreviewText.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/unicode/Collation.hpp"
#include "tools/files/FileAccess.hpp"

namespace quorvant {

namespace {

// Removes the files a run wrote unless the run completes.
struct Written {
    std::vector<Path> paths;
    bool keep = false;
    ~Written() {
        if (keep) return;
        for (const Path& p : paths) ::unlink(p.c_str());
    }
};

files::FileDescriptor createExclusive(const Path& path) {
    files::FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) files::fail("write", path, errno);
    return fd;
}

void closeChecked(files::FileDescriptor& fd, const Path& path) {
    if (::close(fd.release()) != 0) files::fail("write", path, errno);
}

// Whether the input holds a byte at `offset`.
bool hasData(int in, std::uint64_t offset, const Path& from) {
    std::uint8_t byte = 0;
    for (;;) {
        const ssize_t n = ::pread(in, &byte, 1, static_cast<off_t>(offset));
        if (n >= 0) return n > 0;
        if (errno != EINTR) files::fail("read", from, errno);
    }
}

// Copies bytes from the input at an offset to the end of the output. The kernel copies them
// itself (copy_file_range) where the file systems allow, so they never pass through this
// process; elsewhere they go through a buffer.
class Copier {
  public:
    // Copies up to `size` bytes and moves `offset` past them; fewer only at the end of the input.
    std::uint64_t copy(int in, std::uint64_t& offset, int out, std::uint64_t size, const Path& from,
                       const Path& to, const ToolContext& context) {
        std::uint64_t copied = 0;
        while (copied < size) {
            context.checkCancelled();
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, kStep));
            std::size_t got = 0;
            if (inKernel_) {
                auto at = static_cast<loff_t>(offset);
                const ssize_t n = ::copy_file_range(in, &at, out, nullptr, want, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n == 0 && !hasData(in, offset, from)) break;
                if (n <= 0) {
                    // Not for these files (or a failure the buffered copy reports by name).
                    inKernel_ = false;
                    continue;
                }
                got = static_cast<std::size_t>(n);
            } else {
                got =
                    throughBuffer(in, offset, out, std::min(want, FileSplitter::kPiece), from, to);
                if (got == 0) break;
            }
            offset += got;
            copied += got;
        }
        return copied;
    }

  private:
    // Steps between checks for cancelling.
    static constexpr std::uint64_t kStep = 64 << 20;

    std::size_t throughBuffer(int in, std::uint64_t offset, int out, std::size_t size,
                              const Path& from, const Path& to) {
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(FileSplitter::kPiece);
        for (;;) {
            const ssize_t n = ::pread(in, buffer_.get(), size, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) continue;
                files::fail("read", from, errno);
            }
            files::writeAll(out, buffer_.get(), static_cast<std::size_t>(n), to);
            return static_cast<std::size_t>(n);
        }
    }

    bool inKernel_ = true;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

// A hidden folder in the output folder that holds the parts while they are written, removed
// with whatever is left in it on every way out. `shownAs`: the first part, named when the folder
// can't be made.
class Staging {
  public:
    Staging(const Path& folder, const Path& shownAs) {
        std::string templ = temporary::pattern(folder);
        if (!::mkdtemp(templ.data())) files::fail("write", shownAs, errno);
        ::chmod(templ.c_str(), 0755);
        path_ = templ;
    }
    ~Staging() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const Path& path() const { return path_; }

  private:
    Path path_;
};

ToolResult split(const std::vector<Path>& inputs, const Params& params, const Path& folder,
                 const ToolContext& context) {
    double mb = params.number("mb");
    if (!(mb >= 1)) mb = 1;
    const double bytes = std::floor(mb * 1048576.0);
    if (!(bytes < 9.2e18)) {
        throw ToolError::invalidInput("The part size is too large. Enter at most 100,000 MB.");
    }
    const auto partSize = static_cast<std::uint64_t>(bytes);
    const Path& source = inputs.front();
    files::FileDescriptor in = files::openRegularForReading(source);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const files::ItemStatus st = files::itemStatus(source, true);
    const double total = st.exists && st.size > 0 ? static_cast<double>(st.size) : 1.0;
    const std::string name = files::displayName(source);
    // An empty file has no parts, and leaves nothing behind, hidden or not.
    if (!hasData(in.get(), 0, source)) return ToolResult::makeFiles({});
    // The parts are written in a hidden folder and given their names together once all are
    // complete: a run that is stopped or killed part-way never leaves a short set of parts that
    // would join into a damaged file.
    Staging staging(folder, folder / FileSplitter::partName(name, 1));
    Copier copier;
    std::uint64_t offset = 0;
    std::vector<std::string> names;
    for (std::uint64_t k = 1;; ++k) {
        context.checkCancelled();
        // A part is made only for bytes that are there: no empty last part.
        if (!hasData(in.get(), offset, source)) break;
        const std::string partName = FileSplitter::partName(name, k);
        const Path part = staging.path() / partName;
        files::FileDescriptor out = createExclusive(part);
        const std::uint64_t got =
            copier.copy(in.get(), offset, out.get(), partSize, source, folder / partName, context);
        closeChecked(out, folder / partName);
        if (got == 0) break;  // the file shrank meanwhile
        names.push_back(partName);
        context.report(
            std::min(static_cast<double>(k) * static_cast<double>(partSize) / total, 1.0));
    }
    context.checkCancelled();
    // The parts take their names together, under the first name whose every part is free ("name",
    // then "stem 2.ext", …), as any other output moves on to the next free name.
    const Path stem = Path(name).stem();
    const std::string extension = Path(name).extension().string();
    std::vector<Path> staged;
    for (const std::string& partName : names) staged.push_back(staging.path() / partName);
    const std::vector<Path> published =
        OutputNaming::publishSet(staged, [&](unsigned long counter) {
            const std::string base =
                counter < 2 ? name : stem.string() + " " + std::to_string(counter) + extension;
            std::vector<Path> set;
            for (std::size_t k = 1; k <= names.size(); ++k)
                set.push_back(folder / FileSplitter::partName(base, k));
            return set;
        });
    return ToolResult::makeFiles(published);
}

ToolResult joinParts(const std::vector<Path>& inputs, const Path& folder,
                     const ToolContext& context) {
    std::vector<Path> ordered = inputs;
    {
        unicode::StandardCollator collator;
        std::stable_sort(ordered.begin(), ordered.end(), [&](const Path& a, const Path& b) {
            return collator.compare(files::displayName(a), files::displayName(b)) < 0;
        });
    }
    const Path preferred = folder / FileSplitter::joinedName(files::displayName(inputs.front()));

    // The bytes go to a hidden file first and take their name only when complete.
    const Path temp = files::hiddenTemporary(folder);
    Written written;
    files::FileDescriptor out(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) files::fail("write", preferred, errno);
    written.paths.push_back(temp);
    Copier copier;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        files::FileDescriptor in = files::openRegularForReading(ordered[i]);
        std::uint64_t offset = 0;
        copier.copy(in.get(), offset, out.get(), std::numeric_limits<std::uint64_t>::max(),
                    ordered[i], preferred, context);
        context.report(static_cast<double>(i + 1) / static_cast<double>(ordered.size()));
    }
    closeChecked(out, preferred);

    const Path destination = files::publish(temp, preferred, [&](const auto& taken) {
        return OutputNaming::url(preferred, "joined", std::nullopt, folder, taken);
    });
    written.keep = true;
    return ToolResult::makeFiles({destination});
}

std::string splitPreview(std::string_view mode, const Params& p) {
    if (mode == "join") return "video.mp4.001 + .002 → video-joined.mp4";
    double size = p.number("mb");
    double m = size >= 1 ? size : 1;
    return "video.mp4 (90 MB) → " + guidenum::intText(std::ceil(90 / m)) + " parts of " +
           std::to_string(p.integer("mb")) + " MB";
}

std::vector<ParamTuning> splitTuning() {
    using namespace tune;
    return {
        {{"mb"},
         [](ParamTune& r) {
             r.slider(1, 500).presets(
                 {{"Email", 20}, {"Attachment", 25}, {"Upload", 100}, {"FAT32", 4095}});
         }},
    };
}

}  // namespace

FileSplitter::FileSplitter()
    : Tool({.id = FileSplitter::kId,
            .title = "Split and join files",
            .symbol = "scissors",
            .category = ToolCategory::files,
            .summary = "Cut a big file into parts for upload limits, then join them back.",
            .keywords = {"split file", "chunk", "join parts", "attachment limit", "email limit"},
            .modes = {{"split", "Split"}, {"join", "Join parts"}},
            .parameters = {ToolParameter::number("mb", "Part size (MB)", 25, 1, 100'000, 1,
                                                 ModeSet{{"split"}})},
            .inputKind = InputKind::files({FileType::item()}, true),
            .preview = splitPreview,
            .tuning = splitTuning()}) {}

std::string FileSplitter::partName(const std::string& name, std::uint64_t k) {
    std::string digits = std::to_string(k);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return name + ".part" + digits;
}

std::string FileSplitter::joinedName(const std::string& name) {
    const std::size_t at = name.rfind(".part");
    if (at == std::string::npos || at + 5 == name.size()) return name;
    for (std::size_t i = at + 5; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return name.substr(0, at);
}

ToolResult FileSplitter::perform(const ToolInput& input, const std::string& mode,
                                 const Params& params, const ToolContext& context) const {
    const auto& inputs = input.files();
    if (inputs.empty()) throw ToolError::invalidInput("Add a file.");
    std::string first = inputs.front().native();
    while (first.size() > 1 && first.back() == '/') first.pop_back();
    Path folder = context.outputDirectory ? *context.outputDirectory : Path(first).parent_path();
    if (folder.empty()) folder = ".";
    if (mode == "join") return joinParts(inputs, folder, context);
    return split(inputs, params, folder, context);
}

}  // namespace quorvant
