// The image tools' declarations and the modes worked out from the writable types.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/img/ImageFormats.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;

namespace {

// Checks what the image tools declare about themselves, such as ids, modes, parameters, defaults
// and hints, without running one on a picture. The set of writable types is state shared by the
// whole process: one test replaces it several times and asks the same tool objects again, and its
// fixture puts the real set back afterwards. The other tests read fixed declarations and compare
// them with tables written out here. Two lookups serve them, one giving a tool's mode ids in
// declared order and one finding a parameter by its id.
std::vector<std::string> modeIds(const Tool& tool) {
    std::vector<std::string> ids;
    for (const auto& m : tool.modes()) ids.push_back(m.id);
    return ids;
}

// Returns a copy, so the result outlives a list that was a temporary in the call. An unknown id
// throws, which fails the test at once instead of handing back an empty parameter whose checks
// might pass by chance.
ToolParameter param(const std::vector<ToolParameter>& params, const std::string& id) {
    for (const auto& p : params)
        if (p.id == id) return p;
    throw std::runtime_error("no parameter " + id);
}

class WritableTypes : public ::testing::Test {
  protected:
    // TearDown runs even when a check or an exception has ended the test body early, so the
    // replaced set can't leak into tests that run later in the same process.
    void TearDown() override { ImageFormats::setWritableForTesting(std::nullopt); }
};

TEST_F(WritableTypes, ModesAndQualityFollowWhatCanBeWritten) {
    // Both tools are built and queried before the set is replaced, then asked again after each
    // replacement. A tool that worked out its modes once and kept them would fail in the loop
    // below.
    ImageConvert convert;
    ImageCompress compress;
    // With every format written, these are among the modes (a new format may join them).
    for (const char* mode : {"png", "jpg", "heic", "webp", "tiff", "gif", "bmp", "jp2", "ico"})
        EXPECT_TRUE(convert.hasMode(mode)) << mode;
    for (const char* mode : {"jpg", "heic", "webp"}) EXPECT_TRUE(compress.hasMode(mode)) << mode;
    EXPECT_FALSE(compress.hasMode("png"));
    for (const char* mode : {"jpg", "heic", "webp", "jp2"})
        EXPECT_TRUE(param(convert.parameters(), "quality").showsIn(mode)) << mode;
    EXPECT_FALSE(param(convert.parameters(), "quality").showsIn("png"));

    struct Case {
        std::set<std::string> writable;
        // Compared as a list, so the order of the modes counts here; the quality modes are a set,
        // where it doesn't.
        std::vector<std::string> convertModes;
        std::set<std::string> qualityModes;
        std::vector<std::string> compressModes;
    };
    // JPEG 2000 tells two rules apart: in the first row jp2 has a quality in the converter, yet it
    // isn't a mode of the compressor. The second row has writable types of which none takes a
    // quality, and the last has none at all.
    const std::vector<Case> cases = {
        {{"image/png", "image/jpeg", "image/heic", "image/tiff", "image/gif", "image/bmp",
          "image/jp2", "image/vnd.microsoft.icon"},
         {"png", "jpg", "heic", "tiff", "gif", "bmp", "jp2", "ico"},
         {"jpg", "heic", "jp2"},
         {"jpg", "heic"}},
        {{"image/png", "image/gif"}, {"png", "gif"}, {}, {}},
        {{}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        ImageFormats::setWritableForTesting(c.writable);
        EXPECT_EQ(modeIds(convert), c.convertModes);
        // An empty set isn't the same as no set: with nothing to write, quality must still hold an
        // empty set, while keepMeta below holds none whatever can be written.
        EXPECT_EQ(param(convert.parameters(), "quality").modes, c.qualityModes);
        EXPECT_EQ(modeIds(compress), c.compressModes);
        EXPECT_FALSE(param(convert.parameters(), "keepMeta").modes.has_value());
    }
}

TEST(ImageDeclarations, TheConverterSaysOfEachFormatWhatTheTableSays) {
    ImageConvert convert;
    for (const ToolMode& mode : convert.modes()) {
        // The begin, the end and the comparison after it come from separate calls, so this relies
        // on hints() handing out the same stored list each time.
        const auto hint = std::find_if(convert.hints().begin(), convert.hints().end(),
                                       [&](const ModeText& h) { return h.mode == mode.id; });
        // Ends the test before the iterator is read when a mode has no hint.
        ASSERT_NE(hint, convert.hints().end()) << mode.id;
        EXPECT_EQ(hint->text, imgformats::bySuffix(mode.id)->hint);
    }
    // The loop compares two sources that could change together; this literal pins the wording
    // itself.
    EXPECT_EQ(ImageConvert().hints().front().text,
              "Lossless. Best for screenshots, logos and anything with text.");
}

TEST(ImageDeclarations, DefaultsInputKindsAndFlags) {
    EXPECT_EQ(ImageConvert().defaultParams(), (Params{{"quality", "90"}, {"keepMeta", "1"}}));
    EXPECT_EQ(ImageCompress().defaultParams(), (Params{{"quality", "72"}, {"max", "2560"}}));
    EXPECT_EQ(
        ImageResize().defaultParams(),
        (Params{{"max", "1600"}, {"pct", "50"}, {"w", "1200"}, {"h", "630"}, {"fill", "crop"}}));

    // What each tool takes and where it is listed.
    struct Case {
        // The case owns its tool, which makes it move-only. That is why the table is a plain
        // array: a vector would have to copy its elements out of the initializer list.
        std::unique_ptr<Tool> tool;
        std::string id;
        ToolCategory category;
        InputKind::Kind input;
        bool multiple, runsLive;
    };
    const auto files = InputKind::Kind::files;
    const auto images = ToolCategory::images;
    Case cases[] = {
        {std::make_unique<ImageConvert>(), "imgconvert", images, files, true, false},
        {std::make_unique<ImageResize>(), "imgresize", images, files, true, false},
        {std::make_unique<ImageCompress>(), "imgcompress", images, files, true, false},
        {std::make_unique<ImageTransform>(), "imgtransform", images, files, true, false},
        {std::make_unique<ImageFilters>(), "imgfilter", images, files, true, false},
        {std::make_unique<ImageMetadata>(), "imgmeta", images, files, true, false},
        {std::make_unique<ImageWatermark>(), "watermark", images, files, true, false},
        {std::make_unique<ImageCombine>(), "imgcombine", images, files, true, false},
        {std::make_unique<ImageSplit>(), "imgsplit", images, files, true, false},
        {std::make_unique<IconMaker>(), "icons", images, files, true, false},
        {std::make_unique<ImageInspect>(), "imginspect", images, files, false, false},
        {std::make_unique<ImageCompare>(), "imgcompare", images, files, true, false},
        {std::make_unique<ImageGenerator>(), "imggen", ToolCategory::design, InputKind::Kind::none,
         false, true},
        {std::make_unique<QRCodeTool>(), "qr", ToolCategory::utilities, InputKind::Kind::text,
         false, true},
        {std::make_unique<BarcodeTool>(), "barcode", ToolCategory::utilities, InputKind::Kind::text,
         false, true}};
    for (const Case& c : cases) {
        const Tool& t = *c.tool;
        EXPECT_EQ(t.id(), c.id);
        EXPECT_FALSE(t.modeTitlesStandalone()) << t.id();
        EXPECT_EQ(t.category(), c.category) << t.id();
        EXPECT_EQ(t.inputKind().kind, c.input) << t.id();
        // The multiple flag is compared for tools that take files and no others; in the rows for
        // text and none it is a filler.
        if (c.input == files) {
            EXPECT_EQ(t.inputKind().multiple, c.multiple) << t.id();
        }
        EXPECT_EQ(t.runsLive(), c.runsLive) << t.id();
    }
}

TEST(ImageDeclarations, ParametersShowInTheirModes) {
    // Each filter shows the parameters it reads and no other.
    ImageFilters filters;
    // Gathers the ids of all parameters shown in a mode, so that comparing whole sets catches a
    // surplus parameter as well as an absent one.
    auto shownIn = [&](const std::string& mode) {
        std::set<std::string> shown;
        for (const auto& p : filters.parameters())
            if (p.showsIn(mode)) shown.insert(p.id);
        return shown;
    };
    const std::set<std::string> none;
    const std::set<std::string> amount{"amount"};
    for (const auto& [mode, shown] : std::vector<std::pair<std::string, std::set<std::string>>>{
             {"mono", none},
             {"invert", none},
             {"edges", none},
             {"sepia", amount},
             {"blur", amount},
             {"grain", amount},
             {"duotone", {"c1", "c2"}},
             {"colorize", {"tint"}},
             {"adjust",
              {"brightness", "contrast", "saturation", "hue", "exposure", "gamma", "temperature"}},
             {"cb", {"cbType"}}})
        EXPECT_EQ(shownIn(mode), shown) << mode;

    ImageWatermark watermark;
    // The two checks work as a pair: a tool that showed everything in meme would fail the second,
    // one that showed nothing the first.
    EXPECT_TRUE(param(watermark.parameters(), "size").showsIn("meme"));
    EXPECT_FALSE(param(watermark.parameters(), "text").showsIn("meme"));

    ImageGenerator generator;
    const ToolParameter label = param(generator.parameters(), "label");
    EXPECT_EQ(label.defaultValue, "");
    // The label's default stays empty and the placeholder tells what stands in for it. std::get
    // throws if the parameter is of another kind.
    EXPECT_EQ(std::get<ToolParameter::Text>(label.kind).placeholder, "Defaults to W \u00d7 H");

    QRCodeTool qr;
    EXPECT_TRUE(std::holds_alternative<ToolParameter::Secret>(param(qr.parameters(), "pass").kind));
    EXPECT_EQ(param(qr.parameters(), "pass").defaultValue, "");
    EXPECT_EQ(param(qr.parameters(), "ec").defaultValue, "M");
    EXPECT_EQ(param(qr.parameters(), "mail").modes, (std::set<std::string>{"vcard", "email"}));

    ImageTransform transform;
    // These modes have no settings. An empty parameter list would pass this loop too, but the
    // lookup of deg below throws in that case.
    for (const char* mode : {"flipH", "flipV", "square", "circle"})
        for (const auto& p : transform.parameters()) EXPECT_FALSE(p.showsIn(mode)) << mode;
    const auto deg = std::get<ToolParameter::Choice>(param(transform.parameters(), "deg").kind);
    // The ids are clockwise angles while the titles name the shorter turn, so 270 reads as 90°
    // left.
    EXPECT_EQ(deg.options(),
              (std::vector<ToolMode>{
                  {"90", "90\u00b0 right"}, {"180", "180\u00b0"}, {"270", "90\u00b0 left"}}));
}

}  // namespace
