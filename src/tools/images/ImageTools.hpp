// The fifteen image tools' declarations. They are light: the catalogue links them, and the work
// of each runs in libquorvant-image.so (barcodes and the generator in libquorvant-codes.so, QR
// codes in libquorvant-qrcode.so), loaded on the first run. EAN-13, EAN-8 and UPC-A typed in ASCII
// are drawn by the program itself.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/module/ModuleTool.hpp"
#include "core/module/WorkModules.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class Image;

// The image types the image module writes, as MIME identifiers: every format of the image
// layer's table (platform/img/ImageFormats.hpp) with a writer. The catalogue cannot ask libvips
// without loading it, so the table stands in; the module checks the real saver when it writes.
// Tests replace the set to see the computed modes.
class ImageFormats {
  public:
    static std::set<std::string> writableTypes();
    // None restores the table's own set.
    static void setWritableForTesting(std::optional<std::set<std::string>> types);
};

// A per-file image tool: the loop over files is the tool model's, each file's work is the
// module's.
class ImageFileTool : public EachFileTool, public HandsWorkToModules {
  public:
    using EachFileTool::EachFileTool;
    // The image module, which its files go to.
    std::vector<std::string> otherWorkModules() const override;
    Path process(const Path& file, const std::string& mode, const Params& params,
                 const ToolContext& context) const override;
};

// An image tool that handles its whole input in a module: the image module, or the codes module
// (QR codes, barcodes, the generator), which draws with cairo alone so a label script's one run
// per code never loads libvips.
class ImagePlainTool : public ModuleTool {
  public:
    // In the image module, or in the module `family`.
    explicit ImagePlainTool(ToolDeclaration declaration);
    explicit ImagePlainTool(ToolDeclaration declaration, std::string family)
        : ModuleTool(std::move(family), std::move(declaration)) {}
    // The module gets the given values laid over the declared defaults.
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

class ImageConvert : public ImageFileTool {
  public:
    static constexpr char kId[] = "imgconvert";
    ImageConvert();
    // Worked out from the writable types on every read.
    std::vector<ToolMode> modes() const override;
    std::vector<ToolParameter> parameters() const override;
};

class ImageResize : public ImageFileTool {
  public:
    static constexpr char kId[] = "imgresize";
    ImageResize();
};

class ImageCompress : public ImageFileTool {
  public:
    static constexpr char kId[] = "imgcompress";
    ImageCompress();
    std::vector<ToolMode> modes() const override;
};

class ImageTransform : public ImageFileTool {
  public:
    static constexpr char kId[] = "imgtransform";
    ImageTransform();

    struct Rect {
        std::int64_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    // The smallest rectangle (top-left origin, y down) outside which every pixel matches the
    // top-left one within `tolerance` on each premultiplied channel; never empty. None when the
    // pixels cannot be read. Part of the image module's work.
    static std::optional<Rect> trimRect(const Image& image, std::int64_t tolerance);
};

class ImageFilters : public ImageFileTool {
  public:
    static constexpr char kId[] = "imgfilter";
    ImageFilters();
    // The image with the mode's look, the same size; reads the parameters as given (no defaults
    // merged). Throws ToolError.unknownMode for a mode that is not one it declares, and
    // ToolError.invalidInput for an amount outside its declared range in the modes it is declared
    // for. Part of the image module's work.
    static Image apply(const std::string& mode, const Image& image, const Params& params);
    // The modes `apply` has a look for, one each; the module's rows for the tool.
    static std::vector<std::string> looks();
};

struct MetaValue;

class ImageMetadata : public ImagePlainTool {
  public:
    static constexpr char kId[] = "imgmeta";
    ImageMetadata();
    // A nested property table as lines: keys in code-point order, groups under their name
    // without braces ("GPS · LatitudeRef: S"), values cut to 200 characters. Part of the image
    // module's work.
    static std::vector<std::string> flatten(
        const std::vector<std::pair<std::string, MetaValue>>& dict, const std::string& prefix);
};

class ImageWatermark : public ImageFileTool {
  public:
    static constexpr char kId[] = "watermark";
    ImageWatermark();
};

class ImageCombine : public ImagePlainTool {
  public:
    static constexpr char kId[] = "imgcombine";
    ImageCombine();
    bool joinsFiles(const std::string&) const override { return true; }
};

class ImageSplit : public ImageFileTool {
  public:
    static constexpr char kId[] = "imgsplit";
    ImageSplit();
};

class IconMaker : public ImageFileTool {
  public:
    static constexpr char kId[] = "icons";
    IconMaker();
};

class ImageInspect : public ImagePlainTool {
  public:
    static constexpr char kId[] = "imginspect";
    ImageInspect();

    struct PaletteEntry {
        double red = 0, green = 0, blue = 0;  // the cluster's centre, 0…1
        double share = 0;                     // 0…1
    };
    // k-means over the opaque pixels (alpha above 128) of premultiplied RGBA bytes, seeded
    // evenly through the scan, 12 rounds; largest share first. Part of the image module's work.
    static std::vector<PaletteEntry> palette(const std::vector<std::uint8_t>& premultipliedRgba,
                                             std::int64_t k);
};

class ImageCompare : public ImagePlainTool {
  public:
    static constexpr char kId[] = "imgcompare";
    ImageCompare();
};

class ImageGenerator : public ImagePlainTool, public HandsWorkToModules {
  public:
    static constexpr char kId[] = "imggen";
    ImageGenerator();
    // The mesh is drawn in the image module (it needs libvips' blur).
    std::vector<std::string> otherWorkModules() const override;
};

class QRCodeTool : public ImagePlainTool {
  public:
    static constexpr char kId[] = "qr";
    QRCodeTool();
};

class BarcodeTool : public ImagePlainTool {
  public:
    static constexpr char kId[] = "barcode";
    BarcodeTool();
    // EAN-13, EAN-8 and UPC-A typed in ASCII are drawn here in the program, with no module and
    // no text layout; everything else in the codes module.
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
