// The metadata, combine, image-to-text and compare tools and the GIF writer, through the loaded
// image module, with fixtures made by libvips and exiv2 in the tests.
#include <gtest/gtest.h>

#include <zlib.h>
#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/img/Img.hpp"
#include "platform/img/Metadata.hpp"
#include "tools/images/Gif.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::ScratchDir;

namespace {

// Reads in binary mode, so the text compares byte for byte. A file that cannot be opened gives an
// empty string rather than an error, so two missing files would compare equal.
std::string bytes(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blank lines inside the text are kept, but a final newline adds no empty last line, and empty
// text gives no lines. Checks on a trailing newline must therefore look at the raw text.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// GPS, orientation, an ISO rating, IPTC keywords and an XMP creator, written with exiv2.
void tag(const Path& file, bool longitude = true) {
    // Opens an existing image and changes it on disk. The metadata already there is read first,
    // and nothing reaches the file until writeMetadata at the end.
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Orientation"] = std::uint16_t(6);
    exif["Exif.Image.Make"] = "Camera Maker";
    exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(100);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "S";
    Exiv2::URationalValue lat;
    // Degrees, minutes and seconds as fractions: 33 + 51/60 + 54/3600 = 33.865, which the
    // reference S turns into the -33.86500 expected by the view test.
    lat.read("33/1 51/1 54/1");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
    // Without this part the file still has a latitude and its reference, which is the half-located
    // photo the view test needs.
    if (longitude) {
        exif["Exif.GPSInfo.GPSLongitudeRef"] = "W";
        Exiv2::URationalValue lon;
        // The seconds are 3384/100 = 33.84, so 151 + 12/60 + 33.84/3600 = 151.2094, negative
        // because the reference is W.
        lon.read("151/1 12/1 3384/100");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
    }
    Exiv2::IptcData& iptc = image->iptcData();
    Exiv2::StringValue beach("beach"), sunset("sunset");
    // Keywords is a repeatable IPTC dataset, so add is called once per word. Assigning through the
    // key, as for the XMP creator, would hold just one value.
    iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &beach);
    iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &sunset);
    image->xmpData()["Xmp.dc.creator"] = "Somebody";
    image->writeMetadata();
}

// The entropy-coded scan and everything after it: what a lossless strip must keep byte for byte.
std::string scan(const Path& jpeg) {
    // Looks for the first start-of-scan marker, FF DA. A JPEG thumbnail embedded in the EXIF data
    // would carry an earlier one, so tag must not add a thumbnail. Without a marker the result is
    // empty, and callers have to rule that out before comparing two scans.
    const std::string b = bytes(jpeg);
    const auto at = b.find("\xff\xda");
    return at == std::string::npos ? std::string() : b.substr(at);
}

// The most significant byte comes first, as PNG stores its integers: 11811 is 0x2E23 and becomes
// 00 00 2E 23. Each cast keeps the low eight bits of the shifted value.
std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// One PNG chunk: length, type, data and CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
    // The CRC covers type and data but not the length, while the length counts the data alone.
    // Type and data are joined first so that one buffer serves both the checksum and the output.
    const std::string body = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body +
           bigEndian(static_cast<std::uint32_t>(crc));
}

// A PNG file libvips wrote, its chunks of the types in `drop` left out and `add` put after the
// header.
void editPng(const Path& file, const std::vector<std::string>& add,
             const std::set<std::string>& drop) {
    // The whole file is held in memory before it is written again under the same path. The first 8
    // bytes are the PNG signature and are copied unchanged.
    const std::string png = bytes(file);
    std::string out = png.substr(0, 8);
    // The smallest chunk, one without data, takes 12 bytes, so the loop stops when fewer are left
    // and the header reads stay inside the buffer.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        // The stored length counts only data. The 12 added bytes are the length field, the type
        // and the CRC, 4 each. The first byte is widened before its shift because 24 places could
        // run into the sign bit of an int.
        const std::size_t size =
            ((std::size_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]) + 12;
        const std::string type = png.substr(at + 4, 4);
        // `drop` applies only to chunks already in the file. A type may therefore be in both
        // `drop` and `add`, which replaces the old chunk with the new one.
        if (!drop.count(type)) out += png.substr(at, size);
        if (type == "IHDR")
            for (const auto& chunk : add) out += chunk;
        at += size;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
}

