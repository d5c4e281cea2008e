// The metadata tool's work: every property of each picture as lines with a warning for a
// recorded location, or copies with all metadata removed and the encoded pixels untouched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/img/Metadata.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

std::string block(const Path& file) {
    const MetaDict properties = Metadata::properties(file);
    std::vector<std::string> lines = {file.filename().string(), ""};
    for (int i = 0; i < 30; ++i) lines[1] += "\u2500";
    if (const MetaValue* gps = metaFind(properties, "{GPS}");
        gps && gps->kind == MetaValue::Kind::group) {
        const MetaValue* lat = metaFind(gps->group, "Latitude");
        const MetaValue* lon = metaFind(gps->group, "Longitude");
        if (lat && lon && lat->kind == MetaValue::Kind::number &&
            lon->kind == MetaValue::Kind::number) {
            auto ref = [&](const char* key) {
                const MetaValue* r = metaFind(gps->group, key);
                return r && r->kind == MetaValue::Kind::text ? r->text : std::string();
            };
            const double la = ref("LatitudeRef") == "S" ? -lat->number : lat->number;
            const double lo = ref("LongitudeRef") == "W" ? -lon->number : lon->number;
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.5f, %.5f", la, lo);
            lines.push_back("\u26a0\ufe0e Location: " + std::string(buf));
        }
    }
    for (auto& line : ImageMetadata::flatten(properties, "")) lines.push_back(std::move(line));
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// A private file in the output folder for a copy being made; removed unless `keep` is called.
class TempFile {
  public:
    explicit TempFile(const Path& folder) {
        std::string name = temporary::pattern(folder);
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw ToolError::failed(
                withReason("Couldn\u2019t write to " + folder.string() + ".", errno));
        ::fchmod(fd, 0644);
        ::close(fd);
        path_ = name;
    }
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const Path& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    Path path_;
};

Path strip(const Path& file, const ToolContext& context) {
    const ImageSource source = Img::source(file);
    const Path folder = OutputNaming::folderFor(file, context.outputDirectory);
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    TempFile temp(folder);
    {
        // The bytes read when the file was opened: the file is not opened a second time.
        const std::string& bytes = Img::bytes(source);
        std::ofstream copy(temp.path(), std::ios::binary | std::ios::trunc);
        copy.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        copy.close();
        if (!copy) throw ToolError::failed("Can\u2019t write " + file.filename().string() + ".");
    }
    // The encoded pixels are kept as they are, every frame and page; when the format cannot be
    // rewritten that way, or anything is left, the picture is encoded again from its upright
    // pixels without metadata, its frames and depth kept. A file of several pages that are no
    // animation would keep only its first: it fails rather than lose the others.
    if (!Metadata::stripInPlace(temp.path())) {
        const ImageType type = imagework::redrawType(file);
        // Written again in another format than its name says (one this computer cannot write),
        // the copy is named after what it holds.
        ext = imagework::redrawExtension(file, type);
        const std::string shown = file.stem().string() + "-clean." + ext;
        if (Img::keepsFrames(source, type))
            Img::write(Img::loadAnimation(source), temp.path(), type, 0.95, false, context.stop,
                       shown);
        else if (source.count() > 1)
            throw ToolError::failed("Can\u2019t remove the metadata of \u201c" +
                                    file.filename().string() +
                                    "\u201d without losing pages: only the first of its " +
                                    std::to_string(source.count()) + " could be kept.");
        else
            Img::write(Img::loadFaithful(source), temp.path(), type, 0.95, false, context.stop,
                       shown);
    }
    context.checkCancelled();
    const Path placed = OutputNaming::placeNew(temp.path(), file, "clean", ext, folder);
    temp.keep();
    return placed;
}

ToolResult metadata(const ToolInput& input, const std::string& mode, const Params&,
                    const ToolContext& context) {
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    if (files.empty()) throw ToolError::invalidInput("Add an image.");
    if (mode == "view") {
        std::string text;
        for (std::size_t i = 0; i < files.size(); ++i) {
            context.checkCancelled();
            text += (i ? "\n\n" : "") + block(files[i]);
        }
        return ToolResult::makeText(std::move(text));
    }
    std::vector<Path> written;
    for (std::size_t i = 0; i < files.size(); ++i) {
        context.checkCancelled();
        written.push_back(strip(files[i], context));
        context.report(static_cast<double>(i + 1) / static_cast<double>(files.size()));
    }
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imgmeta", {"view", quorvant::metadata}, {"strip", quorvant::metadata});
