// QR codes, barcodes and generated pictures: the payload and module-pattern texts directly, the
// pictures through the loaded image module, read back with zxing-cpp's reader.
// The reader answers in UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <vips/vips8>

#include <array>
#include <cmath>

#include "CaseTable.hpp"
#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "core/module/ToolModules.hpp"
#include "platform/draw/PngWrite.hpp"
#include "tools/images/CodeText.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

ToolResult runTool(const Tool& tool, const std::string& text, const std::string& mode,
                   Params params = {}) {
    ToolContext context;
    const ToolInput input = tool.inputKind().kind == InputKind::Kind::none
                                ? ToolInput::makeNone()
                                : ToolInput::makeText(text);
    return tool.perform(input, mode, tool.mergedParams(params), context);
}

vips::VImage picture(const ToolResult& result) {
    qt::startVips();
    EXPECT_EQ(result.kind(), ToolResult::Kind::image);
    const std::vector<std::uint8_t>& png = result.image();
    // Decoded now: the result's bytes may be gone before the pixels are read. A grey picture is
    // stored with one channel; its pixels are read as red, green and blue like any other.
    return vips::VImage::new_from_buffer(png.data(), png.size(), "")
        .colourspace(VIPS_INTERPRETATION_sRGB)
        .copy_memory();
}

vips::VImage picture(const Tool& tool, const std::string& text, const std::string& mode,
                     Params params = {}) {
    return picture(runTool(tool, text, mode, std::move(params)));
}

std::string failure(const Tool& tool, const std::string& text, const std::string& mode,
                    Params params = {}) {
    return qt::errorMessage([&] { runTool(tool, text, mode, std::move(params)); });
}

// What zxing-cpp reads in the picture, flattened on white with a white border so that symbols
// without a quiet zone (Aztec) are found too.
std::string readBack(const vips::VImage& image) {
    vips::VImage grey = image.has_alpha() ? image.flatten(vips::VImage::option()->set(
                                                "background", std::vector<double>{255, 255, 255}))
                                          : image;
    grey = grey.colourspace(VIPS_INTERPRETATION_B_W).cast(VIPS_FORMAT_UCHAR);
    grey = grey.embed(20, 20, grey.width() + 40, grey.height() + 40,
                      vips::VImage::option()->set("extend", VIPS_EXTEND_WHITE));
    size_t size = 0;
    void* bytes = grey.write_to_memory(&size);
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(static_cast<const std::uint8_t*>(bytes), grey.width(),
                                            grey.height(), ZXing::ImageFormat::Lum),
                           ZXing::DecodeHints().setTryHarder(true));
    g_free(bytes);
    return r.isValid() ? r.text() : "(nothing read)";
}

std::vector<double> at(const vips::VImage& image, int x, int y) {
    return image.getpoint(x, y);
}

// ---- payloads ----