std::string zipped(const std::string& text) {
    // compressBound gives the worst-case size for the buffer. compress then overwrites `size` with
    // the length it really used, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

// GoogleTest builds a new fixture object for each test, so both directories belong to one test
// alone. Expected names with a number, such as "photo-clean 2.jpg", depend only on what that same
// test wrote before.
class ImageMetaToolsTest : public ::testing::Test {
  protected:
    // The extension in `name` matters, as tests use this one helper for PNG, JPEG, WebP, TIFF and
    // GIF inputs.
    Path fixture(const std::string& name, const vips::VImage& image) {
        const Path p = in_ / name;
        qt::save(image, p.string());
        return p;
    }
    // Tools write to a directory apart from the inputs, so a test can list the results or look for
    // leftovers without meeting its own fixtures.
    ToolContext context() const {
        ToolContext c;
        c.outputDirectory = out_.path();
        return c;
    }
    ToolResult run(const Tool& tool, const std::vector<Path>& files, const std::string& mode,
                   Params params = {}) {
        return tool.perform(ToolInput::makeFiles(files), mode, params, context());
    }
    std::string text(const Tool& tool, const std::vector<Path>& files, const std::string& mode,
                     Params params = {}) {
        return run(tool, files, mode, std::move(params)).text();
    }
    // Gives the message of the error that perform raises, so that tests can compare the exact
    // wording shown to the user.
    std::string failure(const Tool& tool, const std::vector<Path>& files, const std::string& mode,
                        Params params = {}) {
        return qt::errorMessage([&] { run(tool, files, mode, std::move(params)); });
    }

    ScratchDir in_;
    ScratchDir out_;
};

TEST(ImageMetadataFlatten, SortsGroupsCutsAndJoins) {
    auto group = [](MetaDict d) {
        MetaValue v;
        v.kind = MetaValue::Kind::group;
        v.group = std::move(d);
        return v;
    };
    auto list = [](std::vector<std::string> items) {
        MetaValue v;
        v.kind = MetaValue::Kind::list;
        v.list = std::move(items);
        return v;
    };
    std::string long250;
    // In UTF-8 each pair is three bytes, so a cut by bytes or code points would give a different
    // string. The expected text keeps 200 whole characters, which is 400 code points or 600 bytes.
    for (int i = 0; i < 250; ++i) long250 += "e\u0301";  // one character, two code points
    std::string cut200;
    for (int i = 0; i < 200; ++i) cut200 += "e\u0301";
    const MetaDict dict = {
        {"{GPS}", group({{"LatitudeRef", MetaValue::ofText("N")},
                         {"Nested", group({{"Inner", MetaValue::ofNumber(2)}})}})},
        {"{Exif}", group({{"ISOSpeedRatings", list({"100"})},
                          {"ExposureTime", MetaValue::ofNumber(0.01)},
                          {"MakerNote", MetaValue::ofText(long250)}})},
        {"{IPTC}", group({{"Keywords", list({"beach", "sunset"})}})},
        {"b", MetaValue::ofText("lower")},
        {"PixelWidth", MetaValue::ofNumber(4032)},
        {"1", MetaValue::ofText("digit")}};
    // Keys come in byte order: digits, capitals, then small letters, and the brace of group names
    // after those. Groups lose their braces, a nested group keeps only the outer label (GPS, not
    // Nested), lists are joined with a comma, and whole numbers show no decimals.
    EXPECT_EQ(ImageMetadata::flatten(dict, ""),
              (std::vector<std::string>{
                  "1: digit", "PixelWidth: 4032", "b: lower", "Exif \u00b7 ExposureTime: 0.01",
                  "Exif \u00b7 ISOSpeedRatings: 100", "Exif \u00b7 MakerNote: " + cut200,
                  "GPS \u00b7 LatitudeRef: N", "GPS \u00b7 Inner: 2",
                  "IPTC \u00b7 Keywords: beach, sunset"}));
}

TEST_F(ImageMetaToolsTest, ViewWarnsOfALocationOnlyWhenBothCoordinatesAreThere) {
    const Path photo = fixture("photo.jpg", qt::coordinates(64, 48));
    tag(photo);
    const Path half = fixture("half.jpg", qt::coordinates(64, 48));
    tag(half, false);
    const Path plain = fixture("plain.png", qt::solid(20, 10, {1, 2, 3}));
    ImageMetadata meta;
    const std::string out = text(meta, {photo, half, plain}, "view");
    // Cuts the output at blank lines, one block per image. The last block has no blank line after
    // it, so it is added once the loop ends.
    const std::vector<std::string> blocks = [&] {
        std::vector<std::string> b;
        std::size_t start = 0, at;
        while ((at = out.find("\n\n", start)) != std::string::npos) {
            b.push_back(out.substr(start, at - start));
            start = at + 2;
        }
        b.push_back(out.substr(start));
        return b;
    }();
    ASSERT_EQ(blocks.size(), 3u);
    // Checked on the raw text because split would hide a final newline.
    EXPECT_NE(out.back(), '\n');
    const auto first = split(blocks[0]);
    EXPECT_EQ(first.at(0), "photo.jpg");
    std::string rule;
    for (int i = 0; i < 30; ++i) rule += "\u2500";
    EXPECT_EQ(first.at(1), rule);
    // The warning stands directly below the rule, ahead of the sorted entries, with five decimals
    // and signs taken from the S and W references.
    EXPECT_EQ(first.at(2), "\u26a0\ufe0e Location: -33.86500, -151.20940");
    // These lines are looked up anywhere in the block, so the test does not depend on their
    // position among the tags the image libraries add themselves.
    for (const char* line :
         {"Orientation: 6", "PixelWidth: 64", "GPS \u00b7 LatitudeRef: S",
          "Exif \u00b7 ISOSpeedRatings: 100", "TIFF \u00b7 Make: Camera Maker",
          "IPTC \u00b7 Keywords: beach, sunset", "XMP \u00b7 dc:creator: Somebody"})
        EXPECT_NE(std::find(first.begin(), first.end(), line), first.end()) << line;
    // This photo has a latitude but no longitude. It must give no warning, yet the GPS entry it
    // does have must still be listed.
    const auto second = split(blocks[1]);
    EXPECT_EQ(
        std::count_if(second.begin(), second.end(),
                      [](const std::string& l) { return l.find("Location") != std::string::npos; }),
        0);
    EXPECT_NE(std::find(second.begin(), second.end(), "GPS \u00b7 LatitudeRef: S"), second.end());
    // With no location the entries start right after the rule, at index 2.
    EXPECT_EQ(split(blocks[2]).at(2), "ColorModel: RGB");
    EXPECT_EQ(failure(meta, {}, "view"), "Add an image.");
}

TEST_F(ImageMetaToolsTest, StripKeepsTheScanAndTheOrientationAndNeverOverwrites) {
    const Path photo = fixture("photo.jpg", qt::coordinates(64, 48));
    tag(photo);
    const std::string before = bytes(photo);
    ImageMetadata meta;
    const Path clean = run(meta, {photo}, "strip").files().at(0);
    EXPECT_EQ(clean.filename(), "photo-clean.jpg");
    EXPECT_EQ(bytes(photo), before);
    // scan returns an empty string when it finds no marker, so without this check two failed
    // searches would pass as equal.
    EXPECT_FALSE(scan(clean).empty());
    EXPECT_EQ(scan(clean), scan(photo));
    // The copy still carries Orientation, so hasMetadata must not count that tag. The same call on
    // the original shows that it does report the tags written above.
    EXPECT_FALSE(Metadata::hasMetadata(clean));
    EXPECT_TRUE(Metadata::hasMetadata(photo));
    const MetaDict props = Metadata::properties(clean);
    // An assertion that ends the test here, because the next line dereferences the pointer.
    ASSERT_NE(metaFind(props, "Orientation"), nullptr);
    EXPECT_EQ(metaFind(props, "Orientation")->number, 6);
    EXPECT_EQ(metaFind(props, "{GPS}"), nullptr);
    // Any mode other than "view" strips; the next copy takes the next free name.
    EXPECT_EQ(run(meta, {photo}, "whatever").files().at(0).filename(), "photo-clean 2.jpg");
    // A format the metadata library cannot rewrite is encoded again, still without metadata.
    const Path gif = fixture("anim.gif", qt::solid(10, 10, {200, 0, 0}));
    const Path cleanGif = run(meta, {gif}, "strip").files().at(0);
    EXPECT_EQ(cleanGif.filename(), "anim-clean.gif");
    EXPECT_EQ(qt::open(cleanGif.string()).width(), 10);
    // Counts names that begin with the temporary prefix; rfind with position 0 is a prefix test.
    // Three strips have run by now, one of them through the re-encoding path, and none may leave a
    // working file behind.
    std::size_t temps = 0;
    for (const auto& e : std::filesystem::directory_iterator(out_.path()))
        temps += e.path().filename().string().rfind(".quorvant", 0) == 0;
    EXPECT_EQ(temps, 0u);
}

// The other formats the metadata library rewrites in place: everything goes but Orientation, the
// pixels stay as they were and the original is untouched.
TEST_F(ImageMetaToolsTest, StripClearsPngWebpAndTiffKeepingPixelsAndOrientation) {
    ImageMetadata meta;
    for (const std::string ext : {"png", "webp", "tiff"}) {
        SCOPED_TRACE(ext);
        const Path photo = fixture("photo." + ext, qt::coordinates(64, 48));
        tag(photo);
        // Proves that the tags were written in this format. Otherwise the later check for no
        // metadata could pass without anything having been stripped.
        ASSERT_TRUE(Metadata::hasMetadata(photo));
        const std::string before = bytes(photo);
        const Path clean = run(meta, {photo}, "strip").files().at(0);
        EXPECT_EQ(clean.filename(), "photo-clean." + ext);
        EXPECT_EQ(bytes(photo), before);
        EXPECT_FALSE(Metadata::hasMetadata(clean));
        // Read with exiv2: libvips does not read EXIF that exiv2 keeps in a PNG text chunk.
        auto kept = Exiv2::ImageFactory::open(clean.string());
        kept->readMetadata();
        const Exiv2::ExifData& exif = kept->exifData();
        auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        ASSERT_NE(orientation, exif.end());
        EXPECT_EQ(orientation->toLong(0), 6);
        // A TIFF keeps its structure tags (sizes, strips) in the same directory; what the tags
        // told about camera and place is gone.
        for (const char* key : {"Exif.Image.Make", "Exif.Photo.ISOSpeedRatings",
                                "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude"})
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey(key)), exif.end()) << key;
        EXPECT_TRUE(kept->iptcData().empty());
        EXPECT_TRUE(kept->xmpData().empty());
        // Lossless formats and WebP alike: the same decoded pixels.
        const vips::VImage a = qt::open(photo.string()), b = qt::open(clean.string());
        // libvips pads the smaller image with zeros when two sizes differ, so the sizes are
        // compared before the pixels are subtracted.
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        // A largest difference of 0 also holds for lossy WebP only if the image data was carried
        // over rather than encoded again.
        EXPECT_EQ((a - b).abs().max(), 0);
    }
}

