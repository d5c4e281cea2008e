// The QR code tool's work: the payload encoded by libqrencode in 8-bit mode at the smallest
// version that holds it, drawn at a whole number of pixels per module with a 4-module margin.
#include <qrencode.h>

#include <cerrno>
#include <memory>

#include "core/module/ModuleWork.hpp"
#include "tools/images/CodePictures.hpp"
#include "tools/images/CodeText.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

constexpr int kQuietModules = 4;

QRecLevel level(const std::string& value) {
    if (value == "L") return QR_ECLEVEL_L;
    if (value == "M") return QR_ECLEVEL_M;
    if (value == "Q") return QR_ECLEVEL_Q;
    if (value == "H") return QR_ECLEVEL_H;
    // An unknown level would otherwise surface as "too long", a false reason.
    throw ToolError::invalidInput("Error correction must be L, M, Q or H.");
}

std::uint8_t byte(double v) {
    return static_cast<std::uint8_t>(v * 255 + 0.5);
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
    const int px = static_cast<int>(side * scale);

    const std::array<std::uint8_t, 4> margin = {byte(bg.r), byte(bg.g), byte(bg.b), byte(bg.a)};
    const std::array<std::uint8_t, 4> light = {byte(bg.r), byte(bg.g), byte(bg.b), 255};
    const std::array<std::uint8_t, 4> dark = {byte(fg.r), byte(fg.g), byte(fg.b), 255};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(px) * px * 4);
    const std::int64_t start = kQuietModules * scale;
    for (int y = 0; y < px; ++y) {
        std::uint8_t* row = &rgba[static_cast<std::size_t>(y) * px * 4];
        const std::int64_t my = (y - start) / scale;
        const bool inRows = y >= start && my < n;
        for (int x = 0; x < px; ++x) {
            const std::int64_t mx = (x - start) / scale;
            const std::array<std::uint8_t, 4>* c = &margin;
            if (inRows && x >= start && mx < n) c = (code->data[my * n + mx] & 1) ? &dark : &light;
            std::copy(c->begin(), c->end(), row + x * 4);
        }
    }
    return codepictures::pngResult(px, px, rgba);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("qr", quorvant::makeQr);