TEST(QrPayload, KindsEscapeTheirFields) {
    struct Case {
        const char* name;
        std::string mode;
        std::string text;
        Params params;
        std::string payload;
    };
    const Case cases[] = {
        {"wifi escapes backslash first", "wifi", "",
         Params{{"sec", "WPA"}, {"ssid", "a;b,c:d\\e"}, {"pass", "p;w"}},
         "WIFI:T:WPA;S:a\\;b\\,c\\:d\\\\e;P:p\\;w;;"},
        {"open network leaves out the password", "wifi", "ignored",
         Params{{"sec", "nopass"}, {"ssid", "cafe"}, {"pass", "secret"}}, "WIFI:T:nopass;S:cafe;;"},
        {"contact with only a name is four lines", "vcard", "", Params{{"name", "Sam"}},
         "BEGIN:VCARD\nVERSION:3.0\nFN:Sam\nEND:VCARD"},
        // A line break in a value must not start a field of its own.
        {"contact values are vCard text", "vcard", "",
         Params{{"name", "Sam\nEMAIL:evil@x"}, {"org", "A;B, C\\D"}, {"phone", "1\r\n2"}},
         "BEGIN:VCARD\nVERSION:3.0\nFN:Sam\\nEMAIL:evil@x\nORG:A\\;B\\, C\\\\D\nTEL:1\\n2\n"
         "END:VCARD"},
        {"mail without subject or body has no query", "email", "", Params{{"mail", "a@b.org"}},
         "mailto:a@b.org"},
        {"subject and body keep & # = inside", "email", "Fish & chips #1 = yes?",
         Params{{"mail", "a@b.org"}, {"subject", "Q&A"}},
         "mailto:a@b.org?subject=Q%26A&body=Fish%20%26%20chips%20%231%20%3D%20yes%3F"},
        {"body only", "email", "Hi", Params{{"mail", "x y@b.org"}}, "mailto:x%20y@b.org?body=Hi"},
        {"text as given", "text", "  https://example.com ", {}, "  https://example.com "},
        {"unknown mode reads as text", "other", "hello", {}, "hello"},
    };
    qt::forEachCase(cases, [](const Case& c) {
        EXPECT_EQ(codes::qrPayload(c.text, c.mode, c.params), c.payload);
    });
}

// ---- retail barcodes ----

TEST(EanBits, PatternsAndCheckDigits) {
    // ISO/IEC 15420's number sets for 0…9: A, and C as A's complement.
    const char* setA[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                          "0110001", "0101111", "0111011", "0110111", "0001011"};
    auto setC = [&](int d) {
        std::string s = setA[d];
        for (char& ch : s) ch = ch == '0' ? '1' : '0';
        return s;
    };
    EXPECT_EQ(codes::eanBits("1234567", "ean8"), std::string("101") + setA[1] + setA[2] + setA[3] +
                                                     setA[4] + "01010" + setC(5) + setC(6) +
                                                     setC(7) + setC(0) + "101");
    const std::string ean13 = codes::eanBits("590123412345", "ean13");
    EXPECT_EQ(ean13.size(), 95u);
    EXPECT_EQ(ean13, codes::eanBits("5901234123457", "ean13"));
    // First digit 5 takes the parity LGGLLG: digit 9 from set A, digit 0 from set B ("0100111").
    EXPECT_EQ(ean13.substr(3, 7), setA[9]);
    EXPECT_EQ(ean13.substr(10, 7), "0100111");
    // UPC-A is EAN-13 with a leading 0: parity LLLLLL, so every left digit from set A.
    const std::string upca = codes::eanBits("03600029145", "upca");
    EXPECT_EQ(upca, codes::eanBits("0036000291452", "ean13"));
    EXPECT_EQ(upca.substr(3, 7), setA[0]);
    // Digits of other scripts count with their value.
    EXPECT_EQ(codes::eanBits("\u0665\u0669\u0660\u0661\u0662\u0663\u0664\u0661\u0662\u0663\u0664"
                             "\u0665",
                             "ean13"),
              ean13);
    EXPECT_EQ(codes::checkDigit({}), 0);

    struct Case {
        const char* name;
        const char* kind;
        const char* error;
    };
    const Case errors[] = {
        {"5901234123458", "ean13", "Check digit should be 7."},
        {"5901 2341 2345", "ean13", "Digits only."},
        {"12345\u00b267", "ean8", "Digits only."},
        {"123", "ean13", "EAN13 needs 12 or 13 digits."},
        {"123", "ean8", "EAN8 needs 7 or 8 digits."},
        {"123", "upca", "UPCA needs 11 or 12 digits."},
    };
    qt::forEachCase(errors, [](const Case& c) {
        EXPECT_EQ(qt::errorMessage([&] { codes::eanBits(c.name, c.kind); }), c.error);
    });
}

// ---- pictures ----