TEST_F(ImageMetaToolsTest, StripLeavesNoPngTextChunk) {
    const Path photo = fixture("notes.png", qt::coordinates(16, 8));
    // One chunk of each PNG text kind. The explicit lengths are needed because the literals
    // contain zero bytes: the iTXt header is a 5-byte keyword and its zero, two zero bytes for
    // flag and method, "en" and its zero, and the zero of an empty translated keyword, 12 in all.
    editPng(photo,
            {pngChunk("tEXt", std::string("Artist\0Ann Author", 17)),
             pngChunk("zTXt", std::string("Comment\0\0", 9) + zipped("a zipped comment")),
             pngChunk("iTXt", std::string("Title\0\0\0en\0\0", 12) + "Caf\u00e9 au lait")},
            {});
    tag(photo);
    ASSERT_TRUE(Metadata::hasMetadata(photo));
    ImageMetadata meta;
    const Path clean = run(meta, {photo}, "strip").files().at(0);
    // Searching the raw bytes works for compressed chunks too, because PNG stores the keyword
    // uncompressed in front of the text. The last keyword in the list is the one under which PNG
    // carries XMP.
    const std::string left = bytes(clean);
    for (const char* keyword : {"Artist", "Comment", "Title", "XML:com.adobe.xmp"})
        EXPECT_EQ(left.find(keyword), std::string::npos) << keyword;
    EXPECT_FALSE(Metadata::hasMetadata(clean));
    auto kept = Exiv2::ImageFactory::open(clean.string());
    kept->readMetadata();
    auto orientation = kept->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    ASSERT_NE(orientation, kept->exifData().end());
    EXPECT_EQ(orientation->toLong(0), 6);
    const vips::VImage a = qt::open(photo.string()), b = qt::open(clean.string());
    EXPECT_EQ((a - b).abs().max(), 0);
}

