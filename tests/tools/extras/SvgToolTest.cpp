/*
 * Tests the "svg" extra in its minify, datauri and png modes. Minifying is checked first as a
 * plain function from text to text, then through the tool, where the names of the output files
 * matter too. Rendered pictures are decoded again, so that size, colour and transparency are
 * compared as pixels. The last tests give the tool drawings that refer to other files, ask for
 * huge pictures or can't be read, and expect blank pixels or an exact message.
 */
#include <gtest/gtest.h>

#include "ExtrasTestSupport.hpp"
#include "platform/draw/Draw.hpp"
#include "tools/extras/ExtraTools.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Twice as wide as high and filled with one opaque colour, so both the scaling and any pixel
// inside can be checked.
const std::string kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
    "<rect width=\"100\" height=\"50\" fill=\"#ff0000\"/></svg>";

}  // namespace

TEST(SvgTool, MinifyRewritesInOrder) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Inputs are paired with their exact results. A run of blanks shrinks to one space, while a
    // single line break survives unless it lies between tags: in the internal subset the break
    // with two spaces becomes a space, and the lone break before "]" stays. Decimals are cut after
    // the third, so 2.99999 gives 2.999 and not 3.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- made by hand\n over lines -->\n<svg "
         "xmlns=\"http://www.w3.org/2000/svg\">\n  <metadata><rdf:RDF/></metadata>\n"
         "  <path   d=\"M 10.123456 0\"\n     fill=\"red\"/>\n</svg>\n",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M 10.123 0\" fill=\"red\"/></svg>"},
        // Numbers are cut everywhere, text and identifiers too, without rounding.
        {"<text id=\"n3.14159\">3.14159 and 2.99999</text>",
         "<text id=\"n3.141\">3.141 and 2.999</text>"},
        // One line break that is not between tags stays.
        {"<text>a\nb</text>", "<text>a\nb</text>"},
        {"<svg xmlns:inkscape=\"http://x\" inkscape:label=\"L\" sodipodi:nodetypes=\"cc\">"
         "<sodipodi:namedview id=\"v\"/></svg>",
         "<svg></svg>"},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">  <svg/>  ", "<svg/>"},
        // A declaration with an internal subset stays whole, for the entities it declares.
        {"<!DOCTYPE svg [\n  <!ENTITY ns \"http://www.w3.org/2000/svg\">\n]>\n<svg "
         "xmlns=\"&ns;\"/>",
         "<!DOCTYPE svg [ <!ENTITY ns \"http://www.w3.org/2000/svg\">\n]><svg xmlns=\"&ns;\"/>"},
        // Malformed text is rewritten all the same.
        {"<!-- never closed <svg>", "<!-- never closed <svg>"},
    };
    for (const Case& c : cases) EXPECT_EQ(SVGTool::minify(c.in), c.out) << c.in;
}

TEST(SvgTool, DataUrisEscapeAndJoinWithABlankLine) {
    ScratchDir dir;
    const Path a = dir.write("a.svg", "<svg><text fill=\"#f00\">100%\nsure</text></svg>");
    const Path b = dir.write("b.svg", "<svg/>");
    const ToolResult r = runOnFiles("svg", {a, b}, "datauri");
    // The address sits in double quotes, so those of the drawing become single ones, and the line
    // break becomes a space. "%" has to be escaped before the other characters, or the "%3C" made
    // from "<" would turn into "%253C".
    EXPECT_EQ(r.text(),
              "url(\"data:image/svg+xml,%3Csvg%3E%3Ctext fill='%23f00'%3E100%25 "
              "sure%3C/text%3E%3C/svg%3E\")\n\n"
              "url(\"data:image/svg+xml,%3Csvg/%3E\")");
    // No files give an empty text and not an error.
    EXPECT_EQ(runOnFiles("svg", {}, "datauri").text(), "");
}

TEST(SvgTool, MinifyWritesBesideTheInputAndNeverReplaces) {
    ScratchDir dir;
    const Path logo = dir.write("logo.svg", "<svg>\n  <g/>\n</svg>\n");
    const ToolResult first = runOnFiles("svg", {logo}, "minify");
    ASSERT_EQ(first.files(), std::vector<Path>{dir / "logo-min.svg"});
    EXPECT_EQ(slurp(dir / "logo-min.svg"), "<svg><g/></svg>");
    // Putting other content under the first result's name shows that the second run steps aside to
    // "logo-min 2.svg" instead of writing over it.
    std::ofstream(dir / "logo-min.svg") << "mine";
    const ToolResult second = runOnFiles("svg", {logo}, "minify");
    EXPECT_EQ(second.files(), std::vector<Path>{dir / "logo-min 2.svg"});
    EXPECT_EQ(slurp(dir / "logo-min.svg"), "mine");
}

