// The QR code tool's work: the payload encoded by libqrencode in 8-bit mode at the smallest
// version that holds it, drawn at a whole number of pixels per module with a 4-module margin.
// It has a module of its own, libquorvant-qrcode.so, with no drawing library: a script making a
// code per run loads only libqrencode. The program hands over the parameters with their defaults.
#include <qrencode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/GreyPng.hpp"
#include "tools/images/CodePictures.hpp"
#include "tools/images/CodeText.hpp"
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

// The symbol's n × n modules (a dark module's byte has its lowest bit set) inside a margin of
// kQuietModules modules, as rows of one byte per module: `margin`, `dark` or `light`. Each module
// is drawn as a square of scale × scale pixels, so every edge falls on a whole pixel and nothing
// needs a drawing library: the PNG writer widens each byte to `scale` pixels, and each row is
// given `scale` times, so a code of a million pixels is a few dozen short rows.
struct ModuleRows {
    std::vector<std::uint8_t> bytes;  // the margin's row, then each module row's
    std::vector<const std::uint8_t*> rows;
    std::size_t width;  // in modules
};

ModuleRows moduleRows(const unsigned char* modules, std::size_t n, std::size_t scale,
                      std::uint8_t dark, std::uint8_t light, std::uint8_t margin) {
    const std::size_t width = n + 2 * kQuietModules;
    ModuleRows r{std::vector<std::uint8_t>(width * (n + 1), margin), {}, width};
    for (std::size_t y = 0; y < n; ++y) {
        std::uint8_t* row = r.bytes.data() + (y + 1) * width + kQuietModules;
        for (std::size_t x = 0; x < n; ++x) row[x] = (modules[y * n + x] & 1) ? dark : light;
    }
    r.rows.assign(width * scale, r.bytes.data());
    for (std::size_t y = 0; y < n; ++y)
        std::fill_n(r.rows.begin() + static_cast<std::ptrdiff_t>((kQuietModules + y) * scale),
                    scale, r.bytes.data() + (y + 1) * width);
    return r;
}

bool opaqueGrey(Pixel p) {
    return p[3] == 255 && p[0] == p[1] && p[1] == p[2];
}

// The picture as PNG: grey levels when all three colours are opaque greys (black on white, as
// nearly every code is), else an indexed file of the distinct colours, the margin's first so that
// only its alpha needs storing.
std::vector<std::uint8_t> modulePicture(const unsigned char* modules, std::size_t n,
                                        std::size_t scale, Pixel dark, Pixel light, Pixel margin) {
    if (opaqueGrey(dark) && opaqueGrey(light) && opaqueGrey(margin)) {
        const ModuleRows r = moduleRows(modules, n, scale, dark[0], light[0], margin[0]);
        return encodeGreyPng(r.rows, static_cast<int>(r.width), static_cast<int>(scale));
    }
    std::vector<Pixel> colours;
    auto index = [&colours](Pixel p) {
        const auto at = std::find(colours.begin(), colours.end(), p);
        if (at != colours.end()) return static_cast<std::uint8_t>(at - colours.begin());
        colours.push_back(p);
        return static_cast<std::uint8_t>(colours.size() - 1);
    };
    const std::uint8_t m = index(margin), l = index(light), d = index(dark);
    const ModuleRows r = moduleRows(modules, n, scale, d, l, m);
    return encodeIndexedPng(r.rows, static_cast<int>(r.width), colours, static_cast<int>(scale));
}

QRecLevel level(const std::string& value) {
    if (value == "L") return QR_ECLEVEL_L;
    if (value == "M") return QR_ECLEVEL_M;
    if (value == "Q") return QR_ECLEVEL_Q;
    if (value == "H") return QR_ECLEVEL_H;
    // An unknown level would otherwise surface as "too long", a false reason.
    throw ToolError::invalidInput("Error correction must be L, M, Q or H.");
}

ToolResult makeQr(const ToolInput& input, const std::string& mode, const Params& params,
                  const ToolContext&) {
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
    return codepictures::pngResult(modulePicture(code->data, modules, pixels, dark, light, margin));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("qr", {"text", quorvant::makeQr}, {"wifi", quorvant::makeQr},
                     {"vcard", quorvant::makeQr}, {"email", quorvant::makeQr});