TEST(GifWriter, SizesFramesDelaysAndLoop) {
    ScratchDir dir;
    // This test has no fixture and handles vips images directly, so it starts the library itself.
    qt::startVips();
    const Image wide = Img::fromRgba(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255));
    const Image tall = Img::fromRgba(100, 200, std::vector<std::uint8_t>(100 * 200 * 4, 255));
    struct Case {
        std::vector<Image> frames;
        std::optional<int> cap;
        int width, height;
    };
    // Chosen so that scaling does not come out even: with a cap of 100 the height is 299 × 100 /
    // 300 = 99.67, and the expected 99 shows that it is cut down, not rounded.
    const Image odd = Img::fromRgba(300, 299, std::vector<std::uint8_t>(300 * 299 * 4, 128));
    // The canvas takes the largest width and the largest height of the frames, so 200×100 with
    // 100×200 gives 200×200. The cap limits the longer side and only shrinks: a cap of 1000 leaves
    // 200×100 alone.
    const std::vector<Case> cases = {{{wide, tall}, std::nullopt, 200, 200},
                                     {{odd, odd}, 100, 100, 99},
                                     {{wide}, 1000, 200, 100},
                                     {{wide, tall}, 100, 100, 100}};
    int n = 0;
    for (const auto& c : cases) {
        const Path to = dir / ("out" + std::to_string(n++) + ".gif");
        GIF::write(c.frames, to, 0.2, c.cap, 0);
        // With n set to -1 libvips loads all frames stacked into one tall image. The frame count
        // is then the total height divided by the page height.
        vips::VImage all =
            vips::VImage::new_from_file(to.string().c_str(), vips::VImage::option()->set("n", -1));
        // A file with a single frame may carry no page height; its full height is then the frame
        // height.
        const int pageHeight =
            all.get_typeof("page-height") ? all.get_int("page-height") : all.height();
        EXPECT_EQ(all.width(), c.width) << n;
        EXPECT_EQ(pageHeight, c.height) << n;
        EXPECT_EQ(all.height() / pageHeight, static_cast<int>(c.frames.size())) << n;
        EXPECT_EQ(all.get_int("loop"), 0);
        // The writer takes seconds and the file reports milliseconds, so 0.2 is read back as 200.
        EXPECT_EQ(all.get_array_int("delay").at(0), 200);
    }
    // The wide frame sits between transparent bands above and below.
    vips::VImage first = vips::VImage::new_from_file((dir / "out0.gif").string().c_str());
    // Without the n option only the first frame is loaded. The 100 rows of the wide frame are
    // centred on a 200-row canvas, filling rows 50 to 149, so row 10 is transparent and row 100
    // opaque.
    EXPECT_EQ(first.getpoint(100, 10).at(3), 0);
    EXPECT_EQ(first.getpoint(100, 100).at(3), 255);
    EXPECT_EQ(qt::errorMessage([&] { GIF::write({}, dir / "none.gif", 0.1, {}, 0); }),
              "Couldn\u2019t create GIF.");
}