TEST(SvgTool, PngAtAWidthKeepsTheProportions) {
    ScratchDir dir, out;
    const Path logo = dir.write("logo.svg", kDrawing);
    struct Case {
        const char* width;
        const char* name;
        int w, h;
    };
    // A width that is no number, or is 0, falls back to 1024. The cases share one output folder,
    // so their order matters: the third finds "logo-1024px.png" taken by the second and gets the
    // number 2.
    for (const Case& c :
         {Case{"512", "logo-512px.png", 512, 256}, Case{"abc", "logo-1024px.png", 1024, 512},
          Case{"0", "logo-1024px 2.png", 1024, 512}}) {
        const ToolResult r = runOnFiles("svg", {logo}, "png", {{"width", c.width}}, out.path());
        ASSERT_EQ(r.files(), std::vector<Path>{out / c.name}) << c.width;
        const Pixels p = decodePngFile(out / c.name);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        // The middle pixel is read as four bytes, so a transparent or blended result fails as well
        // as a wrong colour.
        const std::uint8_t* mid = p.at(c.w / 2, c.h / 2);
        EXPECT_EQ(std::vector<int>(mid, mid + 4), (std::vector<int>{255, 0, 0, 255}));
    }
}

TEST(SvgTool, NothingOutsideTheFileIsRead) {
    ScratchDir dir, out;
    // A red picture beside the drawing, referenced by path and by file address.
    Canvas canvas(10, 10);
    Draw::fillRect(canvas, 0, 0, 10, 10, {1, 0, 0, 1});
    const std::vector<std::uint8_t> png = canvas.png();
    const std::string red(png.begin(), png.end());
    const Path picture = dir.write("red.png", red);
    const Path svg = dir.write(
        "refs.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"20\" height=\"10\"><image width=\"10\" height=\"10\" xlink:href=\"red.png\"/>"
        "<image x=\"10\" width=\"10\" height=\"10\" xlink:href=\"file://" +
            picture.string() + "\"/></svg>");
    // Asking for the drawing's own width keeps the scale at 1, so each picture, if loaded, would
    // cover 10 of the 20 columns.
    const ToolResult r = runOnFiles("svg", {svg}, "png", {{"width", "20"}}, out.path());
    const Pixels p = decodePngFile(r.files().at(0));
    ASSERT_EQ(p.width, 20);
    // Starts at the fourth byte and steps by four, so only alpha is read. The drawing holds
    // nothing but the two pictures, so one opaque pixel would mean that a reference was followed;
    // the render itself still succeeds.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 0) << i;
}

TEST(SvgTool, RefusesPicturesPastThePixelBudgetAndUnreadableFiles) {
    ScratchDir dir, out;
    const Path tall = dir.write(
        "tall.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"100000\"/>");
    EXPECT_EQ(errorMessage([&] {
                  // The height follows from the proportions: a drawing of 1 by 100,000 at width
                  // 8192 would be 819,200,000 pixels high, so a modest width can still pass the
                  // budget.
                  runOnFiles("svg", {tall}, "png", {{"width", "8192"}}, out.path());
              }),
              "A new image of 8192 \u00d7 819200000 pixels is more than the 256 megapixels "
              "allowed.");
    const Path logo = dir.write("logo.svg", kDrawing);
    EXPECT_EQ(
        errorMessage([&] {
            // Neither side of such a picture can be given as a sensible number, so the message
            // says "too many" for both.
            runOnFiles("svg", {logo}, "png", {{"width", "1e300"}}, out.path());
        }),
        "A new image of too many \u00d7 too many pixels is more than the 256 megapixels allowed.");
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));

    const Path broken = dir.write("broken.svg", "<svg");
    EXPECT_EQ(errorMessage([&] { runOnFiles("svg", {broken}, "png", {}, out.path()); }),
              "Couldn\u2019t render broken.svg.");
    // The byte E9 is é in Latin-1, but in UTF-8 it opens a sequence that "<" can't continue. All
    // three modes refuse it in the same words.
    const Path latin1 = dir.write("latin1.svg", "<svg>\xe9</svg>");
    for (const char* mode : {"minify", "png", "datauri"})
        EXPECT_EQ(errorMessage([&] { runOnFiles("svg", {latin1}, mode, {}, out.path()); }),
                  "Couldn\u2019t read \u201clatin1.svg\u201d: it isn\u2019t UTF-8 text.");
    // Past 64 MB nothing is read at all (a sparse file costs no disk).
    const Path huge = dir / "huge.svg";
    // The temporary stream is closed at the end of the statement, so the six bytes are on file
    // before the size is changed.
    std::ofstream(huge) << "<svg/>";
    // 64 << 20 is 67,108,864 bytes; the one added makes this the smallest size past the limit.
    std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    EXPECT_EQ(errorMessage([&] { runOnFiles("svg", {huge}, "minify", {}, out.path()); }),
              "\u201chuge.svg\u201d is larger than 64 MB.");
    // A folder in place of a file fails as unreadable. Only the start of the message is compared,
    // as the rest depends on the scratch folder's name and the reason given.
    EXPECT_EQ(errorMessage([&] {
                  runOnFiles("svg", {dir.path()}, "minify", {}, out.path());
              }).rfind("Couldn\u2019t read \u201c", 0),
              0u);
}
