// Colour through the image tools: every mode of every image tool that writes a picture keeps the
// colour profile of the picture it was made from in every format that holds one, in that profile's
// colours, and a picture without a profile comes out without one. Judged by exiftool (the profile's
// name) and vipsheader (the profile's bytes where exiftool reads none, and the colours).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "core/json/Json.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::ScratchDir;

namespace {

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

std::string exiftool(const std::string& tag, const Path& file) {
    return firstLine(qt::runProgram("/usr/bin/exiftool", {"-s3", tag, file.string()}).out);
}

// The name of the file's colour profile; empty for none. A JPEG XL tells its colours in its code
// stream, which exiftool doesn't turn into a profile: there the profile vipsheader reads is named.
std::string profileName(const Path& file) {
    const std::string named = exiftool("-ICC_Profile:ProfileDescription", file);
    if (!named.empty()) return named;
    const std::string blob = firstLine(
        qt::runProgram("/usr/bin/vipsheader", {"-f", "icc-profile-data", file.string()}).out);
    if (blob.empty()) return {};
    const Path icc = file.string() + ".icc";
    { std::ofstream(icc) << blob; }
    const qt::ProgramRun decoded = qt::runProgram("/usr/bin/base64", {"-d", icc.string()});
    std::ofstream(icc, std::ios::binary | std::ios::trunc) << decoded.out;
    const std::string name = exiftool("-ProfileDescription", icc);
    std::filesystem::remove(icc);
    return name;
}

// The colour of the middle pixel in sRGB, through the file's own profile.
std::vector<double> middleInSrgb(const Path& file) {
    vips::VImage x = qt::open(file.string());
    if (x.get_typeof(VIPS_META_ICC_NAME) != 0)
        x = x.icc_transform("srgb", vips::VImage::option()->set("embedded", true));
    const std::vector<double> p = x.getpoint(x.width() / 2, x.height() / 2);
    return {p.begin(), p.begin() + 3};
}

bool isPicture(const Path& file) {
    static const std::set<std::string> kinds = {".png",  ".jpg", ".jpeg", ".webp", ".tif",
                                                ".tiff", ".gif", ".heic", ".avif", ".jp2",
                                                ".jxl",  ".bmp", ".ico"};
    return kinds.count(file.extension().string()) != 0;
}

// The pictures a run wrote: the picture, or the PNG pictures in the folder it wrote.
std::vector<Path> picturesIn(const Path& written) {
    if (!std::filesystem::is_directory(written))
        return isPicture(written) ? std::vector<Path>{written} : std::vector<Path>{};
    std::vector<Path> found;
    for (const auto& e : std::filesystem::directory_iterator(written))
        if (e.path().extension() == ".png") found.push_back(e.path());
    return found;
}

TEST(ImageColour, EveryModeThatWritesAPictureKeepsItsProfileInItsColours) {
    qt::startVips();
    ScratchDir in, out;
    // A colour sRGB holds, in Display P3 (libvips' own profile), with an author in EXIF; the same
    // with alpha; a JPEG XL, whose colours libjxl hands over as a profile; a picture without one.
    auto p3 = [](std::vector<double> colour) {
        return qt::solid(24, 16, std::move(colour))
            .icc_transform("p3", vips::VImage::option()->set("input_profile", "srgb"));
    };
    const Path jpeg = in / "p3.jpg";
    qt::save(p3({180, 90, 60}), jpeg.string());
    ASSERT_EQ(qt::runProgram("/usr/bin/exiftool",
                             {"-q", "-overwrite_original", "-Artist=Ann Author", jpeg.string()})
                  .code,
              0);
    const Path png = in / "p3.png";
    qt::save(p3({180, 90, 60, 200}), png.string());
    const Path plain = in / "plain.png";
    qt::save(qt::coordinates(24, 16), plain.string());
    std::vector<Path> inputs = {jpeg, png, plain};
    if (vips_type_find("VipsOperation", "jxlsave") != 0) {
        inputs.push_back(in / "photo.jxl");
        qt::save(qt::coordinates(24, 16), inputs.back().string());
    }
    const std::string p3Name = profileName(jpeg);
    ASSERT_FALSE(p3Name.empty());
    ASSERT_EQ(profileName(png), p3Name);
    ASSERT_EQ(profileName(plain), "");

    // Every mode of every image tool that writes a picture, as the tools declare them; the
    // metadata stripped or kept in a conversion to JPEG.
    const ImageConvert convert;
    const ImageTransform transform;
    const ImageFilters filters;
    const ImageResize resize;
    const ImageCompress compress;
    const ImageWatermark watermark;
    const ImageSplit split;
    const IconMaker icons;
    const ImageCombine combine;
    const ImageMetadata metadata;
    const Tool* const tools[] = {&convert,   &transform, &filters, &resize,  &compress,
                                 &watermark, &split,     &icons,   &combine, &metadata};
    struct Mode {
        const Tool& tool;
        std::string mode;
        Params params;
        bool sameColour;  // the middle pixel of a solid picture keeps its colour
    };
    // Filters and marks change colours; blurring, sharpening or pixelating one colour doesn't.
    const std::set<std::string> keepsSolid = {"blur", "sharpen", "pixelate"};
    std::vector<Mode> modes;
    for (const Tool* tool : tools)
        for (const ToolMode& m : tool->modes()) {
            Params params;
            if (tool == &convert) params.set("keepMeta", "0");
            const bool sameColour =
                tool != &watermark && (tool != &filters || keepsSolid.count(m.id) != 0);
            modes.push_back({*tool, m.id, params, sameColour});
        }
    Params keep;
    keep.set("keepMeta", "1");
    modes.push_back({convert, "jpg", keep, true});
    ToolContext context;
    context.outputDirectory = out.path();
    struct Written {
        std::string trace;
        Path picture;
        std::string profile;  // the profile's name expected
        bool kept;            // metadata is kept
        bool sameColour;
        Path input;
    };
    std::vector<Written> written;
    for (const Path& input : inputs) {
        const std::string expected = profileName(input);
        for (const auto& m : modes) {
            // Every mode takes the pictures with a profile; the one without and the JPEG XL go
            // through every conversion, the one place where what they hold is read afresh.
            if ((expected.empty() || input.extension() == ".jxl") && &m.tool != &convert) continue;
            const std::string trace = input.filename().string() + " " + m.mode;
            SCOPED_TRACE(trace);
            // Combining is given this one twice (an animation needs two pictures).
            const std::vector<Path> given =
                &m.tool == &combine ? std::vector<Path>{input, input} : std::vector<Path>{input};
            const ToolResult r =
                m.tool.perform(ToolInput::makeFiles(given), m.mode, m.params, context);
            ASSERT_TRUE(r.failures.empty());
            // The pictures among what it wrote (a sprite sheet comes with its style sheet; a mode
            // that says what it found writes none).
            std::vector<Path> pictures;
            for (const Path& file : r.files())
                for (const Path& p : picturesIn(file)) pictures.push_back(p);
            const bool kept = m.params.has("keepMeta") && m.params.flag("keepMeta");
            for (const Path& p : pictures)
                written.push_back({trace, p, expected, kept, m.sameColour && input == jpeg, input});
        }
    }
    // exiftool starts slowly: it reads every picture written in one call.
    std::vector<std::string> args = {"-j", "-G1", "-ICC_Profile:ProfileDescription", "-EXIF:All"};
    for (const Written& w : written) args.push_back(w.picture.string());
    const std::optional<Json> read = Json::parse(qt::runProgram("/usr/bin/exiftool", args).out);
    ASSERT_TRUE(read && read->array());
    ASSERT_EQ(read->array()->size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        const Json& facts = read->array()->at(i);
        SCOPED_TRACE(w.trace + ": " + w.picture.filename().string());
        ASSERT_NE(facts.find("SourceFile"), nullptr);
        ASSERT_EQ(*facts.find("SourceFile")->string(), w.picture.string());
        const std::string ext = w.picture.extension().string();
        // GIF and ICO hold no profile, and libvips writes a JPEG 2000 without one: those
        // are written in sRGB. A JPEG XL tells its colours in its code stream instead.
        const bool holdsProfile = ext != ".gif" && ext != ".ico" && ext != ".jp2";
        const Json* profile = facts.find("ICC_Profile:ProfileDescription");
        if (ext != ".jxl")
            EXPECT_EQ(profile && profile->string() ? *profile->string() : "",
                      holdsProfile ? w.profile : "");
        // The author never comes along unasked, and a JPEG gets no EXIF of its own either.
        std::vector<std::string> exif;
        for (const auto& [key, value] : *facts.object())
            if (key.rfind("IFD0:", 0) == 0 || key.rfind("ExifIFD:", 0) == 0) exif.push_back(key);
        const Json* author = facts.find("IFD0:Artist");
        EXPECT_EQ(author && author->string() ? *author->string() : "",
                  w.kept && w.input == jpeg ? "Ann Author" : "");
        if (!w.kept && (ext == ".jpg" || ext == ".jpeg")) EXPECT_TRUE(exif.empty()) << exif.front();
        // The opaque picture's colour, which sRGB holds, stays what it was.
        if (w.sameColour) {
            const std::vector<double> was = middleInSrgb(w.input), is = middleInSrgb(w.picture);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(is[c], was[c], 4) << "channel " << c;
        }
    }
}

}  // namespace