TEST_F(ImageMetaToolsTest, CombineSizes) {
    const Path a = fixture("a.png", qt::solid(400, 300, {255, 0, 0}));
    const Path b = fixture("b.png", qt::solid(200, 100, {0, 0, 255}));
    const Path c = fixture("c.png", qt::solid(300, 300, {0, 255, 0}));
    ImageCombine combine;
    struct Case {
        std::string mode;
        std::vector<Path> files;
        Params params;
        int width, height;
    };
    // Stacks scale to the smallest shared side: 400×300 at height 100 is 133.3 wide, plus 200
    // gives 333. Grid cells default to 400 with columns from the rounded-up square root, so five
    // images make 3 by 2. A grid gap also runs round the outside: 2 × 400 + 3 × 10 = 830. Zero
    // columns act as one, and sprite ignores gap and labels.
    const std::vector<Case> cases = {
        {"horizontal", {a, b}, {}, 333, 100},
        {"vertical", {b, c}, {{"gap", "5"}}, 200, 100 + 5 + 200},
        {"grid", {a, b, c, a, b}, {}, 1200, 800},
        {"grid", {a, b}, {{"gap", "10"}}, 830, 420},
        {"grid", {a, b}, {{"cols", "0"}}, 400, 800},
        {"grid", {a}, {{"labels", "1"}}, 400, 456},
        {"sprite", {a, b}, {{"gap", "30"}, {"labels", "1"}}, 800, 400}};
    for (const auto& k : cases) {
        const Path out = run(combine, k.files, k.mode, k.params).files().at(0);
        const vips::VImage img = qt::open(out.string());
        EXPECT_EQ(img.width(), k.width) << k.mode;
        EXPECT_EQ(img.height(), k.height) << k.mode;
    }
    // The first image of a stack is on top; the background shows only where nothing is drawn.
    EXPECT_EQ(qt::pixel((out_ / "b-stitched.png").string(), 100, 50).at(2), 255);
    // The plain name belongs to the first grid case, the one with five images. At 1000, 600 lies
    // the sixth cell, in the third column and second row, which stays empty and shows opaque
    // white.
    EXPECT_EQ(qt::pixel((out_ / "a-grid.png").string(), 1000, 600),
              (std::vector<double>{255, 255, 255, 255}));
    // One image is too few for a GIF, although the grid case above accepts a single image.
    EXPECT_EQ(failure(combine, {a}, "gif"), "Add at least two images.");
    EXPECT_EQ(failure(combine, {}, "grid"), "Add at least two images.");
    EXPECT_EQ(failure(combine, {a}, "mosaic"), "Unknown mode \u201cmosaic\u201d.");
    EXPECT_EQ(failure(combine, {a, b}, "grid", {{"cell", "0"}}),
              "The cell size must be at least 1 pixel.");
    // Sizes far beyond any integer, such as 1e300, must end in the same size error as merely large
    // ones, whether they arrive through the cell size or the gap.
    for (const Params& huge : std::vector<Params>{
             {{"cell", "100000"}, {"cols", "50"}}, {{"cell", "1e300"}}, {{"gap", "1e300"}}})
        EXPECT_NE(failure(combine, {a, b}, "grid", huge).find("256 megapixels"), std::string::npos);
    EXPECT_NE(failure(combine, {a, b}, "horizontal", {{"gap", "1e300"}}).find("256 megapixels"),
              std::string::npos);
}

