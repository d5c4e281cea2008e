// The barcode tool's work: EAN-13, EAN-8 and UPC-A drawn module by module with guard bars and the
// typed number under them; Code 128, PDF417 and Aztec made by zxing-cpp at one pixel per module
// and scaled without smoothing, so the bars stay crisp.
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/Paint.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/images/CodePictures.hpp"
#include "tools/images/CodeText.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/images/ImageWork.hpp"

namespace quorvant {

namespace {

ToolResult retailSymbol(const std::string& text, const std::string& kind, std::int64_t requested) {
    const std::string bits = codes::eanBits(text, kind);
    const std::int64_t n = static_cast<std::int64_t>(bits.size());
    const std::int64_t t = n + 18;
    const std::int64_t module = std::max<std::int64_t>(requested / t, 1);
    const std::int64_t W = t * module;
    const std::int64_t H = static_cast<std::int64_t>(0.45 * static_cast<double>(W));
    imagework::checkCanvas(W, std::max<std::int64_t>(H, 1));
    Canvas canvas(static_cast<int>(W), static_cast<int>(H));
    Painter painter(canvas);
    const DrawColor black{0, 0, 0, 1};
    painter.fillRect(0, 0, static_cast<double>(W), static_cast<double>(H), {1, 1, 1, 1});
    const double h = static_cast<double>(H);
    const double band = 0.18 * h;
    for (std::int64_t i = 0; i < n; ++i) {
        if (bits[static_cast<std::size_t>(i)] != '1') continue;
        const bool guard = i < 3 || (i >= n / 2 - 2 && i <= n / 2 + 2) || i >= n - 3;
        // Guard bars reach halfway into the band of the number below.
        const double y0 = guard ? 0.5 * band : band;
        painter.fillRect(static_cast<double>((i + 9) * module), y0, static_cast<double>(module),
                         h - y0 - 0.05 * h, black);
    }
    if (!painter.ok()) throw ToolError::failed("Render failed.");
    const double fontSize = 0.8 * band;
    const TextSize line = Draw::text(canvas, text, 0, 0, fontSize, black, 0.3, true);
    // The line's box rests on the bottom edge: its baseline sits one descent above it.
    Draw::text(canvas, text, (static_cast<double>(W) - line.width) / 2, 0, fontSize, black, 0.3,
               false);
    return codepictures::pngResult(canvas);
}

struct Generator {
    const char* mode;
    ZXing::BarcodeFormat format;
    int quietModules;
};

// Code 128 takes the 10-module quiet zone it asks for; PDF417 the 2 modules its standard needs;
// Aztec needs none.
constexpr Generator kGenerators[] = {{"code128", ZXing::BarcodeFormat::Code128, 10},
                                     {"pdf417", ZXing::BarcodeFormat::PDF417, 2},
                                     {"aztec", ZXing::BarcodeFormat::Aztec, 0}};

constexpr std::size_t kAztecMostDigits = 3748;

ToolResult generatedSymbol(const std::string& text, const Generator& generator,
                           std::int64_t requested) {
    const bool aztec = generator.format == ZXing::BarcodeFormat::Aztec;
    // Any text goes into an Aztec code byte by byte, so only its length can keep it out: the
    // refusal says how much the largest symbol holds.
    const std::string refused =
        std::string("Can\u2019t encode that text in ") + generator.mode + "." +
        (aztec ? " An Aztec code holds at most 3,748 digits, 3,000 capital letters, or 1,872 "
                 "bytes of text outside ASCII."
               : "");
    // Code 128 carries ASCII; anything else would be changed on the way in.
    if (generator.format == ZXing::BarcodeFormat::Code128 &&
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 128; }))
        throw ToolError::invalidInput(refused);
    // The largest symbol, at the encoder's error correction (a third of the symbol), holds 3,748
    // digits, the densest text there is; the encoder's search over longer texts runs for
    // minutes and takes gigabytes before it gives up.
    if (aztec && text.size() > kAztecMostDigits) throw ToolError::invalidInput(refused);
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(generator.format)
                     .setMargin(generator.quietModules)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .encode(text, 0, 0);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw ToolError::invalidInput(refused);
    }
    const int w = matrix.width(), h = matrix.height();
    if (w < 1 || h < 1) throw ToolError::invalidInput(refused);
    const double sx = std::max(static_cast<double>(requested) / w, 1.0);
    // Code 128's bars are 0.3 times as high as the symbol is wide.
    const double sy = generator.format == ZXing::BarcodeFormat::Code128 ? sx * 0.3 * w / h : sx;
    const std::int64_t W = std::max<std::int64_t>(std::llround(std::min(w * sx, 1e12)), 1);
    const std::int64_t H = std::max<std::int64_t>(std::llround(std::min(h * sy, 1e12)), 1);
    imagework::checkCanvas(W, H);
    if (W > 32767 || H > 32767) throw ToolError::failed("Render failed.");
    // Nearest-neighbour scaling: pixel X shows module floor(X / s), so module i covers the
    // pixels from ceil(i·s) up to, not including, ceil((i + 1)·s).
    auto edge = [](std::int64_t i, double s) { return std::ceil(static_cast<double>(i) * s); };
    Canvas canvas(static_cast<int>(W), static_cast<int>(H));
    Painter painter(canvas);
    painter.setSmoothing(false);
    const double fullHeight = static_cast<double>(H);
    painter.fillRect(0, 0, static_cast<double>(W), fullHeight, {1, 1, 1, 1});
    for (int my = 0; my < h; ++my) {
        const double y0 = std::min(edge(my, sy), fullHeight);
        const double y1 = std::min(edge(my + 1, sy), fullHeight);
        for (int mx = 0; mx < w;) {
            if (!matrix.get(mx, my)) {
                ++mx;
                continue;
            }
            // One rectangle per run of dark modules.
            int end = mx + 1;
            while (end < w && matrix.get(end, my)) ++end;
            const double x0 = edge(mx, sx), x1 = std::min(edge(end, sx), static_cast<double>(W));
            painter.fillRect(x0, fullHeight - y1, x1 - x0, y1 - y0, {0, 0, 0, 1});
            mx = end;
        }
    }
    if (!painter.ok()) throw ToolError::failed("Render failed.");
    return codepictures::pngResult(canvas);
}

ToolResult makeBarcode(const ToolInput& input, const std::string& mode, const Params& given,
                       const ToolContext&) {
    static const BarcodeTool tool;
    const Params params = tool.mergedParams(given);
    const std::string raw = input.kind() == ToolInput::Kind::text ? input.text() : "";
    const std::string text(unicode::trim(raw));
    if (text.empty()) return ToolResult::makeText("");
    const std::int64_t requested = params.integer("size");
    if (mode == "ean13" || mode == "ean8" || mode == "upca")
        return retailSymbol(text, mode, requested);
    for (const Generator& g : kGenerators)
        if (mode == g.mode) return generatedSymbol(text, g, requested);
    throw ToolError::unknownMode(mode);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("barcode", {"code128", quorvant::makeBarcode},
                     {"ean13", quorvant::makeBarcode}, {"ean8", quorvant::makeBarcode},
                     {"upca", quorvant::makeBarcode}, {"pdf417", quorvant::makeBarcode},
                     {"aztec", quorvant::makeBarcode});