namespace {

// A picture of 16 bits a sample in a profile of its own, partly transparent: what any tool that
// redraws it writes keeps its transparency (its alpha taken down to 8 bits, not cut off at the
// top of them) and its colours.
TEST(ImageColour, ADeepPictureInItsOwnProfileKeepsItsTransparency) {
    qt::startVips();
    ScratchDir in, out;
    const Path deep = in / "deep.png";
    qt::save(qt::solid(24, 16, {180, 90, 60, 128})
                 .icc_transform("p3", vips::VImage::option()->set("input_profile", "srgb"))
                 .colourspace(VIPS_INTERPRETATION_RGB16),
             deep.string());
    ASSERT_EQ(qt::open(deep.string()).format(), VIPS_FORMAT_USHORT);
    ASSERT_NE(qt::open(deep.string()).get_typeof(VIPS_META_ICC_NAME), 0);
    const ImageTransform transform;
    const ImageCompress compress;
    const ImageResize resize;
    ToolContext context;
    context.outputDirectory = out.path();
    const struct {
        const Tool& tool;
        std::string mode;
    } modes[] = {{transform, "flipH"}, {compress, "webp"}, {resize, "percent"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        const ToolResult r = m.tool.perform(ToolInput::makeFiles({deep}), m.mode, {}, context);
        ASSERT_TRUE(r.failures.empty());
        ASSERT_EQ(r.files().size(), 1u);
        vips::VImage written = qt::open(r.files()[0].string());
        ASSERT_EQ(written.bands(), 4);
        const double top = written.format() == VIPS_FORMAT_USHORT ? 65535 : 255;
        const std::vector<double> p = written.getpoint(written.width() / 2, written.height() / 2);
        EXPECT_NEAR(p[3] / top * 255, 128, 2);
        const std::vector<double> colour = middleInSrgb(r.files()[0]);
        const std::vector<double> was = {180, 90, 60};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c] / (top == 255 ? 1 : 257), was[c], 4);
    }
}

}  // namespace