TEST_F(ImageMetaToolsTest, SpriteSheetAndCssClaimOneFreeNameTogether) {
    const Path red = fixture("red.png", qt::solid(400, 400, {255, 0, 0}));
    const Path green = fixture("green.png", qt::solid(400, 400, {0, 255, 0}));
    const Path blue = fixture("blue.png", qt::solid(400, 400, {0, 0, 255}));
    ImageCombine combine;
    const std::vector<Path> first = run(combine, {red, green, blue}, "sprite").files();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].filename(), "red-sprite.png");
    EXPECT_EQ(first[1].filename(), "red-sprite.css");
    // Three images give 1200 pixels, so sprites lie in a single row; the column rule of the grid
    // would have made this 800. The CSS offsets of 0, -400 and -800 follow from that.
    EXPECT_EQ(qt::open(first[0].string()).width(), 1200);
    EXPECT_EQ(bytes(first[1]),
              ".sprite { background-image: url(\"red-sprite.png\"); background-repeat: no-repeat; "
              "display: inline-block; }\n"
              ".sprite-red { width: 400px; height: 400px; background-position: -0px -0px; }\n"
              ".sprite-green { width: 400px; height: 400px; background-position: -400px -0px; }\n"
              ".sprite-blue { width: 400px; height: 400px; background-position: -800px -0px; }");
    // A style sheet of that name already there (without its sheet) is never replaced: both
    // files move on to the next name.
    std::filesystem::remove(first[0]);
    { std::ofstream(out_ / "red-sprite 2.png") << "mine"; }
    // Each earlier name is now half taken: the first by its style sheet, the second by a foreign
    // PNG. Image and style sheet must share a name because the CSS refers to the image by it, so
    // both go to 3.
    const std::vector<Path> again = run(combine, {red}, "sprite").files();
    EXPECT_EQ(again.at(0).filename(), "red-sprite 3.png");
    EXPECT_EQ(again.at(1).filename(), "red-sprite 3.css");
    EXPECT_EQ(bytes(first[1]).substr(0, 7), ".sprite");
    EXPECT_EQ(bytes(out_ / "red-sprite 2.png"), "mine");
    // The name of the removed sheet is free, but using it would pair a new image with the old
    // style sheet.
    EXPECT_FALSE(std::filesystem::exists(out_ / "red-sprite.png"));
}

