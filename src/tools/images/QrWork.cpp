// The QR code tool's work: the payload encoded by libqrencode in 8-bit mode at the smallest
// version that holds it, drawn at a whole number of pixels per module with a 4-module margin.
// It has a module of its own, libquorvant-qrcode.so, without cairo or pango: a script making a
// code per run loads only libqrencode and libpng.
#include <qrencode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/GreyPng.hpp"
#include "platform/draw/PngWrite.hpp"
#include "tools/images/CodePictures.hpp"
#include "tools/images/CodeText.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

constexpr int kQuietModules = 4;

using Pixel = std::array<std::uint8_t, 4>;

// A colour as one straight 8-bit RGBA pixel with the given alpha, each channel cut to 8 bits as
// the drawing layer does for the other code pictures (via 16 bits, then the high byte); a fully
// transparent pixel is all zeros, as the drawing layer keeps it.
Pixel pixel(const DrawColor& c, double alpha) {
    auto byte = [](double v) {
        return static_cast<std::uint8_t>(
            static_cast<unsigned>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8);
    };
    const std::uint8_t a = byte(alpha);
    if (a == 0) return {0, 0, 0, 0};
    return {byte(c.r), byte(c.g), byte(c.b), a};
}

// The symbol's n × n modules (a dark module's byte has its lowest bit set), each drawn as a
// square of scale × scale pixels inside a margin of kQuietModules modules, written pixel by pixel:
// every edge falls on a whole pixel, so nothing needs a drawing library. Encoded as PNG.
std::vector<std::uint8_t> modulePicture(const unsigned char* modules, std::size_t n,
                                        std::size_t scale, Pixel dark, Pixel light, Pixel margin) {
    const std::size_t quiet = kQuietModules * scale;
    const std::size_t side = (n + 2 * kQuietModules) * scale;
    const std::size_t rowBytes = side * 4;
    // Every byte is written below, so none is cleared first.
    const auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * side);
    std::uint8_t* const rgba = pixels.get();
    auto fill = [](std::uint8_t* at, std::size_t count, Pixel p) {
        for (std::size_t i = 0; i < count; ++i) std::memcpy(at + i * 4, p.data(), 4);
    };
    // The margin's rows above and below, then each module row drawn once and repeated.
    fill(rgba, side * quiet, margin);
    fill(rgba + (side - quiet) * rowBytes, side * quiet, margin);
    for (std::size_t y = 0; y < n; ++y) {
        std::uint8_t* row = rgba + (quiet + y * scale) * rowBytes;
        fill(row, quiet, margin);
        for (std::size_t x = 0; x < n; ++x)
            fill(row + (quiet + x * scale) * 4, scale, (modules[y * n + x] & 1) ? dark : light);
        fill(row + (side - quiet) * 4, quiet, margin);
        for (std::size_t copy = 1; copy < scale; ++copy)
            std::memcpy(row + copy * rowBytes, row, rowBytes);
    }
    return encodePng(rgba, static_cast<int>(side), static_cast<int>(side));
}

bool opaqueGrey(Pixel p) {
    return p[3] == 255 && p[0] == p[1] && p[1] == p[2];
}

// The same picture when all three colours are opaque greys (black on white, as nearly every code
// is): one row of grey levels per module row, each given `scale` times, so a code of a million
// pixels is made from a few dozen rows of one byte per pixel.
std::vector<std::uint8_t> greyModulePicture(const unsigned char* modules, std::size_t n,
                                            std::size_t scale, std::uint8_t dark,
                                            std::uint8_t light, std::uint8_t margin) {
    const std::size_t quiet = kQuietModules * scale;
    const std::size_t side = (n + 2 * kQuietModules) * scale;
    // Row 0 is the margin's; row 1 + y is module row y's.
    std::vector<std::uint8_t> levels(side * (n + 1), margin);
    for (std::size_t y = 0; y < n; ++y) {
        std::uint8_t* row = levels.data() + (y + 1) * side;
        for (std::size_t x = 0; x < n; ++x)
            std::memset(row + quiet + x * scale, (modules[y * n + x] & 1) ? dark : light, scale);
    }
    std::vector<const std::uint8_t*> rows(side, levels.data());
    for (std::size_t y = 0; y < n; ++y)
        std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>(quiet + y * scale), scale,
                    levels.data() + (y + 1) * side);
    return encodeGreyPng(rows, static_cast<int>(side));
}

QRecLevel level(const std::string& value) {
    if (value == "L") return QR_ECLEVEL_L;
    if (value == "M") return QR_ECLEVEL_M;
    if (value == "Q") return QR_ECLEVEL_Q;
    if (value == "H") return QR_ECLEVEL_H;
    // An unknown level would otherwise surface as "too long", a false reason.
    throw ToolError::invalidInput("Error correction must be L, M, Q or H.");
}

ToolResult makeQr(const ToolInput& input, const std::string& mode, const Params& given,
                  const ToolContext&) {
    static const QRCodeTool tool;
    const Params params = tool.mergedParams(given);
    const std::string& text = input.kind() == ToolInput::Kind::text ? input.text() : "";
    const std::string payload = codes::qrPayload(text, mode, params);
    if (payload.empty() || (mode == "text" && text.empty())) return ToolResult::makeText("");

    const QRecLevel ec = level(params["ec"]);
    errno = 0;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(payload.size()),
                          reinterpret_cast<const unsigned char*>(payload.data()), 0, ec),
        &QRcode_free);
    if (!code) {
        if (errno == ERANGE) throw ToolError::failed("Text too long for a QR code.");
        throw ToolError::failed("Couldn\u2019t make the QR code.");
    }

    // Dark modules take the foreground's colour, light ones the background's, both opaque; the
    // margin keeps the background's own alpha.
    const DrawColor fg = codepictures::colour(params["fg"]).value_or(DrawColor{0, 0, 0, 1});
    const DrawColor bg = codepictures::colour(params["bg"]).value_or(DrawColor{1, 1, 1, 1});
    const std::int64_t n = code->width;
    const std::int64_t side = n + 2 * kQuietModules;
    const std::int64_t scale = std::max<std::int64_t>(params.integer("size") / side, 1);
    imagework::checkCanvas(side * scale, side * scale);
    const Pixel dark = pixel(fg, 1), light = pixel(bg, 1), margin = pixel(bg, bg.a);
    const auto modules = static_cast<std::size_t>(n);
    const auto pixels = static_cast<std::size_t>(scale);
    if (opaqueGrey(dark) && opaqueGrey(light) && opaqueGrey(margin))
        return codepictures::pngResult(
            greyModulePicture(code->data, modules, pixels, dark[0], light[0], margin[0]));
    return codepictures::pngResult(modulePicture(code->data, modules, pixels, dark, light, margin));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("qr", quorvant::makeQr);
