// The image analyzer's work: codes read by zxing-cpp, faces and the horizon found by the vision
// layer (OpenCV loads only for those two modes), and the report text of each.
// The reader hands out UTF-8 text.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <cstdio>

#include "core/module/ModuleWork.hpp"
#include "core/util/InOrder.hpp"
#include "platform/vision/Vision.hpp"
#include "tools/intelligence/ImageCodes.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

namespace quorvant {

namespace imagecodes {

namespace {

// zxing's formats under the names the analyzer reports.
std::string symbologyName(ZXing::BarcodeFormat format, const std::string& payload) {
    using F = ZXing::BarcodeFormat;
    switch (format) {
        case F::QRCode:
            return "QR";
        case F::MicroQRCode:
            return "MicroQR";
        case F::Aztec:
            return "Aztec";
        case F::DataMatrix:
            return "DataMatrix";
        case F::PDF417:
            return "PDF417";
        case F::MaxiCode:
            return "MaxiCode";
        case F::Codabar:
            return "Codabar";
        case F::Code39:
            return "Code39";
        case F::Code93:
            return "Code93";
        case F::Code128:
            return "Code128";
        case F::EAN8:
            return "EAN8";
        case F::EAN13:
            return "EAN13";
        case F::UPCA:
            return "EAN13";
        case F::UPCE:
            return "UPCE";
        case F::ITF:
            return payload.size() == 14 ? "ITF14" : "I2of5";
        case F::DataBar:
            return "GS1DataBar";
        case F::DataBarExpanded:
            return "GS1DataBarExpanded";
        default:
            return "Unknown";
    }
}

}  // namespace

std::vector<Code> read(const std::vector<std::uint8_t>& gray, int width, int height) {
    ZXing::ImageView view(gray.data(), width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true).setTryRotate(true);
    std::vector<Code> codes;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid()) continue;
        std::string payload = r.text();
        if (payload.empty()) continue;
        // A UPC-A symbol is an EAN-13 one whose first digit is 0.
        if (r.format() == ZXing::BarcodeFormat::UPCA) payload = "0" + payload;
        codes.push_back({symbologyName(r.format(), payload), std::move(payload)});
    }
    return codes;
}

}  // namespace imagecodes

namespace {

using imagecodes::Code;

std::string format(const char* pattern, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

void codeLines(const std::vector<Code>& codes, bool oneFile, std::vector<std::string>& block) {
    if (codes.empty()) {
        block.push_back("No codes found.");
    } else if (codes.size() == 1 && oneFile) {
        block.push_back(codes.front().payload);
    } else {
        for (const Code& c : codes) block.push_back("[" + c.symbology + "] " + c.payload);
    }
}

void faceLines(const std::vector<vision::Face>& faces, std::vector<std::string>& block) {
    const std::size_t n = faces.size();
    block.push_back(std::to_string(n) + " face" + (n == 1 ? "" : "s"));
    for (std::size_t i = 0; i < n; ++i) {
        const vision::Face& f = faces[i];
        // No quality measure exists for these faces: it reads 0.
        block.push_back(format(
            "  #%d  at %.0f%%,%.0f%%  size %.0f%%  quality %.2f  roll %.0f\u00b0",
            static_cast<int>(i + 1), (f.x + f.width / 2) * 100, (1 - (f.y + f.height / 2)) * 100,
            f.width * 100, 0.0, f.roll.value_or(0) * 180 / M_PI));
    }
}

// One file's block of the report.
std::vector<std::string> analyzeFile(const Path& file, const std::string& mode, bool several) {
    GrayPixels loaded = Img::loadGray(file);
    vision::Gray gray{loaded.width, loaded.height, std::move(loaded.pixels)};
    std::vector<std::string> block;
    if (several) block.push_back("\u2014 " + file.filename().string());
    if (mode == "codes") {
        codeLines(imagecodes::read(gray.pixels, gray.width, gray.height), !several, block);
    } else if (mode == "faces") {
        faceLines(vision::faces(gray), block);
    } else {
        std::optional<double> angle = vision::horizon(gray);
        if (angle) {
            const double a = *angle * 180 / M_PI;
            block.push_back(
                format("Horizon tilted %.2f\u00b0. Rotate by %.2f\u00b0 to level.", a, -a));
        } else {
            block.push_back("No horizon found.");
        }
    }
    return block;
}

ToolResult analyzeImages(const ToolInput& input, const std::string& mode, const Params&,
                         const ToolContext& context) {
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    if (mode == "tags" && !files.empty())
        throw ToolError::unavailable(
            "Describing photos needs an image-classification model, which isn\u2019t installed.");
    const bool several = files.size() >= 2;
    // Codes are read from a few files at a time, which keeps the pictures held at once to a
    // handful; faces and the horizon go through the vision layer one file at a time.
    const std::vector<std::vector<std::string>> blocks = inOrder<std::vector<std::string>>(
        files.size(), mode == "codes" ? threadsFor(files.size(), 4) : 1,
        [&](std::size_t i) { return analyzeFile(files[i], mode, several); },
        [&] { context.checkCancelled(); });
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i) out += "\n\n";
        for (std::size_t k = 0; k < blocks[i].size(); ++k) out += (k ? "\n" : "") + blocks[i][k];
    }
    return ToolResult::makeText(out);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("analyze", {"codes", quorvant::analyzeImages},
                     {"tags", quorvant::analyzeImages}, {"faces", quorvant::analyzeImages},
                     {"horizon", quorvant::analyzeImages});