TEST(BarcodePictures, SizesAndReadBack) {
    BarcodeTool tool;
    const vips::VImage ean = picture(tool, " 590123412345\n", "ean13");
    EXPECT_EQ(ean.width(), 791);
    EXPECT_EQ(ean.height(), 355);
    EXPECT_EQ(readBack(ean), "5901234123457");
    EXPECT_EQ(picture(tool, "590123412345", "ean13", {{"size", "100"}}).width(), 113);
    EXPECT_EQ(readBack(picture(tool, "03600029145", "upca")), "036000291452");
    EXPECT_EQ(readBack(picture(tool, "1234567", "ean8")), "12345670");

    const vips::VImage code128 = picture(tool, "ABC-123", "code128");
    EXPECT_EQ(code128.width(), 900);
    EXPECT_EQ(code128.height(), 270);
    EXPECT_EQ(readBack(code128), "ABC-123");
    EXPECT_EQ(readBack(picture(tool, "Quorvant PDF417 ✓", "pdf417")), "Quorvant PDF417 ✓");
    EXPECT_EQ(readBack(picture(tool, "Aztec 42", "aztec")), "Aztec 42");
    // Accented text reads back as typed, not as its UTF-8 bytes taken one by one.
    for (const char* mode : {"pdf417", "aztec"})
        EXPECT_EQ(readBack(picture(tool, "\u00dcn\u00efc\u00f8d\u00e9 caf\u00e9", mode)),
                  "\u00dcn\u00efc\u00f8d\u00e9 caf\u00e9")
            << mode;

    EXPECT_EQ(runTool(tool, " \n ", "ean13").text(), "");
    EXPECT_EQ(failure(tool, "caf\u00e9", "code128"), "Can\u2019t encode that text in code128.");
    // Past the largest symbol's capacity the Aztec encoder is not even tried (it would search
    // for minutes).
    const std::string aztecFull =
        "Can\u2019t encode that text in aztec. An Aztec code holds at most 3,748 digits, 3,000 "
        "capital letters, or 1,872 bytes of text outside ASCII.";
    EXPECT_EQ(failure(tool, std::string(200000, 'a'), "aztec"), aztecFull);
    // What the largest symbol holds of each kind of text, and one character more.
    auto repeated = [](const std::string& unit, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += unit;
        return out;
    };
    struct Fill {
        std::string unit;
        std::size_t most;
    };
    for (const Fill& f : {Fill{"7", 3748}, Fill{"Q", 3000}, Fill{"\u00e9", 936}}) {
        const std::string full = repeated(f.unit, f.most);
        // The largest symbol is 151 modules wide: four pixels a module.
        EXPECT_EQ(readBack(picture(tool, full, "aztec", {{"size", "604"}})), full) << f.unit;
        EXPECT_EQ(failure(tool, full + f.unit, "aztec"), aztecFull) << f.unit;
    }
    EXPECT_EQ(failure(tool, "1", "qr"), "Unknown mode \u201cqr\u201d.");
    EXPECT_EQ(failure(tool, "ABC", "code128", {{"size", "99999999"}})
                  .rfind("A new image of 99999999 \u00d7 ", 0),
              0u);
}

// The darkest ink's box within rows [top, bottom) of a grey picture: left, right, top, bottom
// (inclusive), and the ink's total (255 − level, summed).
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
    double total = 0;
};

Ink ink(const vips::VImage& image, int top, int bottom) {
    // The first band's bytes, read once: asking libvips pixel by pixel is far too slow.
    const vips::VImage grey = image.extract_band(0).cast(VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    void* memory = grey.write_to_memory(&size);
    const auto* levels = static_cast<const std::uint8_t*>(memory);
    const int width = grey.width();
    Ink box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            const double v = 255 - levels[static_cast<std::size_t>(y) * width + x];
            if (v <= 0) continue;
            box.total += v;
            if (v < 128) continue;
            box.left = box.left < 0 ? x : std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = box.top < 0 ? y : box.top;
            box.bottom = y;
        }
    g_free(memory);
    return box;
}

