/*
 * Holds the format table and answers lookups in it by suffix, by MIME type or by loader name. Each
 * lookup walks the rows of `all` in order and gives the first match, so row order settles ties as
 * well as the order of offering. The single-row lookups hand out pointers or references into that
 * one static table, which callers neither free nor outlive before program exit. Finding no row is
 * a null pointer, or false from `paged`; `forOutput` alone turns it into an error.
 */
#include "platform/img/ImageFormats.hpp"

#include <algorithm>

#include "base/ToolError.hpp"

namespace quorvant::imgformats {

namespace {

// Works byte by byte on a copy. The lambda takes `unsigned char` because `std::tolower` is
// undefined for negative values, which bytes above 127 become where `char` is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// What each keeps is what a copy through the layer's writer and its metadata carrying holds, as
// the outside programs read it (the image tests check every row).
const std::vector<ImageFormat>& all() {
    using W = ImageWriter;
    // Built on the first call and constant from then on, which keeps pointers to its rows valid.
    // Fields a row leaves out keep the defaults of `ImageFormat`, so a row without `.writer` is
    // read only. The first suffix is the one `Img::type` gives for output: "jpg" finds the JPEG
    // row and yields "jpeg". Rows that share a loader must differ in `magic`, or the earlier hides
    // the later, as HEIC does AVIF under "heifload". The ICO magic is given its length, since a
    // plain literal would end at its first zero byte.
    static const std::vector<ImageFormat> table = {
        {.identifier = "image/png",
         .title = "PNG",
         .suffixes = {"png"},
         .choice = "png",
         .hint = "Lossless. Best for screenshots, logos and anything with text.",
         .reader = "pngload",
         .writer = W::png,
         .saver = "pngsave",
         .pdfPages = true,
         .frames = true,
         .deep = true,
         .profile = true,
         .metadata = true},
        {.identifier = "image/jpeg",
         .title = "JPEG",
         .suffixes = {"jpeg", "jpg", "jpe", "jfif"},
         .choice = "jpg",
         .hint = "Lossy and universal. Best for photos.",
         .reader = "jpegload",
         .writer = W::jpeg,
         .saver = "jpegsave",
         .quality = true,
         .opaque = true,
         .compact = true,
         .pdfPages = true,
         .profile = true,
         .metadata = true},
        {.identifier = "image/heic",
         .title = "HEIC",
         .suffixes = {"heic", "heif", "hif"},
         .choice = "heic",
         .hint = "About half the size of JPEG at the same quality. Apple devices open it "
                 "everywhere.",
         .reader = "heifload",
         .pages = true,
         .document = true,
         .writer = W::heif,
         .saver = "heifsave",
         .quality = true,
         .compact = true,
         .pdfPages = true,
         .profile = true,
         .metadata = true},
        {.identifier = "image/webp",
         .title = "WebP",
         .suffixes = {"webp"},
         .choice = "webp",
         .hint = "Small files for websites. Supports transparency.",
         .reader = "webpload",
         .pages = true,
         .writer = W::webp,
         .saver = "webpsave",
         .quality = true,
         .compact = true,
         .frames = true,
         .profile = true,
         .metadata = true},
        {.identifier = "image/tiff",
         .title = "TIFF",
         .suffixes = {"tiff", "tif"},
         .choice = "tiff",
         .hint = "Lossless and large. For print and archiving.",
         .reader = "tiffload",
         .pages = true,
         .document = true,
         .writer = W::tiff,
         .saver = "tiffsave",
         .pdfPages = true,
         .deep = true,
         .profile = true,
         .metadata = true},
        {.identifier = "image/gif",
         .title = "GIF",
         .suffixes = {"gif"},
         .choice = "gif",
         .hint = "256 colors max. Use only for simple graphics.",
         .reader = "gifload",
         .pages = true,
         .writer = W::gif,
         .saver = "gifsave",
         .frames = true},
        // libvips reads no BMP or ICO of its own: ImageMagick's loader stands in for these two
        // alone, told by their first bytes, and every other format it knows stays closed.
        {.identifier = "image/bmp",
         .title = "BMP",
         .suffixes = {"bmp", "dib"},
         .choice = "bmp",
         .hint = "Uncompressed. Only for old software that needs it.",
         .reader = "magickload",
         .magic = "BM",
         .pages = true,
         .writer = W::bmp,
         .saver = "magicksave",
         .opaque = true,
         .profile = true},
        {.identifier = "image/jp2",
         .title = "JPEG 2000",
         .suffixes = {"jp2", "j2k", "jpf", "jpx"},
         .choice = "jp2",
         .hint = "JPEG 2000. Used in some archives and medical imaging.",
         .reader = "jp2kload",
         .writer = W::jp2,
         .saver = "jp2ksave",
         .quality = true,
         .deep = true,
         .metadata = true},
        {.identifier = "image/vnd.microsoft.icon",
         .title = "ICO",
         .suffixes = {"ico"},
         .choice = "ico",
         .hint = "Windows and favicon icon. Use Icon maker for a full favicon set.",
         .reader = "magickload",
         .magic = std::string("\0\0\1\0", 4),
         .pages = true,
         .writer = W::ico,
         .saver = "pngsave"},
        // Read only. AVIF shares HEIC's reader, which names what it opens HEIC.
        {.identifier = "image/avif",
         .title = "AVIF",
         .suffixes = {"avif"},
         .reader = "heifload",
         .pages = true},
        {.identifier = "image/jxl", .title = "JPEG XL", .suffixes = {"jxl"}, .reader = "jxlload"},
    };
    return table;
}

// Only the argument is lowered, so table suffixes must be lower case: "JPG" becomes "jpg" and
// finds JPEG. A leading dot is not removed, so ".jpg" finds nothing.
const ImageFormat* bySuffix(std::string_view suffix) {
    const std::string key = lower(suffix);
    for (const ImageFormat& f : all())
        if (std::find(f.suffixes.begin(), f.suffixes.end(), key) != f.suffixes.end()) return &f;
    return nullptr;
}

// Compared exactly, letter case included, unlike `bySuffix`.
const ImageFormat* byIdentifier(std::string_view identifier) {
    for (const ImageFormat& f : all())
        if (f.identifier == identifier) return &f;
    return nullptr;
}

const ImageFormat* readBy(std::string_view reader, std::string_view head) {
    for (const ImageFormat& f : all())
        if (f.reader == reader && head.substr(0, f.magic.size()) == f.magic) return &f;
    return nullptr;
}

// Asks about the loader, not one format: a single row with `pages` set is enough. It is false for
// "pngload", so the frames of an animated PNG are counted separately in `sourceOf`.
bool paged(std::string_view reader) {
    return std::any_of(all().begin(), all().end(),
                       [&](const ImageFormat& f) { return f.reader == reader && f.pages; });
}

// Finding a row does not mean it can be written: "avif" returns the AVIF row, whose writer is
// `none`. `Img::checkWritable` is the step that refuses such a format.
const ImageFormat& forOutput(std::string_view suffix) {
    if (const ImageFormat* f = bySuffix(suffix)) return *f;
    throw ToolError::invalidInput("No image format is written with the suffix \u201c." +
                                  std::string(suffix) + "\u201d.");
}

}  // namespace quorvant::imgformats
