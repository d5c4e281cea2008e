/*
 * Tells what files contain from their first bytes and reports it beside what their names claim.
 * For each file `perform` reads a short head and hands it to `detect`, which tries a table of
 * signatures in order, looks further into zips for OpenDocument files, and falls back to guessing
 * kinds of text. `perform` then compares the extension found with the one in the name, and adds
 * the type identifier, the size and the leading bytes in hex. Folders are listed without being
 * opened.
 */
#include "tools/files/FileTypeDetector.hpp"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/filetypes/FileType.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/files/FileAccess.hpp"

namespace quorvant {

namespace {

// The longest signature takes 12 bytes; the rest of the head serves the guesses about text, which
// therefore see no more than the first 64 bytes of a file.
constexpr std::size_t kRead = 64;
// A zip's first entry with its stored contents, enough for an OpenDocument file's "mimetype".
constexpr std::size_t kZipRead = 256;

// `magic` is compared from the first byte of the file. Its elements are ints so that -1 stays
// apart from all byte values. An empty `extension` means the type has no usual one, and `perform`
// then gives no warning about the name.
struct Signature {
    std::vector<int> magic;  // -1 matches any byte
    std::string description;
    std::string extension;
};

// The first match wins, so a narrower signature must stand before a wider one. The entries with
// "ftyp" at offset 4 and a brand after it come before the bare "ftyp" of MP4; placed after it,
// they would never be reached. The RIFF kinds differ only at offset 8, past four wildcard bytes
// that hold the size.
const std::vector<Signature>& signatures() {
    constexpr int A = -1;
    static const std::vector<Signature> table = {
        {{0x89, 0x50, 0x4E, 0x47}, "PNG image", "png"},
        {{0xFF, 0xD8, 0xFF}, "JPEG image", "jpg"},
        {{0x47, 0x49, 0x46, 0x38}, "GIF image", "gif"},
        {{0x25, 0x50, 0x44, 0x46}, "PDF document", "pdf"},
        {{0x50, 0x4B, 0x03, 0x04}, "ZIP archive (or DOCX/XLSX/PPTX/EPUB/JAR)", "zip"},
        {{0x52, 0x61, 0x72, 0x21}, "RAR archive", "rar"},
        {{0x37, 0x7A, 0xBC, 0xAF}, "7-Zip archive", "7z"},
        {{0x1F, 0x8B}, "Gzip", "gz"},
        {{0x42, 0x5A, 0x68}, "Bzip2", "bz2"},
        {{0xFD, 0x37, 0x7A, 0x58, 0x5A}, "XZ", "xz"},
        {{0x28, 0xB5, 0x2F, 0xFD}, "Zstandard", "zst"},
        {{0x49, 0x49, 0x2A, 0x00}, "TIFF image", "tiff"},
        {{0x4D, 0x4D, 0x00, 0x2A}, "TIFF image", "tiff"},
        {{0x42, 0x4D}, "BMP image", "bmp"},
        {{0x00, 0x00, 0x01, 0x00}, "ICO icon", "ico"},
        {{0x69, 0x63, 0x6E, 0x73}, "Apple icon", "icns"},
        {{0x52, 0x49, 0x46, 0x46, A, A, A, A, 0x57, 0x45, 0x42, 0x50}, "WebP image", "webp"},
        {{0x52, 0x49, 0x46, 0x46, A, A, A, A, 0x57, 0x41, 0x56, 0x45}, "WAV audio", "wav"},
        {{0x52, 0x49, 0x46, 0x46, A, A, A, A, 0x41, 0x56, 0x49, 0x20}, "AVI video", "avi"},
        {{A, A, A, A, 0x66, 0x74, 0x79, 0x70, 0x68, 0x65, 0x69, 0x63}, "HEIC image", "heic"},
        {{A, A, A, A, 0x66, 0x74, 0x79, 0x70, 0x61, 0x76, 0x69, 0x66}, "AVIF image", "avif"},
        {{A, A, A, A, 0x66, 0x74, 0x79, 0x70, 0x71, 0x74}, "QuickTime movie", "mov"},
        {{A, A, A, A, 0x66, 0x74, 0x79, 0x70, 0x4D, 0x34, 0x41}, "M4A audio", "m4a"},
        {{A, A, A, A, 0x66, 0x74, 0x79, 0x70}, "MP4 / ISO media", "mp4"},
        {{0x49, 0x44, 0x33}, "MP3 audio (ID3)", "mp3"},
        {{0xFF, 0xFB}, "MP3 audio", "mp3"},
        {{0x66, 0x4C, 0x61, 0x43}, "FLAC audio", "flac"},
        {{0x4F, 0x67, 0x67, 0x53}, "Ogg", "ogg"},
        {{0x1A, 0x45, 0xDF, 0xA3}, "Matroska / WebM", "mkv"},
        {{0x46, 0x4F, 0x52, 0x4D}, "AIFF audio", "aiff"},
        {{0x7F, 0x45, 0x4C, 0x46}, "ELF executable", ""},
        {{0xCF, 0xFA, 0xED, 0xFE}, "Mach-O 64-bit executable", ""},
        {{0xCA, 0xFE, 0xBA, 0xBE}, "Mach-O universal binary (or Java class)", ""},
        {{0x4D, 0x5A}, "Windows executable", "exe"},
        {{0x53, 0x51, 0x4C, 0x69, 0x74, 0x65}, "SQLite database", "sqlite"},
        {{0x62, 0x70, 0x6C, 0x69, 0x73, 0x74}, "Binary property list", "plist"},
        {{0x77, 0x4F, 0x46, 0x46}, "WOFF font", "woff"},
        {{0x77, 0x4F, 0x46, 0x32}, "WOFF2 font", "woff2"},
        {{0x4F, 0x54, 0x54, 0x4F}, "OpenType font", "otf"},
        {{0x00, 0x01, 0x00, 0x00}, "TrueType font", "ttf"},
        {{0x78, 0x61, 0x72, 0x21}, "XAR archive (.pkg)", "pkg"},
        {{0x6B, 0x6F, 0x6C, 0x79}, "Disk image trailer", "dmg"},
        {{0xD0, 0xCF, 0x11, 0xE0}, "Legacy Office document (DOC/XLS/PPT)", "doc"},
        {{0x7B, 0x5C, 0x72, 0x74, 0x66}, "RTF document", "rtf"},
        {{0x3C, 0x3F, 0x78, 0x6D, 0x6C}, "XML document", "xml"},
        {{0x3C, 0x73, 0x76, 0x67}, "SVG image", "svg"},
        {{0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x42, 0x45, 0x47, 0x49, 0x4E},
         "PEM key or certificate",
         "pem"},
    };
    return table;
}

// Whether the extension `named` is usual for contents detected as `detected`: "jpeg" for "jpg", or
// "docx" for "zip", since such documents are zips. It works one way only, from the detected type
// to the name, and equal extensions are not listed because the caller compares those itself.
bool aliased(const std::string& detected, const std::string& named) {
    static const std::map<std::string, std::set<std::string>> aliases = {
        {"jpg", {"jpeg"}},
        {"zip", {"docx", "xlsx", "pptx", "epub", "jar", "pages", "key", "numbers", "ipa", "apk"}},
        {"mp4", {"m4v", "m4a", "mov", "3gp"}},
        {"tiff", {"tif", "dng", "cr2", "nef", "arw"}},
    };
    auto it = aliases.find(detected);
    return it != aliases.end() && it->second.count(named) > 0;
}

// `substr` stops at the end of `s`, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Low byte first: 0x34 0x12 gives 0x1234. There is no bounds check, so the caller must make sure
// that `at + 1` lies inside `b`.
unsigned little16(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

// An OpenDocument file is a zip whose first entry, stored uncompressed, is "mimetype" holding
// application/vnd.oasis.opendocument.<kind> (the test file(1) makes too).
std::optional<std::pair<std::string, std::string>> openDocument(std::span<const std::uint8_t> b) {
    // The fixed part of a zip entry's header takes 30 bytes, and this check covers all the
    // `little16` reads below.
    if (b.size() < 30) return std::nullopt;
    const std::size_t nameLength = little16(b, 26);
    const std::size_t extraLength = little16(b, 28);
    const std::size_t size = little16(b, 18) | std::size_t{little16(b, 20)} << 16;
    // The contents follow the name and the extra field. With the 8 letters of "mimetype" and no
    // extra field they start at 38, and the 39 characters of the text document's type end at 77.
    // That is past `kRead`, hence the longer read for zips.
    const std::size_t start = 30 + nameLength + extraLength;
    // Method 0 means stored, so the bytes can be compared as they are. The lengths come from the
    // file itself: without the last test, `substr` could throw on a start beyond the data or
    // return a type cut short.
    if (little16(b, 8) != 0 || nameLength != 8 || start + size > b.size()) return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
    if (bytes.substr(30, 8) != "mimetype") return std::nullopt;
    const std::string_view type = bytes.substr(start, size);
    const std::string_view prefix = "application/vnd.oasis.opendocument.";
    if (!startsWith(type, prefix)) return std::nullopt;
    static const std::map<std::string_view, std::pair<std::string, std::string>> kinds = {
        {"text", {"OpenDocument text", "odt"}},
        {"text-template", {"OpenDocument text template", "ott"}},
        {"text-master", {"OpenDocument master document", "odm"}},
        {"spreadsheet", {"OpenDocument spreadsheet", "ods"}},
        {"spreadsheet-template", {"OpenDocument spreadsheet template", "ots"}},
        {"presentation", {"OpenDocument presentation", "odp"}},
        {"presentation-template", {"OpenDocument presentation template", "otp"}},
        {"graphics", {"OpenDocument drawing", "odg"}},
        {"graphics-template", {"OpenDocument drawing template", "otg"}},
        {"formula", {"OpenDocument formula", "odf"}},
        {"chart", {"OpenDocument chart", "odc"}},
        {"database", {"OpenDocument database", "odb"}},
        {"base", {"OpenDocument database", "odb"}},
        {"image", {"OpenDocument image", "odi"}},
    };
    // The whole remainder must be a key, so "text-template" is not taken for "text". An unknown
    // kind returns nothing, and `detect` then reports an ordinary ZIP.
    const auto it = kinds.find(type.substr(prefix.size()));
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

std::string filetypePreview(std::string_view, const Params&) {
    return "download (no extension) → “PDF document, 2.1 MB”";
}

}  // namespace

FileTypeDetector::FileTypeDetector()
    : Tool({.id = FileTypeDetector::kId,
            .title = "File type detector",
            .symbol = "doc.questionmark",
            .category = ToolCategory::files,
            .summary = "What a file really is, from its magic bytes \u2014 not its extension.",
            .keywords = {"magic bytes", "file signature", "mime", "what file is this",
                         "extension wrong", "uti"},
            .modes = {{"detect", "Detect"}},
            .inputKind = InputKind::files({FileType::item()}, true),
            .preview = filetypePreview}) {}

// Returns the description and the extension, which may be empty. Nothing is returned for empty
// input or for bytes that match no signature and are not valid UTF-8. Signatures go first, so RTF,
// XML, SVG and PEM files are named by the table although they are text.
std::optional<std::pair<std::string, std::string>> FileTypeDetector::detect(
    std::span<const std::uint8_t> bytes) {
    for (const Signature& s : signatures()) {
        // Keeps the indexing below in range: three bytes can't be tested against the four of PNG.
        if (s.magic.size() > bytes.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < s.magic.size() && match; ++i)
            match = s.magic[i] < 0 || s.magic[i] == bytes[i];
        if (!match) continue;
        if (s.extension == "zip")
            if (auto document = openDocument(bytes)) return document;
        return std::pair{s.description, s.extension};
    }
    // Without this an empty file would go on to the tests for text.
    if (bytes.empty()) return std::nullopt;
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!utf8::isValid(raw)) return std::nullopt;
    // Blank space at the start is dropped so that it can't hide the opening characters tested
    // below.
    const std::string_view text = unicode::trim(raw);
    // Only the first character decides; nothing is parsed.
    if (startsWith(text, "{") || startsWith(text, "[")) return std::pair{"JSON text", "json"};
    // HTML tags may be written in either case, so "<!DOCTYPE HTML" must match too. The other tests
    // use the text as it stands.
    const std::string lower = unicode::toLower(text);
    if (startsWith(lower, "<!doctype html") || startsWith(lower, "<html"))
        return std::pair{"HTML document", "html"};
    if (startsWith(text, "#!")) {
        // Without a line end the whole text is shown. In "#!/bin/sh" followed by a newline, the
        // newline is at index 9 and the result is "Script (#!/bin/sh)".
        std::size_t end = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
                end = i;
                break;
            }
        }
        return std::pair{"Script (" + std::string(text.substr(0, end)) + ")", std::string()};
    }
    return std::pair{"Plain text (UTF-8)", "txt"};
}

