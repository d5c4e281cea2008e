// The image layer's one table of formats, held to what outside programs read in the files it
// writes: each suffix writes the bytes of its format, and a copy keeps what its row says.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/img/ImageFormats.hpp"
#include "platform/img/Img.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::ScratchDir;

namespace {

// What a program we did not write says of a file: its first line of output, trimmed.
std::string says(const std::string& program, std::vector<std::string> args) {
    const qt::ProgramRun r = qt::runProgram(program, args);
    std::string line = r.out.substr(0, r.out.find('\n'));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// How each written format is told from its bytes. A new format with a writer needs a line here:
// the table test fails naming it until it has one.
struct Judge {
    std::string program;
    std::vector<std::string> args;  // before the file
    std::string expected;           // the start of what it says
};
const std::map<std::string, Judge>& judges() {
    static const std::map<std::string, Judge> list = {
        {"image/png", {"/usr/bin/identify", {"-format", "%m\\n"}, "PNG"}},
        {"image/jpeg", {"/usr/bin/identify", {"-format", "%m\\n"}, "JPEG"}},
        {"image/heic", {"/usr/bin/identify", {"-format", "%m\\n"}, "HEIC"}},
        {"image/webp", {"/usr/bin/identify", {"-format", "%m\\n"}, "WEBP"}},
        {"image/tiff", {"/usr/bin/identify", {"-format", "%m\\n"}, "TIFF"}},
        {"image/gif", {"/usr/bin/identify", {"-format", "%m\\n"}, "GIF"}},
        {"image/bmp", {"/usr/bin/identify", {"-format", "%m\\n"}, "BMP"}},
        {"image/jp2", {"/usr/bin/identify", {"-format", "%m\\n"}, "JP2"}},
        // ImageMagick names an icon by the PNG inside it.
        {"image/vnd.microsoft.icon", {"/usr/bin/file", {"-b"}, "MS Windows icon resource"}},
    };
    return list;
}

std::string judged(const Judge& judge, const Path& file) {
    std::vector<std::string> args = judge.args;
    args.push_back(file.string());
    return says(judge.program, args);
}

// Frames as counted by an outside reader: libvips' page count, or exiftool's for an animated
// PNG (libvips reads its first picture alone).
int framesIn(const ImageFormat& f, const Path& file) {
    if (f.writer == ImageWriter::png) {
        const std::string n = says("/usr/bin/exiftool", {"-s3", "-AnimationFrames", file.string()});
        return n.empty() ? 1 : std::stoi(n);
    }
    const std::string n = says("/usr/bin/vipsheader", {"-f", "n-pages", file.string() + "[n=-1]"});
    return n.empty() || n.find_first_not_of("0123456789") != std::string::npos ? 1 : std::stoi(n);
}

Animation threeFrames() {
    Animation a;
    for (std::array<std::uint8_t, 3> c :
         {std::array<std::uint8_t, 3>{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}) {
        std::vector<std::uint8_t> samples;
        for (int i = 0; i < 12 * 8; ++i) samples.insert(samples.end(), c.begin(), c.end());
        a.frames.push_back(Img::fromSamples(12, 8, 3, samples));
    }
    a.delaysMs = {100, 200, 300};
    return a;
}

TEST(ImageFormats, EverySuffixWritesItsFormatAndACopyKeepsWhatItsRowSays) {
    qt::startVips();
    ScratchDir dir;
    // A 16-bit picture with a colour profile, an author in EXIF and a creator in XMP.
    vips::VImage deep =
        (qt::coordinates(24, 16).cast(VIPS_FORMAT_USHORT) * 257)
            .cast(VIPS_FORMAT_USHORT)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const Path deepFile = dir / "deep.png";
    qt::save(deep, deepFile.string());
    const Path photo = dir / "photo.jpg";
    qt::save(qt::coordinates(24, 16).icc_transform("srgb"), photo.string());
    ASSERT_EQ(
        qt::runProgram("/usr/bin/exiftool", {"-q", "-overwrite_original", "-Artist=Ann Author",
                                             "-XMP-dc:Creator=Ann Author", photo.string()})
            .code,
        0);
    ASSERT_EQ(says("/usr/bin/exiftool", {"-s3", "-ICC_Profile:ProfileDescription", photo.string()}),
              "sRGB");
    // The same with an XMP packet too large for one JPEG segment: exiftool writes the rest as
    // Extended XMP.
    const Path large = dir / "large.jpg";
    std::filesystem::copy_file(photo, large);
    std::string note;
    while (note.size() < 80000) note += "A long note kept whole. ";
    std::ofstream(dir / "note.txt") << note;
    ASSERT_EQ(
        qt::runProgram("/usr/bin/exiftool",
                       {"-q", "-overwrite_original",
                        "-XMP-dc:Description<=" + (dir / "note.txt").string(), large.string()})
            .code,
        0);
    ASSERT_FALSE(says("/usr/bin/exiftool", {"-s3", "-XMP:HasExtendedXMP", large.string()}).empty());
    ASSERT_EQ(says("/usr/bin/exiftool", {"-s3", "-XMP-dc:Description", large.string()}).size(),
              note.size() - 1);
    const Image faithful = Img::loadFaithful(Img::source(deepFile));
    const Animation frames = threeFrames();
    ImageConvert convert;
    ScratchDir out;

    int written = 0;
    for (const ImageFormat& f : imgformats::all()) {
        SCOPED_TRACE(f.identifier);
        if (f.writer == ImageWriter::none) {
            // Read only: asked for by its suffix it is refused, and nothing is written.
            EXPECT_FALSE(Img::canWrite(f.identifier));
            const Path to = dir / ("refused." + f.suffixes.front());
            std::string name = f.suffixes.front();
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(
                qt::errorMessage([&] { Img::write(faithful, to, Img::type(f.suffixes.front())); }),
                "This computer can\u2019t write " + name + " images.");
            EXPECT_FALSE(std::filesystem::exists(to));
            continue;
        }
        ASSERT_TRUE(Img::canWrite(f.identifier));
        ASSERT_TRUE(judges().count(f.identifier)) << "no outside judge for " << f.identifier;
        const Judge& judge = judges().at(f.identifier);
        for (const std::string& suffix : f.suffixes) {
            const ImageType type = Img::type(suffix);
            EXPECT_EQ(type, (ImageType{f.identifier, f.suffixes.front()}));
            const Path to = dir / ("each-" + std::to_string(++written) + "." + suffix);
            Img::write(faithful, to, type);
            EXPECT_EQ(judged(judge, to).rfind(judge.expected, 0), 0u)
                << suffix << ": " << judged(judge, to);
        }
        const ImageType type = Img::type(f.suffixes.front());
        // Depth: 16 bits a sample where the row says so, else 8.
        const Path depth = dir / ("depth." + f.suffixes.front());
        Img::write(faithful, depth, type);
        if (f.writer != ImageWriter::ico)  // an icon's entries are 8-bit PNG pictures
            EXPECT_EQ(says("/usr/bin/identify", {"-format", "%z\\n", depth.string()}),
                      f.deep ? "16" : "8");
        // Frames: all three where the row says so, else the first.
        const Path anim = dir / ("anim." + f.suffixes.front());
        Img::write(frames, anim, type);
        EXPECT_EQ(framesIn(f, anim), f.frames ? 3 : 1);
        // Profile and metadata, through the converter with metadata kept.
        ASSERT_FALSE(f.choice.empty());
        ToolContext context;
        context.outputDirectory = out.path();
        const Path copy =
            convert.perform(ToolInput::makeFiles({photo}), f.choice, {{"keepMeta", "1"}}, context)
                .files()
                .at(0);
        EXPECT_EQ(
            says("/usr/bin/exiftool", {"-s3", "-ICC_Profile:ProfileDescription", copy.string()}),
            f.profile ? "sRGB" : "");
        EXPECT_EQ(says("/usr/bin/exiftool", {"-s3", "-EXIF:Artist", copy.string()}),
                  f.metadata ? "Ann Author" : "");
        EXPECT_EQ(says("/usr/bin/exiftool", {"-s3", "-XMP-dc:Creator", copy.string()}),
                  f.metadata ? "Ann Author" : "");
        // A packet that went on in Extended XMP is kept whole, the rest of the metadata with it.
        const Path whole =
            convert.perform(ToolInput::makeFiles({large}), f.choice, {{"keepMeta", "1"}}, context)
                .files()
                .at(0);
        EXPECT_EQ(says("/usr/bin/exiftool", {"-s3", "-EXIF:Artist", whole.string()}),
                  f.metadata ? "Ann Author" : "");
        EXPECT_EQ(says("/usr/bin/exiftool", {"-s3", "-XMP-dc:Creator", whole.string()}),
                  f.metadata ? "Ann Author" : "");
        EXPECT_EQ(says("/usr/bin/exiftool", {"-s3", "-XMP-dc:Description", whole.string()}).size(),
                  f.metadata ? note.size() - 1 : 0);
    }
}

TEST(ImageFormats, AnUnknownOutputSuffixFailsWithASentenceAndWritesNothing) {
    ScratchDir dir;
    const std::string sentence = "No image format is written with the suffix \u201c.xyz\u201d.";
    EXPECT_EQ(qt::errorMessage([] { Img::type("xyz"); }), sentence);
    EXPECT_EQ(Img::namedType("xyz"), std::nullopt);
    // A suffix names one format whatever its letter case.
    EXPECT_EQ(Img::namedType("TiF"), Img::type("tiff"));
    const Image image = Img::fromRgba(2, 2, std::vector<std::uint8_t>(16, 200));
    EXPECT_EQ(qt::errorMessage([&] { Img::write(image, dir / "x.xyz", Img::type("xyz")); }),
              sentence);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ImageFormats, AnInputRedrawnInAnotherFormatIsNamedAfterWhatItHolds) {
    qt::startVips();
    ScratchDir in, out;
    // JPEG XL is read here but not written: its metadata can't be removed in place, so the picture
    // is drawn again as PNG, and the copy says so in its name.
    if (vips_type_find("VipsOperation", "jxlsave") == 0) GTEST_SKIP() << "no JPEG XL saver";
    const Path photo = in / "photo.jxl";
    qt::save(qt::coordinates(24, 16), photo.string());
    ImageMetadata metadata;
    ToolContext context;
    context.outputDirectory = out.path();
    const ToolResult r = metadata.perform(ToolInput::makeFiles({photo}), "strip", {}, context);
    ASSERT_EQ(r.files().size(), 1u);
    EXPECT_EQ(r.files()[0].filename(), "photo-clean.png");
    EXPECT_EQ(says("/usr/bin/identify", {"-format", "%m\\n", r.files()[0].string()}), "PNG");
}

TEST(ImageFormats, SuffixesAndIdentifiersNameOneRowEach) {
    std::map<std::string, std::string> seen;
    for (const ImageFormat& f : imgformats::all()) {
        EXPECT_EQ(imgformats::byIdentifier(f.identifier), &f);
        // Tools name their output after the choice they offer: it is one of the row's suffixes.
        if (!f.choice.empty()) EXPECT_EQ(imgformats::bySuffix(f.choice), &f) << f.choice;
        for (const std::string& suffix : f.suffixes) {
            EXPECT_TRUE(seen.emplace(suffix, f.identifier).second)
                << suffix << " names " << seen[suffix] << " and " << f.identifier;
        }
    }
}

}  // namespace

namespace {

// A drawing is read as the picture it draws, at its own size, by every tool that accepts images;
// a file named .svg that draws nothing is refused by name.
TEST(ImageFormats, ADrawingIsTakenAsThePictureItDraws) {
    ScratchDir in, out;
    const Path drawing = in / "logo.svg";
    std::ofstream(drawing) << "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'>"
                              "<rect width='30' height='20' fill='red'/></svg>\n";
    ToolContext context;
    context.outputDirectory = out.path();
    const ImageTransform transform;
    const ImageConvert convert;
    const ImageFilters filters;
    const struct {
        const Tool& tool;
        std::string mode;
        std::string identified;  // identify's format and size of what is written
    } cases[] = {
        {transform, "rounded", "PNG 30x20"},
        {transform, "rotate", "PNG 20x30"},
        {convert, "jpg", "JPEG 30x20"},  // its metadata kept, of which a drawing has none
        {filters, "mono", "PNG 30x20"},
    };
    for (const auto& c : cases) {
        const ToolResult r = c.tool.perform(ToolInput::makeFiles({drawing}), c.mode, {}, context);
        ASSERT_EQ(r.files().size(), 1u) << c.mode;
        EXPECT_EQ(says("/usr/bin/identify", {"-format", "%m %wx%h\\n", r.files()[0].string()}),
                  c.identified)
            << c.mode;
    }
    const Path blank = in / "blank.svg";
    std::ofstream(blank) << "not a drawing\n";
    EXPECT_EQ(qt::errorMessage([&] {
                  transform.perform(ToolInput::makeFiles({blank}), "rounded", {}, context);
              }),
              "Can\u2019t read \u201cblank.svg\u201d as an image.");
}

}  // namespace

namespace {

// Trimming reads every pixel before it writes the picture: a picture in any format the table
// writes is trimmed to what lies inside its border, JPEG 2000 too (its reader can't begin again,
// and the write read it a second time).
TEST(ImageFormats, APictureInEveryFormatIsTrimmedToWhatLiesInsideItsBorder) {
    qt::startVips();
    ScratchDir in, out;
    // A dark 6×4 box with a white border of 3 pixels.
    const vips::VImage box =
        (vips::VImage::black(6, 4, vips::VImage::option()->set("bands", 3)) + 40)
            .embed(3, 3, 12, 10,
                   vips::VImage::option()
                       ->set("extend", VIPS_EXTEND_BACKGROUND)
                       ->set("background", std::vector<double>{255, 255, 255}))
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const ImageTransform transform;
    ToolContext context;
    context.outputDirectory = out.path();
    for (const ImageFormat& f : imgformats::all()) {
        if (f.choice.empty() || f.saver.empty() || f.choice == "ico" || f.choice == "icns")
            continue;
        SCOPED_TRACE(f.choice);
        const Path file = in / ("boxed." + f.choice);
        box.write_to_file(file.c_str());
        Path written;
        ASSERT_EQ(qt::errorMessage([&] {
                      written = transform
                                    .perform(ToolInput::makeFiles({file}), "trim",
                                             {{"tolerance", "24"}}, context)
                                    .files()
                                    .at(0);
                  }),
                  "(no error)");
        EXPECT_NE(says("/usr/bin/vipsheader", {written.string()}).find(": 6x4 "), std::string::npos)
            << says("/usr/bin/vipsheader", {written.string()});
    }
}

// A picture the metadata library can't read (GIF, an icon) converted with its metadata kept, as
// the converter does by default: there is nothing to carry, and the picture is written in every
// format, whatever its size, palette or alpha.
TEST(ImageFormats, APictureWhoseMetadataCantBeReadIsConvertedIntoEveryFormat) {
    qt::startVips();
    ScratchDir in, out;
    auto gradient = [](int w, int h) {
        vips::VImage xy = vips::VImage::xyz(w, h);
        return (xy[0] * 40 + xy[1] * 50).cast(VIPS_FORMAT_UCHAR);
    };
    auto colour = [&](int w, int h) {
        vips::VImage g = gradient(w, h);
        return vips::VImage::bandjoin({g, g * 0 + 200, g})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    };
    const struct {
        std::string name;
        vips::VImage image;
    } sources[] = {
        {"palette-1x1.gif", colour(1, 1)},
        {"palette-1x5.gif", colour(1, 5)},
        {"icon-5x1.ico", colour(5, 1)},
        {"grey-alpha-1x1.png",
         vips::VImage::bandjoin({gradient(1, 1), gradient(1, 1) + 100})
             .cast(VIPS_FORMAT_UCHAR)
             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))},
    };
    // Width and height as vipsheader reads them: "name: 5x1 uchar, …".
    auto sizeOf = [](const Path& p) {
        const std::string line = says("/usr/bin/vipsheader", {p.string()});
        const std::size_t from = line.rfind(": ") + 2;
        return line.substr(from, line.find(' ', from) - from);
    };
    ImageConvert convert;
    ToolContext context;
    context.outputDirectory = out.path();
    for (const auto& s : sources) {
        const Path file = in / s.name;
        if (file.extension() == ".ico")
            s.image.magicksave(file.c_str(), vips::VImage::option()->set("format", "ico"));
        else
            s.image.write_to_file(file.c_str());
        const std::string size =
            std::to_string(s.image.width()) + "x" + std::to_string(s.image.height());
        ASSERT_EQ(sizeOf(file), size);
        for (const ImageFormat& f : imgformats::all()) {
            if (f.choice.empty()) continue;
            SCOPED_TRACE(s.name + " to " + f.choice);
            Path written;
            ASSERT_EQ(qt::errorMessage([&] {
                          written =
                              convert.perform(ToolInput::makeFiles({file}), f.choice, {}, context)
                                  .files()
                                  .at(0);
                      }),
                      "(no error)");
            EXPECT_EQ(sizeOf(written), size);
        }
    }
}

}  // namespace