TEST_F(ImageMetaToolsTest, CombineWritesAnAnimatedGif) {
    const Path a = fixture("a.png", qt::solid(40, 20, {255, 0, 0}));
    const Path b = fixture("b.png", qt::solid(20, 40, {0, 0, 255}));
    ImageCombine combine;
    // The delay parameter is in milliseconds here, whereas GIF::write takes seconds.
    const Path gif = run(combine, {a, b}, "gif", {{"delay", "200"}}).files().at(0);
    EXPECT_EQ(gif.filename(), "a-animated.gif");
    vips::VImage all =
        vips::VImage::new_from_file(gif.string().c_str(), vips::VImage::option()->set("n", -1));
    // Frames of 40×20 and 20×40 share a canvas of 40×40.
    EXPECT_EQ(all.width(), 40);
    EXPECT_EQ(all.get_int("page-height"), 40);
    EXPECT_EQ(all.get_array_int("delay"), (std::vector<int>{200, 200}));
}

TEST_F(ImageMetaToolsTest, InspectInfoPaletteAsciiAndDataUri) {
    ImageInspect inspect;
    const Path hd = fixture("shot.png", qt::solid(1920, 1080, {10, 20, 30}));
    const auto info = split(text(inspect, {hd}, "info"));
    ASSERT_EQ(info.size(), 11u);
    EXPECT_EQ(info[0], "shot.png");
    // The ratio is reduced by the greatest common divisor, 120. The megapixels below are 1920 ×
    // 1080 = 2,073,600, shown as 2.07.
    EXPECT_EQ(info[1], "Dimensions   1920 \u00d7 1080 px (16:9)");
    EXPECT_EQ(info[2], "Megapixels   2.07");
    EXPECT_EQ(info[4], "Type         image/png");
    EXPECT_EQ(info[5], "Frames       1");
    EXPECT_EQ(info[9], "DPI          72.0");
    EXPECT_EQ(info[10], "Has alpha    no");
    // A PNG that records no resolution shows 72; one that records 300 dpi (11811 pixels a
    // metre) shows that.
    const Path bare = fixture("bare.png", qt::solid(10, 10, {10, 20, 30}));
    editPng(bare, {}, {"pHYs"});
    EXPECT_EQ(split(text(inspect, {bare}, "info")).at(9), "DPI          72.0");
    const Path print = fixture("print.png", qt::solid(10, 10, {10, 20, 30}));
    // The chunk holds the horizontal and vertical density and a unit byte, where 1 means per
    // metre: 11811 × 0.0254 = 299.9994, shown as 300.0. The existing pHYs is dropped because PNG
    // allows only one.
    editPng(print, {pngChunk("pHYs", bigEndian(11811) + bigEndian(11811) + std::string(1, '\1'))},
            {"pHYs"});
    EXPECT_EQ(split(text(inspect, {print}, "info")).at(9), "DPI          300.0");
    // Three quarters one colour on top, one quarter another below.
    const vips::VImage top = qt::solid(40, 30, {200, 30, 30});
    const vips::VImage bottom = qt::solid(40, 10, {20, 20, 220});
    const Path split3 = fixture("split.png", top.join(bottom, VIPS_DIRECTION_VERTICAL));
    // The larger share comes first: 1200 of 1600 pixels is 75%. C8 1E 1E is 200, 30, 30 in
    // hexadecimal.
    EXPECT_EQ(text(inspect, {split3}, "palette", {{"colors", "2"}}),
              "#C81E1E  75.0%\n#1414DC  25.0%");
    // Only the layout is checked, not the merged colour: 7 characters for the hash and six digits,
    // then 8 for the share.
    const std::string one = text(inspect, {split3}, "palette", {{"colors", "1"}});
    EXPECT_EQ(one.size(), 15u);
    EXPECT_EQ(one.substr(7), "  100.0%");
    EXPECT_EQ(failure(inspect, {split3}, "palette", {{"colors", "0"}}),
              "The number of colors must be at least 1.");
    const Path wide = fixture("wide.png", qt::solid(600, 400, {0, 0, 0}));
    const auto art = split(text(inspect, {wide}, "ascii", {{"width", "80"}}));
    // At 80 columns the true proportion would be 53.3 rows; about half of that is used, since
    // characters are taller than they are wide.
    ASSERT_EQ(art.size(), 26u);
    EXPECT_EQ(art[0], std::string(80, '@'));
    EXPECT_EQ(text(inspect, {wide}, "ascii", {{"width", "0"}}), "");
    EXPECT_EQ(failure(inspect, {wide}, "ascii", {{"width", "-1"}}),
              "The width can\u2019t be negative.");
    // The content is still PNG. The expected image/jpeg shows that the type in the data URI
    // follows the file extension.
    const Path jpeg = in_ / "photo.jpeg";
    std::filesystem::copy_file(hd, jpeg);
    EXPECT_EQ(text(inspect, {jpeg}, "base64").rfind("data:image/jpeg;base64,", 0), 0u);
    EXPECT_EQ(failure(inspect, {}, "info"), "Add an image.");
    EXPECT_EQ(failure(inspect, {hd}, "nope"), "Unknown mode \u201cnope\u201d.");
}