// Numbers typed in ASCII are drawn by the program itself from built-in digit outlines; the codes
// module lays the same number out with the interface font. Both give the same bars, and the
// number's ink lands in the same place within a pixel or two.
TEST(RetailPictures, BuiltInDigitsMatchTheLaidOutLine) {
    BarcodeTool tool;
    struct Case {
        const char* mode;
        const char* text;
        const char* size;
        const char* read;
    };
    const Case cases[] = {{"ean13", "590123412345", "900", "5901234123457"},
                          {"ean8", "1234567", "900", "12345670"},
                          {"upca", "03600029145", "300", "036000291452"},
                          {"ean13", "5901234123457", "2000", "5901234123457"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " at " + c.size);
        const Params params = tool.mergedParams({{"size", c.size}});
        const vips::VImage built = picture(tool, c.text, c.mode, params);
        ToolContext context;
        const vips::VImage laid = picture(ToolModules::perform(
            "codes", "barcode", ToolInput::makeText(c.text), c.mode, params, context));
        EXPECT_EQ(readBack(built), c.read);
        ASSERT_EQ(built.width(), laid.width());
        ASSERT_EQ(built.height(), laid.height());
        const int H = built.height();
        const int band = static_cast<int>(0.18 * H);
        // Above the number's band only bars: the same pixels, edges within a level or two.
        const int bars = H - band - 1;
        EXPECT_LE((built.extract_area(0, 0, built.width(), bars) -
                   laid.extract_area(0, 0, built.width(), bars))
                      .abs()
                      .max(),
                  2);
        // Below the guard bars only the number.
        const Ink a = ink(built, H - band / 2 + 1, H), b = ink(laid, H - band / 2 + 1, H);
        const int near = std::max(2, H / 150);
        EXPECT_NEAR(a.left, b.left, near);
        EXPECT_NEAR(a.right, b.right, near);
        EXPECT_NEAR(a.bottom, b.bottom, near);
        EXPECT_NEAR(a.total, b.total, 0.2 * b.total);
    }
    // Digits of another script are laid out by the codes module, still as a readable symbol.
    EXPECT_EQ(readBack(picture(tool,
                               "\u0665\u0669\u0660\u0661\u0662\u0663\u0664\u0661\u0662\u0663"
                               "\u0664\u0665",
                               "ean13")),
              "5901234123457");
    // Blank, refused and too large the same way as before.
    EXPECT_EQ(runTool(tool, "\t \n", "upca").text(), "");
    EXPECT_EQ(failure(tool, " 5901234123458 ", "ean13"), "Check digit should be 7.");
    EXPECT_EQ(failure(tool, "12a4567", "ean8"), "Digits only.");
    EXPECT_EQ(
        failure(tool, "590123412345", "ean13", {{"size", "99999999"}}).rfind("A new image of ", 0),
        0u);
}

TEST(QrPictures, SideMarginColoursAndRefusals) {
    QRCodeTool tool;
    const vips::VImage qr = picture(tool, "https://example.com", "text");
    EXPECT_EQ(readBack(qr), "https://example.com");
    // Version 2 (25 modules) plus 8 margin modules: the largest multiple of 33 up to 1024.
    EXPECT_EQ(qr.width(), 33 * 31);
    EXPECT_EQ(qr.width(), qr.height());
    // Too small a size still draws one pixel per module.
    EXPECT_EQ(picture(tool, "https://example.com", "text", {{"size", "10"}}).width(), 33);

    // Foreground alpha is ignored; a transparent background leaves only the margin transparent.
    const vips::VImage tinted =
        picture(tool, "https://example.com", "text", {{"fg", "#FF000080"}, {"bg", "#FFFFFF00"}});
    ASSERT_EQ(tinted.bands(), 4);
    EXPECT_EQ(at(tinted, 0, 0)[3], 0);
    const int s = tinted.width() / 33;
    // The finder pattern's top-left module is dark; the one inside its ring is light.
    EXPECT_EQ(at(tinted, 4 * s, 4 * s), (std::vector<double>{255, 0, 0, 255}));
    EXPECT_EQ(at(tinted, 5 * s, 5 * s), (std::vector<double>{255, 255, 255, 255}));

    EXPECT_EQ(runTool(tool, "", "text").text(), "");
    EXPECT_EQ(readBack(picture(tool, "", "wifi", {{"ssid", "a;b"}, {"pass", "pw"}})),
              "WIFI:T:WPA;S:a\\;b;P:pw;;");
    EXPECT_EQ(failure(tool, "x", "text", {{"ec", "X"}}), "Error correction must be L, M, Q or H.");
    EXPECT_EQ(failure(tool, std::string(3000, 'x'), "text", {{"ec", "H"}}),
              "Text too long for a QR code.");
}

