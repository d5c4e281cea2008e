// The fifteen image tools' declarations and the modes worked out from the writable types.
#include <gtest/gtest.h>

#include <memory>

#include "tools/images/ImageTools.hpp"

using namespace quorvant;

namespace {

std::vector<std::string> modeIds(const Tool& tool) {
    std::vector<std::string> ids;
    for (const auto& m : tool.modes()) ids.push_back(m.id);
    return ids;
}

ToolParameter param(const std::vector<ToolParameter>& params, const std::string& id) {
    for (const auto& p : params)
        if (p.id == id) return p;
    throw std::runtime_error("no parameter " + id);
}

class WritableTypes : public ::testing::Test {
  protected:
    void TearDown() override { ImageFormats::setWritableForTesting(std::nullopt); }
};

TEST_F(WritableTypes, ModesAndQualityFollowWhatCanBeWritten) {
    ImageConvert convert;
    ImageCompress compress;
    EXPECT_EQ(modeIds(convert), (std::vector<std::string>{"png", "jpg", "heic", "webp", "tiff",
                                                          "gif", "bmp", "jp2", "ico"}));
    EXPECT_EQ(modeIds(compress), (std::vector<std::string>{"jpg", "heic", "webp"}));
    EXPECT_EQ(param(convert.parameters(), "quality").modes,
              (std::set<std::string>{"jpg", "heic", "webp", "jp2"}));

    struct Case {
        std::set<std::string> writable;
        std::vector<std::string> convertModes;
        std::set<std::string> qualityModes;
        std::vector<std::string> compressModes;
    };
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
        EXPECT_EQ(param(convert.parameters(), "quality").modes, c.qualityModes);
        EXPECT_EQ(modeIds(compress), c.compressModes);
        EXPECT_FALSE(param(convert.parameters(), "keepMeta").modes.has_value());
    }
}

TEST(ImageDeclarations, DefaultsInputKindsAndFlags) {
    EXPECT_EQ(ImageConvert().defaultParams(), (Params{{"quality", "90"}, {"keepMeta", "1"}}));
    EXPECT_EQ(ImageCompress().defaultParams(), (Params{{"quality", "72"}, {"max", "2560"}}));
    EXPECT_EQ(
        ImageResize().defaultParams(),
        (Params{{"max", "1600"}, {"pct", "50"}, {"w", "1200"}, {"h", "630"}, {"fill", "crop"}}));

    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<ImageConvert>());
    tools.push_back(std::make_unique<ImageResize>());
    tools.push_back(std::make_unique<ImageCompress>());
    tools.push_back(std::make_unique<ImageTransform>());
    tools.push_back(std::make_unique<ImageFilters>());
    tools.push_back(std::make_unique<ImageMetadata>());
    tools.push_back(std::make_unique<ImageWatermark>());
    tools.push_back(std::make_unique<ImageCombine>());
    tools.push_back(std::make_unique<ImageSplit>());
    tools.push_back(std::make_unique<IconMaker>());
    tools.push_back(std::make_unique<ImageInspect>());
    tools.push_back(std::make_unique<ImageCompare>());
    tools.push_back(std::make_unique<ImageGenerator>());
    tools.push_back(std::make_unique<QRCodeTool>());
    tools.push_back(std::make_unique<BarcodeTool>());
    const std::vector<std::string> ids = {"imgconvert", "imgresize", "imgcompress", "imgtransform",
                                          "imgfilter",  "imgmeta",   "watermark",   "imgcombine",
                                          "imgsplit",   "icons",     "imginspect",  "imgcompare",
                                          "imggen",     "qr",        "barcode"};
    ASSERT_EQ(tools.size(), ids.size());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const Tool& t = *tools[i];
        EXPECT_EQ(t.id(), ids[i]);
        EXPECT_FALSE(t.modeTitlesStandalone()) << t.id();
        if (i < 12) {
            EXPECT_EQ(t.category(), ToolCategory::images) << t.id();
            EXPECT_TRUE(t.inputKind().isFiles()) << t.id();
            EXPECT_EQ(t.inputKind().multiple, t.id() != "imginspect") << t.id();
            EXPECT_FALSE(t.runsLive()) << t.id();
        } else {
            EXPECT_TRUE(t.runsLive()) << t.id();
        }
    }
    EXPECT_EQ(tools[12]->category(), ToolCategory::design);
    EXPECT_EQ(tools[12]->inputKind().kind, InputKind::Kind::none);
    EXPECT_EQ(tools[13]->category(), ToolCategory::utilities);
    EXPECT_EQ(tools[13]->inputKind().kind, InputKind::Kind::text);
    EXPECT_EQ(tools[14]->inputKind().kind, InputKind::Kind::text);
}

TEST(ImageDeclarations, ParametersShowInTheirModes) {
    // Each filter shows the parameters it reads and no other.
    ImageFilters filters;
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
    EXPECT_TRUE(param(watermark.parameters(), "size").showsIn("meme"));
    EXPECT_FALSE(param(watermark.parameters(), "text").showsIn("meme"));

    ImageGenerator generator;
    const ToolParameter label = param(generator.parameters(), "label");
    EXPECT_EQ(label.defaultValue, "");
    EXPECT_EQ(std::get<ToolParameter::Text>(label.kind).placeholder, "Defaults to W \u00d7 H");

    QRCodeTool qr;
    EXPECT_TRUE(std::holds_alternative<ToolParameter::Secret>(param(qr.parameters(), "pass").kind));
    EXPECT_EQ(param(qr.parameters(), "pass").defaultValue, "");
    EXPECT_EQ(param(qr.parameters(), "ec").defaultValue, "M");
    EXPECT_EQ(param(qr.parameters(), "mail").modes, (std::set<std::string>{"vcard", "email"}));

    ImageTransform transform;
    EXPECT_EQ(transform.parameters().size(), 9u);
    for (const char* mode : {"flipH", "flipV", "square", "circle"})
        for (const auto& p : transform.parameters()) EXPECT_FALSE(p.showsIn(mode)) << mode;
    const auto deg = std::get<ToolParameter::Choice>(param(transform.parameters(), "deg").kind);
    EXPECT_EQ(deg.options(),
              (std::vector<ToolMode>{
                  {"90", "90\u00b0 right"}, {"180", "180\u00b0"}, {"270", "90\u00b0 left"}}));
}

}  // namespace
