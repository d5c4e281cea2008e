/*
 * Decides whether one kind of file counts as another, such as a given MIME type as an image. A
 * FileType holds a list of identifiers, each either an abstract name from the small hierarchy
 * below or a concrete MIME type. The factories and the lookups by extension or path build that
 * list, and conformsTo compares two lists pair by pair through conforms. That function climbs from
 * an identifier to its parents, taking them from abstractParents for abstract names and from the
 * shared MimeDatabase for MIME types.
 */
#include "platform/filetypes/FileType.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/filetypes/MimeDatabase.hpp"

namespace quorvant {

namespace {

using filetypes::MimeDatabase;

// None of these names may contain a slash, since that is how isAbstract tells them from MIME
// types. Their text is static, so the views abstractParents returns stay valid.
constexpr std::string_view kItem = "item";
constexpr std::string_view kData = "data";
constexpr std::string_view kContent = "content";
constexpr std::string_view kFolder = "folder";
constexpr std::string_view kDirectory = "directory";
constexpr std::string_view kImage = "image";
constexpr std::string_view kMovie = "movie";
constexpr std::string_view kAudio = "audio";
constexpr std::string_view kAudiovisual = "audiovisual-content";
constexpr std::string_view kText = "text";
constexpr std::string_view kFont = "font";
constexpr std::string_view kArchive = "archive";
// Programs a person installed: desktop entries and AppImages.
constexpr std::string_view kApplication = "application";

bool isAbstract(std::string_view id) {
    return id.find('/') == std::string_view::npos;
}

// The abstract types' own hierarchy: each one's direct parents.
std::vector<std::string_view> abstractParents(std::string_view id) {
    // Folders and directories climb straight to item and bypass data, so neither conforms to data
    // or content. A movie climbs through audiovisual-content, content and data to item.
    if (id == kFolder) return {kDirectory};
    if (id == kDirectory || id == kData) return {kItem};
    if (id == kContent || id == kArchive || id == kApplication) return {kData};
    if (id == kAudiovisual) return {kContent};
    if (id == kMovie || id == kAudio) return {kAudiovisual};
    if (id == kImage || id == kText || id == kFont) return {kContent};
    // The root, item, and any name not listed above have no parents, which ends the climb.
    return {};
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Matches whole names only. A type not listed here can still count as an archive through conforms,
// when one of its parents in the database is listed. The array's size has to be kept in step with
// the list.
bool isArchiveMime(std::string_view m) {
    static constexpr std::array<std::string_view, 14> archives = {
        "application/zip",
        "application/x-tar",
        "application/gzip",
        "application/x-bzip2",
        "application/x-xz",
        "application/x-7z-compressed",
        "application/vnd.rar",
        "application/x-compressed-tar",
        "application/x-bzip2-compressed-tar",
        "application/x-xz-compressed-tar",
        "application/zstd",
        "application/x-zstd-compressed-tar",
        "application/x-lzma",
        "application/x-cpio"};
    return std::find(archives.begin(), archives.end(), m) != archives.end();
}

// Does the concrete MIME type itself (not its ancestors) fall under the abstract type?
bool mimeFallsUnder(std::string_view m, std::string_view abstract) {
    // Any MIME type passes for data and content, whatever its name.
    if (abstract == kData || abstract == kContent) return true;
    if (abstract == kImage) return startsWith(m, "image/");
    if (abstract == kMovie) return startsWith(m, "video/");
    if (abstract == kAudio) return startsWith(m, "audio/");
    if (abstract == kAudiovisual) return startsWith(m, "video/") || startsWith(m, "audio/");
    if (abstract == kText) return startsWith(m, "text/");
    if (abstract == kFont) return startsWith(m, "font/") || startsWith(m, "application/x-font-");
    if (abstract == kArchive) return isArchiveMime(m);
    if (abstract == kApplication)
        return m == "application/x-desktop" || m == "application/vnd.appimage" ||
               m == "application/x-iso9660-appimage";
    // Folder and directory end up here, so no MIME type falls under them by its name; item never
    // arrives, as conforms answers it first.
    return false;
}

// Depth-first climb from id towards target, and one-way: text/plain conforms to text, but text
// does not conform to text/plain, because abstract names have only abstract parents.
bool conforms(std::string_view id, std::string_view target, int depth) {
    if (id == target || target == kItem) return true;
    // Bounds the recursion, so a loop among the database's parents cannot run for ever. Equality
    // is tested before this, so an identifier 17 steps up can still match but is not climbed
    // further.
    if (depth > 16) return false;
    if (isAbstract(id)) {
        for (auto parent : abstractParents(id)) {
            if (conforms(parent, target, depth + 1)) return true;
        }
        return false;
    }
    // Tested again for each ancestor, so a type named application/... still conforms to text when
    // one of its parents is text/plain.
    if (isAbstract(target) && mimeFallsUnder(id, target)) return true;
    for (const auto& parent : MimeDatabase::shared().parents(id)) {
        if (conforms(parent, target, depth + 1)) return true;
    }
    return false;
}

}  // namespace

FileType FileType::item() {
    return FileType({std::string(kItem)});
}
FileType FileType::data() {
    return FileType({std::string(kData)});
}
FileType FileType::folder() {
    return FileType({std::string(kFolder)});
}
FileType FileType::directory() {
    return FileType({std::string(kDirectory)});
}
FileType FileType::image() {
    return FileType({std::string(kImage)});
}
FileType FileType::movie() {
    return FileType({std::string(kMovie)});
}
FileType FileType::audio() {
    return FileType({std::string(kAudio)});
}
FileType FileType::audiovisualContent() {
    return FileType({std::string(kAudiovisual)});
}
FileType FileType::text() {
    return FileType({std::string(kText)});
}
// A concrete type, unlike text() above: plain text conforms to text, while text/html does not
// conform to plain text unless the database makes it a descendant.
FileType FileType::plainText() {
    return FileType({"text/plain"});
}
FileType FileType::font() {
    return FileType({std::string(kFont)});
}
FileType FileType::application() {
    return FileType({std::string(kApplication)});
}
FileType FileType::archive() {
    return FileType({std::string(kArchive)});
}
FileType FileType::pdf() {
    return FileType({"application/pdf"});
}
FileType FileType::json() {
    return FileType({"application/json"});
}
FileType FileType::xml() {
    return FileType({"application/xml"});
}
FileType FileType::html() {
    return FileType({"text/html"});
}

// The name is made canonical first because conforms compares identifiers as exact strings.
FileType FileType::mime(std::string_view mimeType) {
    return FileType({MimeDatabase::canonicalName(mimeType)});
}

// Takes the extension without its dot. One extension may belong to several types, and all of them
// are kept, so conformsTo succeeds if any one fits. An empty or unknown extension gives no value
// rather than a FileType with an empty list.
std::optional<FileType> FileType::fromExtension(std::string_view extension) {
    if (extension.empty()) return std::nullopt;
    auto types = MimeDatabase::shared().typesForExtension(extension);
    if (types.empty()) return std::nullopt;
    return FileType(std::move(types));
}

// Judges by the name alone and never opens the file. Only the last extension counts: "a.tar.gz" is
// looked up as "gz". A name such as ".profile" has no extension to the standard library, and
// "name." leaves an empty one once the dot is removed; both become data.
FileType FileType::forPath(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    auto type = fromExtension(ext);
    return type ? *type : data();
}

// One matching pair is enough, and the direction matters: this type must be the same as or
// narrower than the other. If either list is empty the answer is false, even against item.
bool FileType::conformsTo(const FileType& other) const {
    for (const auto& mine : ids_) {
        for (const auto& theirs : other.ids_) {
            if (conforms(mine, theirs, 0)) return true;
        }
    }
    return false;
}

std::string FileType::preferredExtension() const {
    // An abstract name covers many formats, so it has no extension and the result is empty.
    if (isAbstract(identifier())) return {};
    return MimeDatabase::shared().preferredExtension(identifier());
}

}  // namespace quorvant