// Coloured codes are written as indexed files; their pixels are exactly those of the same code
// drawn as RGBA and written by the general PNG writer: dark modules in the foreground, light ones
// in the opaque background, the margin in the background with its own alpha.
TEST(QrPictures, ColouredCodesKeepEveryPixel) {
    QRCodeTool tool;
    const std::string text = "https://example.com/colours";
    const Params small{{"size", "200"}};
    // Black on white marks where the dark modules are.
    const std::vector<std::uint8_t> plain =
        qt::decodedRgba(runTool(tool, text, "text", small).image());
    const std::size_t side = static_cast<std::size_t>(std::sqrt(plain.size() / 4));
    ASSERT_EQ(side * side * 4, plain.size());
    // The finder pattern's dark corner ends the margin on the diagonal.
    std::size_t margin = 0;
    while (margin < side && plain[(margin * side + margin) * 4] != 0) ++margin;
    ASSERT_GT(margin, 0u);
    struct Case {
        const char* fg;
        const char* bg;
        std::array<std::uint8_t, 4> dark, light, edge;
        int depth;
    };
    const Case cases[] = {
        {"#0070F3", "#FFF5E0", {0, 112, 243, 255}, {255, 245, 224, 255}, {255, 245, 224, 255}, 1},
        {"#FF000080", "#FFFFFF00", {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}, 2},
        {"#333333", "#CCCCCC80", {51, 51, 51, 255}, {204, 204, 204, 255}, {204, 204, 204, 128}, 2},
        {"#123456", "#123456", {18, 52, 86, 255}, {18, 52, 86, 255}, {18, 52, 86, 255}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fg) + " on " + c.bg);
        std::vector<std::uint8_t> rgba;
        for (std::size_t y = 0; y < side; ++y)
            for (std::size_t x = 0; x < side; ++x) {
                const bool inside =
                    x >= margin && y >= margin && x < side - margin && y < side - margin;
                const auto& p = !inside                          ? c.edge
                                : plain[(y * side + x) * 4] == 0 ? c.dark
                                                                 : c.light;
                rgba.insert(rgba.end(), p.begin(), p.end());
            }
        Params params = small;
        params.set("fg", c.fg);
        params.set("bg", c.bg);
        const std::vector<std::uint8_t> png = runTool(tool, text, "text", params).image();
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], 3);
        EXPECT_EQ(png[24], c.depth);
        const std::vector<std::uint8_t> decoded = qt::decodedRgba(png);
        EXPECT_EQ(decoded, rgba);
        EXPECT_EQ(decoded, qt::decodedRgba(encodePng(rgba.data(), static_cast<int>(side),
                                                     static_cast<int>(side))));
    }
}

