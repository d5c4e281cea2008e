// The image-to-text tool's work: a palette of dominant colours, a data URI, ASCII art, or the
// picture's facts.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/img/Metadata.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

// Counted in binary, 67,108,864 bytes, and a file of exactly this size still passes. Its Base64
// text would be 89,478,488 characters, a third more.
constexpr std::int64_t kMaxBase64File = 64LL * 1024 * 1024;

// Gives the extension without its dot and in lower case: "photo.JPG" becomes "jpg", and a name
// without an extension gives an empty string.
std::string lowerExtension(const Path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // Taking the character as unsigned matters: std::tolower is undefined for the negative values
    // a plain char can have in non-ASCII names.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The type a data URI names: the image format the file's extension names, or a picture type the
// image layer does not read; a file whose name says neither is named by what it reads as.
std::string mimeType(const Path& file) {
    const std::string ext = lowerExtension(file);
    static const std::vector<std::pair<std::string, std::string>> others = {
        {"svg", "image/svg+xml"}, {"svgz", "image/svg+xml"}, {"psd", "image/vnd.adobe.photoshop"}};
    for (const auto& [e, mime] : others)
        if (e == ext) return mime;
    if (const std::optional<ImageType> named = Img::namedType(ext)) return named->identifier;
    // Reached only when the extension settled nothing, so most named pictures are not opened here.
    // A file that cannot be read as an image still gets a data URI, under the general binary type.
    try {
        return Img::mimeType(Img::source(file));
    } catch (const ToolError&) {
        return "application/octet-stream";
    }
}

// Checks the size before reading, so an oversized file is refused without being loaded. It then
// turns each three bytes into four characters of six bits and pads the end. An empty file gives
// just the header.
std::string base64(const Path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw ToolError::failed("Can\u2019t read " + file.filename().string() + ".");
    if (size > static_cast<std::uintmax_t>(kMaxBase64File))
        throw ToolError::invalidInput("\u201c" + file.filename().string() +
                                      "\u201d is larger than 64 MB; a data URI of it would be too "
                                      "large to use.");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a file that could not be opened, which would otherwise look empty. Reading through
    // the buffer iterators does not set the stream's end flag, so a stream that opened is still
    // good here.
    if (!in.good() && !in.eof())
        throw ToolError::failed("Can\u2019t read " + file.filename().string() + ".");
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:" + mimeType(file) + ";base64,";
    // Rounds up to whole groups of three: 5 bytes give 7 / 3 = 2 groups, so 8 characters.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap to a huge number for a file of fewer
    // than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts through unsigned char keep bytes above 127 from being sign-extended over their
        // neighbours. "Man" packs to 0x4D616E, whose six-bit parts 19, 22, 5 and 46 give "TWFu".
        const unsigned v = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One or two bytes are left over. The missing bits count as zero and "=" fills the group to
    // four: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Writes one line per dominant colour, the largest share first, in the order ImageInspect::palette
// returns them. There may be fewer lines than asked for, since that method drops colours that no
// pixel belongs to.
std::string paletteText(const Path& file, std::int64_t k) {
    if (k < 1) throw ToolError::invalidInput("The number of colors must be at least 1.");
    const Image image = Img::load(file, 96);
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    // Pixels that cannot be fetched give an empty text, not an error. A picture with no pixel
    // above the palette's alpha limit ends the same way, because no entries come back.
    if (!rgba) return {};
    std::string out;
    for (const auto& e : ImageInspect::palette(*rgba, k)) {
        RGB c;
        c.r = e.red;
        c.g = e.green;
        c.b = e.blue;
        c.a = 1;
        char share[32];
        // A width of four lines up shares below 100: 0.05 becomes " 5.0" and 0.125 becomes "12.5".
        std::snprintf(share, sizeof share, "%4.1f", e.share * 100);
        if (!out.empty()) out += '\n';
        out += c.hex();
        out += "  ";
        out += share;
        out += '%';
    }
    return out;
}

// Shrinks the picture to one pixel per character, then picks a character for each pixel by its
// brightness, denser for darker.
std::string ascii(const Path& file, std::int64_t width) {
    if (width < 0) throw ToolError::invalidInput("The width can\u2019t be negative.");
    const Image image = Img::load(file, 600);
    const double w = image.width(), h = image.height();
    // Halved because a character cell is about twice as tall as it is wide. A 600 × 400 picture at
    // width 80 gives 400 × 80 / 600 × 0.5 = 26.67, cut to 26 rows.
    const auto rows = static_cast<std::int64_t>(h * static_cast<double>(width) / w * 0.5);
    // Resizing needs at least one pixel each way. With width 0 a single column is sampled, but the
    // loop below runs to width, so the text is empty.
    const std::int64_t cols = std::max<std::int64_t>(width, 1),
                       lines = std::max<std::int64_t>(rows, 1);
    // Dividing avoids overflow in cols × lines. It also bounds each side alone: if cols exceeds
    // the budget the quotient is 0 and lines, at least 1, is larger. The casts to int below rely
    // on this.
    if (lines > Img::kPixelBudget / cols)
        throw ToolError::invalidInput("ASCII art of " + std::to_string(cols) + " \u00d7 " +
                                      std::to_string(lines) +
                                      " characters is more than the 256 million allowed.");
    std::optional<Image> small =
        Img::resize(image, static_cast<int>(cols), static_cast<int>(lines));
    std::optional<std::vector<std::uint8_t>> px =
        small ? Img::premultipliedRgba(*small) : std::nullopt;
    if (!px) throw ToolError::failed("Couldn\u2019t sample the image.");
    static const char ramp[] = " .:-=+*#%@";
    std::string out;
    for (std::int64_t y = 0; y < lines; ++y) {
        if (y) out += '\n';
        for (std::int64_t x = 0; x < width; ++x) {
            // Rows are cols pixels long, not width, and each pixel takes four bytes.
            const std::uint8_t* p = &(*px)[static_cast<std::size_t>((y * cols + x) * 4)];
            const double L = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
            const double a = p[3] / 255.0;
            const double v = (1 - a) + L * a;
            // Opaque white gives 0, a space; black gives 9, "@"; mid grey 128 gives 0.498 × 9 =
            // 4.48, cut to 4, "=". A fully transparent pixel counts as white. The clamp absorbs
            // rounding error that would leave the ramp.
            const int index = std::clamp(static_cast<int>((1 - v) * 9), 0, 9);
            out += ramp[index];
        }
    }
    return out;
}

std::string info(const Path& file) {
    const ImageSource source = Img::source(file);
    const PixelSize size = Img::pixelSize(source, 0);
    const MetaDict props = Metadata::properties(file);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    // Reduces the aspect ratio: 1920 × 1080 has the divisor 120, giving 16:9. The floor of 1 below
    // prevents a division by zero if both sides are 0.
    std::int64_t g = MathExpr::gcd(size.width, size.height);
    if (g < 1) g = 1;
    // Pads labels to a column of 13. A label longer than that would wrap the unsigned subtraction
    // and make the string constructor throw; the longest now has 11 characters.
    auto label = [](const std::string& l) { return l + std::string(13 - l.size(), ' '); };
    // The fallback also covers a property that is present but is not text.
    auto text = [&](const char* key, const std::string& otherwise) {
        const MetaValue* v = metaFind(props, key);
        return v && v->kind == MetaValue::Kind::text ? v->text : otherwise;
    };
    const MetaValue* depth = metaFind(props, "Depth");
    const MetaValue* dpi = metaFind(props, "DPIWidth");
    const MetaValue* alpha = metaFind(props, "HasAlpha");
    char mp[64];
    std::snprintf(mp, sizeof mp, "%.2f",
                  static_cast<double>(size.width) * static_cast<double>(size.height) / 1e6);
    std::string dpiText =
        MetaValue::ofNumber(dpi && dpi->kind == MetaValue::Kind::number ? dpi->number : 72)
            .description();
    // A resolution without a decimal point or exponent gets one decimal, so 72, also the default
    // when none is recorded, reads 72.0.
    if (dpiText.find_first_of(".e") == std::string::npos) dpiText += ".0";
    // A file size that could not be read is shown as 0 instead of failing the report, and an
    // unknown bit depth is likewise 0.
    std::vector<std::string> lines = {
        file.filename().string(),
        label("Dimensions") + std::to_string(size.width) + " \u00d7 " +
            std::to_string(size.height) + " px (" + std::to_string(size.width / g) + ":" +
            std::to_string(size.height / g) + ")",
        label("Megapixels") + mp,
        label("File size") + locale::formatByteCount(ec ? 0 : static_cast<std::int64_t>(bytes)),
        label("Type") + Img::mimeType(source),
        label("Frames") + std::to_string(source.count()),
        label("Color model") + text("ColorModel", "?"),
        label("Profile") + text("ProfileName", "none"),
        label("Bit depth") + std::to_string(depth && depth->kind == MetaValue::Kind::number
                                                ? static_cast<std::int64_t>(depth->number)
                                                : 0),
        label("DPI") + dpiText,
        label("Has alpha") +
            (alpha && alpha->kind == MetaValue::Kind::number && alpha->number != 0 ? "yes" : "no")};
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// Only the first file is used, even if more were added. The numbers are passed on as given:
// paletteText rejects a count below 1 and ascii a negative width.
ToolResult inspect(const ToolInput& input, const std::string& mode, const Params& params,
                   const ToolContext&) {
    if (input.kind() != ToolInput::Kind::files || input.files().empty())
        throw ToolError::invalidInput("Add an image.");
    const Path& file = input.files().front();
    if (mode == "base64") return ToolResult::makeText(base64(file));
    if (mode == "info") return ToolResult::makeText(info(file));
    if (mode == "palette") return ToolResult::makeText(paletteText(file, params.integer("colors")));
    if (mode == "ascii") return ToolResult::makeText(ascii(file, params.integer("width")));
    throw ToolError::unknownMode(mode);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("imginspect", {"palette", quorvant::inspect}, {"base64", quorvant::inspect},
                     {"ascii", quorvant::inspect}, {"info", quorvant::inspect});