TEST(ImageInspectPalette, OnlyPixelsAboveHalfAlphaCount) {
    // Premultiplied bytes: one pixel at alpha 128 (skipped), two at 129 (counted).
    const std::vector<std::uint8_t> px = {100, 0, 0, 128, 0, 100, 0, 129, 0, 100, 0, 129};
    const auto entries = ImageInspect::palette(px, 4);
    ASSERT_EQ(entries.size(), 1u);
    // The share is taken from the counted pixels, 2 of 2, not from all three.
    EXPECT_DOUBLE_EQ(entries[0].share, 1.0);
    // The colour stays premultiplied: 100/255 and not 100/129.
    EXPECT_DOUBLE_EQ(entries[0].green, 100.0 / 255);
    // With no pixel counted the result is an empty list, so there is no share to divide by zero.
    EXPECT_TRUE(ImageInspect::palette({0, 0, 0, 0}, 3).empty());
}

TEST_F(ImageMetaToolsTest, CompareNamesTheSimilarity) {
    ImageCompare compare;
    const Path a = fixture("a.png", qt::coordinates(200, 100));
    const Path copy = fixture("copy.png", qt::coordinates(200, 100));
    // The similarity appears only in the file name, with one decimal, so the name is the place to
    // check it.
    EXPECT_EQ(run(compare, {a, copy}, "diff").files().at(0).filename(),
              "a-diff-100.0pct-similar.png");
    const Path black = fixture("black.png", qt::solid(50, 50, {0, 0, 0}));
    const Path white = fixture("white.png", qt::solid(50, 50, {255, 255, 255}));
    const Path fully = run(compare, {black, white}, "diff").files().at(0);
    EXPECT_EQ(fully.filename(), "black-diff-0.0pct-similar.png");
    const std::vector<double> red = qt::pixel(fully.string(), 25, 25);
    EXPECT_EQ(red.at(0), 255);
    // Differing areas are painted mostly red; the limit on green leaves room for the exact shade.
    EXPECT_LT(red.at(1), 40);
    const Path big = fixture("big.png", qt::coordinates(400, 200));
    const Path scaled = run(compare, {a, big}, "diff").files().at(0);
    // The second image is scaled to the size of the first, so inputs of different sizes are
    // accepted and the result keeps the width of 200.
    EXPECT_EQ(qt::open(scaled.string()).width(), 200);
    EXPECT_EQ(failure(compare, {a}, "diff"), "Add exactly two images.");
}

}  // namespace