TEST(GeneratedPictures, ModesDrawWhatTheySay) {
    ImageGenerator tool;
    const vips::VImage placeholder = picture(tool, "", "placeholder");
    EXPECT_EQ(placeholder.width(), 1200);
    EXPECT_EQ(placeholder.height(), 630);
    EXPECT_EQ(at(placeholder, 0, 0)[0], 0xED);
    EXPECT_EQ(at(placeholder, 0, 0)[2], 0xED);
    // The label is dark grey (0.4) on the light background: its darkest pixel.
    EXPECT_NEAR(placeholder.extract_band(0).min(), 102, 2);
    EXPECT_NEAR(picture(tool, "", "placeholder", {{"c1", "#000000"}}).extract_band(0).max(), 204,
                2);

    // Angle 90 runs top to bottom: every row one colour, colour 1 at the top.
    const vips::VImage g =
        picture(tool, "", "gradient",
                {{"w", "64"}, {"h", "32"}, {"angle", "90"}, {"c1", "#FF0000"}, {"c2", "#0000FF"}});
    for (int y : {0, 15, 31}) EXPECT_EQ(at(g, 0, y), at(g, 63, y)) << y;
    // The gradient spans the half-diagonal both ways, so the edges are a mix, mirrored.
    EXPECT_GT(at(g, 0, 0)[0], at(g, 0, 0)[2]);
    EXPECT_NEAR(at(g, 0, 0)[0], at(g, 0, 31)[2], 2);

    // Checker 100 × 50 at 40: squares at (0, 0), (80, 0) and (40, 40) from the bottom-left.
    const Params checker{
        {"w", "100"}, {"h", "50"}, {"scale", "40"}, {"c1", "#FFFFFF"}, {"c2", "#000000"}};
    const vips::VImage c = picture(tool, "", "checker", checker);
    auto fromBottom = [&](int x, int y) { return at(c, x, 49 - y)[0]; };
    EXPECT_EQ(fromBottom(10, 10), 0);
    EXPECT_EQ(fromBottom(50, 10), 255);
    EXPECT_EQ(fromBottom(90, 10), 0);
    EXPECT_EQ(fromBottom(50, 45), 0);
    EXPECT_EQ(fromBottom(10, 45), 255);
    // A pattern size below 2 is used as 2; tiny sizes still repeat square for square.
    const vips::VImage fine =
        picture(tool, "", "checker",
                {{"w", "8"}, {"h", "8"}, {"scale", "-5"}, {"c1", "#FFFFFF"}, {"c2", "#000000"}});
    EXPECT_EQ(at(fine, 0, 7)[0], 0);
    EXPECT_EQ(at(fine, 2, 7)[0], 255);

    // Vertical stripes P / 2 wide at angle 0.
    const vips::VImage st = picture(tool, "", "stripes",
                                    {{"w", "40"},
                                     {"h", "10"},
                                     {"angle", "0"},
                                     {"scale", "8"},
                                     {"c1", "#FFFFFF"},
                                     {"c2", "#000000"}});
    EXPECT_EQ(at(st, 0, 5), at(st, 0, 0));
    EXPECT_NE(at(st, 1, 5)[0], at(st, 5, 5)[0]);

    const Params noise{{"w", "64"}, {"h", "48"}};
    const ToolResult n1 = runTool(tool, "", "noise", noise);
    EXPECT_EQ(n1.image(), runTool(tool, "", "noise", noise).image());
    EXPECT_GT(picture(n1).extract_band(0).deviate(), 20);
    EXPECT_EQ(picture(tool, "", "mesh", {{"w", "300"}, {"h", "120"}}).width(), 300);
    EXPECT_EQ(picture(tool, "", "dots", {{"w", "30"}, {"h", "20"}}).height(), 20);

    EXPECT_EQ(failure(tool, "", "placeholder", {{"w", "0"}}),
              "Width and height must be 1 or more.");
    EXPECT_EQ(failure(tool, "", "checker", {{"w", "-80"}, {"scale", "40"}}),
              "Width and height must be 1 or more.");
    EXPECT_EQ(failure(tool, "", "spiral"), "Unknown mode \u201cspiral\u201d.");
}

}  // namespace