// Builds one section per input, in input order. Nothing is caught here, so an error on one file
// ends the run without a partial result.
ToolResult FileTypeDetector::perform(const ToolInput& input, const std::string&, const Params&,
                                     const ToolContext& context) const {
    std::vector<std::string> sections;
    for (const Path& file : input.files()) {
        context.checkCancelled();
        const std::string name = files::displayName(file);
        if (isDirectory(file)) {
            sections.push_back(name + "\nFolder");
            continue;
        }
        // Not initialised: only the first `got` bytes count. The second read needs a full first
        // one, both because it appends at `kRead` and because the four bytes tested must have been
        // read.
        std::uint8_t head[kZipRead];
        std::size_t got = 0;
        {
            files::FileDescriptor fd = files::openRegularForReading(file);
            got = files::readUpTo(fd.get(), head, kRead, file);
            // A zip is read a little further, to tell an OpenDocument file by its first entry.
            if (got == kRead && head[0] == 0x50 && head[1] == 0x4B && head[2] == 3 && head[3] == 4)
                got += files::readUpTo(fd.get(), head + kRead, kZipRead - kRead, file);
        }
        const auto bytes = std::span<const std::uint8_t>(head, got);
        const auto found = detect(bytes);
        std::vector<std::string> lines{name};
        lines.push_back("Detected   " + (found ? found->first : std::string("Unknown binary")));
        // Only the last extension counts, without its dot and in lower case: "Photo.JPG" gives
        // "jpg" and "a.tar.gz" gives "gz". A name like ".profile" has none.
        std::string ext = Path(name).extension().string();
        if (!ext.empty()) ext.erase(0, 1);
        ext = unicode::toLower(ext);
        // Warns only when both sides have an extension and they disagree. Zip contents named
        // "report.pdf" get the warning, while "report.docx" passes through `aliased`.
        if (found && !found->second.empty() && !ext.empty() && ext != found->second &&
            !aliased(found->second, ext)) {
            lines.push_back("Warning    Extension says ." + ext + " but contents look like ." +
                            found->second);
        }
        // If the file has vanished since it was read, the identifier and size lines are left out
        // and the rest still stands.
        const files::ItemStatus st = files::itemStatus(file, true);
        if (st.exists) {
            const FileType type = FileType::forPath(file);
            lines.push_back("UTI        " + type.identifier());
            // An identifier with a slash is already a MIME type and is shown under both labels.
            if (type.identifier().find('/') != std::string::npos)
                lines.push_back("MIME       " + type.identifier());
            lines.push_back("Size       " + locale::formatByteCount(st.size) + " (" +
                            std::to_string(st.size) + " bytes)");
        }
        std::string magic = "Magic      ";
        // At most 16 bytes are shown, fewer for a shorter file. A PNG's line starts "89 50 4E 47".
        for (std::size_t i = 0; i < std::min<std::size_t>(got, 16); ++i) {
            char hex[4];
            // Two digits and the closing zero byte take 3 of the 4 places.
            std::snprintf(hex, sizeof hex, "%02X", head[i]);
            if (i > 0) magic += " ";
            magic += hex;
        }
        // An empty file's line is the padded label alone.
        lines.push_back(magic);
        sections.push_back(join(lines, "\n"));
    }
    return ToolResult::makeText(join(sections, "\n\n"));
}

}  // namespace quorvant
