// The QR code tool's work: the payload encoded by libqrencode in 8-bit mode at the smallest
// version that holds it, drawn at a whole number of pixels per module with a 4-module margin.
#include <qrencode.h>

#include <cerrno>
#include <memory>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/Paint.hpp"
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

    // The margin keeps the background's alpha; the symbol's own area is opaque.
    Canvas canvas(px, px);
    Painter painter(canvas);
    painter.setSmoothing(false);
    const double m = static_cast<double>(scale);
    const double top = static_cast<double>(px) - static_cast<double>(kQuietModules * scale);
    painter.fillRect(0, 0, px, px, bg);
    painter.fillRect(kQuietModules * m, kQuietModules * m, static_cast<double>(n) * m,
                     static_cast<double>(n) * m, {bg.r, bg.g, bg.b, 1});
    // Module (x, y) counts from the top-left corner; drawing counts y up from the bottom.
    for (std::int64_t y = 0; y < n; ++y)
        for (std::int64_t x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                painter.fillRect(static_cast<double>(kQuietModules + x) * m,
                                 top - static_cast<double>(y + 1) * m, m, m, {fg.r, fg.g, fg.b, 1});
    if (!painter.ok()) throw ToolError::failed("Render failed.");
    return codepictures::pngResult(canvas);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("qr", quorvant::makeQr);
