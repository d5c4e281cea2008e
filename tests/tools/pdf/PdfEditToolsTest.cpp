// Protect, inspect, metadata, stamp, layout and compress through the loaded PDF module, and the
// layout's geometry directly.
#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "PdfFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/pdf/LayoutPlan.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so the names are sorted before tests compare them with
// literal lists. The sort goes by byte value, and a space comes before a full stop:
// "contract-protected 2.pdf" is listed ahead of "contract-protected.pdf".
std::vector<std::string> names(const Path& folder) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(folder)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// Splits with getline, so an empty line in the middle is kept as an empty string while a final
// newline adds no extra entry. Tests index the result by report line, which makes the kept blanks
// matter.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Pages of the given sizes; page k shows "<label><k>" in `font` when a label is given.
Path pagesPdf(const Path& path, const std::vector<PdfSize>& sizes, const std::string& label = "",
              const std::vector<std::string>& fonts = {"DejaVu Sans"}) {
    // The surface needs a size at creation, so `sizes` must hold at least one entry. That first
    // size is set again for page one inside the loop.
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.c_str(), sizes.front().width, sizes.front().height);
    cairo_t* cr = cairo_create(surface);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // Cairo applies a new size to the current page as long as nothing has been drawn on it, so
        // the call has to come before the text.
        cairo_pdf_surface_set_size(surface, sizes[k].width, sizes[k].height);
        if (!label.empty()) {
            // Fonts are handed out in turn: with two fonts and four pages, pages 1 and 3 take the
            // first and pages 2 and 4 the second. `fonts` must not be empty, or the modulo divides
            // by zero.
            cairo_select_font_face(cr, fonts[k % fonts.size()].c_str(), CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, 24);
            cairo_move_to(cr, 40, 80);
            cairo_show_text(cr, (label + std::to_string(k + 1)).c_str());
        }
        // Emits the page even when nothing was drawn, which is how a document without a label gets
        // its blank pages.
        cairo_show_page(cr);
    }
    // The PDF is complete on disk once the last reference to the surface is gone, so the context
    // and then the surface are released before the path is handed to a reader.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// A page of scanned-looking noise: a large RGB picture stored losslessly, with a line of text.
Path scanPdf(const Path& path, int pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(surface);
    // A fixed seed with unsigned wrap-around gives the same noise on every run. The noise keeps
    // lossless compression from shrinking the picture much, which leaves room for the compress
    // tool to gain.
    unsigned seed = 7;
    for (int k = 1; k <= pages; ++k) {
        // 1700 × 2200 pixels on a page of 612 × 792 points, or 8.5 × 11 inches, is 200 pixels per
        // inch. That lies above the 150 the balanced mode is tested against, so the picture has to
        // be scaled down.
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1700, 2200);
        unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        for (int y = 0; y < 2200; ++y)
            for (int x = 0; x < 1700; ++x) {
                seed = seed * 1103515245 + 12345;
                // The value is a base of 200, plus 0 or 30 for a checkerboard of 20 × 30 pixel
                // tiles, plus 0 to 15 of noise. It stays between 200 and 245, so it fits one byte
                // when shifted into each channel below.
                const unsigned g = 200 + ((x / 20 + y / 30) % 2) * 30 + (seed >> 16) % 16;
                // The stride counts bytes, so the row offset is added to the byte pointer first
                // and the cast to 32-bit pixels comes after. Indexing by `y * 1700` would go wrong
                // if cairo padded the rows.
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = g << 16 | g << 8 | g;
            }
        // Cairo has to be told that the pixels were changed behind its back, or it may paint
        // contents it has cached.
        cairo_surface_mark_dirty(picture);
        // The scale that fits the picture to the page is confined to this save and restore.
        // Without it the text below would be shrunk and moved along with the picture.
        cairo_save(cr);
        cairo_scale(cr, 612.0 / 1700, 792.0 / 2200);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 40, 80);
        cairo_show_text(cr, ("Scan" + std::to_string(k)).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// One image of a test document: its stored bytes and the dictionary entries beside them.
struct StoredImage {
    int width = 0;
    int height = 0;
    std::string space;   // "/DeviceRGB" or "/DeviceGray"
    std::string filter;  // "/FlateDecode" or "/DCTDecode"
    // Bytes as they go into the file, already encoded the way `filter` says. imagesPdf stores them
    // unchanged, so a mismatch between the two yields an image that can't be decoded.
    std::string data;
    std::string extra;  // more entries, e.g. "/Mask [0 0 0 0 0 0]"
};

// Compresses in zlib format, as /FlateDecode expects, by chaining a deflating pipeline into a
// memory buffer. The buffer is declared first because the deflater writes into it and must not
// outlive it.
std::string deflated(const std::string& bytes) {
    Pl_Buffer out("out");
    Pl_Flate flate("flate", &out, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Flushes what the deflater still holds and ends the buffer's data. The buffer may be taken
    // only after this.
    flate.finish();
    // getBuffer hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<Buffer> b(out.getBuffer());
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// Scanned-looking samples: grey bands of paper grain, `channels` bytes a pixel, each channel
// `tint` apart so a swap of bands shows.
std::string grain(int width, int height, int channels, int tint = 0) {
    // The cast makes the multiplication run in size_t, so a large picture doesn't overflow int.
    std::string s(static_cast<std::size_t>(width) * height * channels, '\0');
    unsigned seed = 11;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The generator steps once per pixel, not once per channel, so a grey and an RGB
            // picture of the same size share the same grain. Equal arguments give equal bytes, and
            // tests rely on that to rebuild the samples they expect.
            seed = seed * 1103515245 + 12345;
            // Bands 40 rows high alternate between 170 and 210, with 0 to 23 of noise on top, so
            // values run from 170 to 233. At tint 30 the third channel is 60 lower, 110 to 173,
            // still within a byte.
            const int g = 170 + ((y / 40) % 2) * 40 + (seed >> 16) % 24;
            for (int c = 0; c < channels; ++c)
                s[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<char>(g - c * tint);
        }
    return s;
}

// `channels` has to be 1 or 3: any value but 3 is labelled grey, and the samples would then not
// match the colour space.
StoredImage flateImage(int width, int height, int channels, int tint = 0) {
    return {width,
            height,
            channels == 3 ? "/DeviceRGB" : "/DeviceGray",
            "/FlateDecode",
            deflated(grain(width, height, channels, tint)),
            ""};
}

// A 4 × 5 inch page for each image, drawn over the whole page.
Path imagesPdf(const Path& path, const std::vector<StoredImage>& images) {
    QPDF q;
    q.emptyPDF();
    for (const StoredImage& i : images) {
        QPDFObjectHandle image = q.newStream();
        // The data is taken as already encoded and the filter is merely recorded. This also clears
        // /DecodeParms, so it must run before the loop below, which may set that key from `extra`.
        image.replaceStreamData(i.data, QPDFObjectHandle::parse(i.filter),
                                QPDFObjectHandle::newNull());
        QPDFObjectHandle dict = image.getDict();
        for (const auto& [key, value] :
             QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width " +
                                     std::to_string(i.width) + " /Height " +
                                     std::to_string(i.height) + " /ColorSpace " + i.space +
                                     " /BitsPerComponent 8 " + i.extra + " >>")
                 .getDictAsMap())
            dict.replaceKey(key, value);
        // The media box is in points, 72 to the inch, so 288 × 360 is 4 × 5 inches. An image 1200
        // pixels wide therefore shows at 300 pixels per inch.
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 288 360] /Resources << /XObject << >> >> >>"));
        // shownImages looks the picture up under this name, so the two must agree.
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
        // PDF draws an image into a unit square, and the matrix stretches that square to the full
        // page.
        page.replaceKey("/Contents", q.newStream("q 288 0 0 360 0 0 cm /Im1 Do Q"));
        QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFWriter w(q, path.c_str());
    // Replaces the file identifier, which otherwise differs from one write to the next, with a
    // fixed one, so equal images give an equal test document.
    w.setStaticID(true);
    w.write();
    return path;
}

// Each page's image: its dictionary and, when qpdf can decode it, its samples.
struct ShownImage {
    // The handle refers into the QPDF passed to shownImages, so that document must stay alive
    // while the result is in use. `samples` stays empty when decoding fails.
    QPDFObjectHandle dict;
    std::string raw;
    std::string samples;
};
// Returns one entry per page in page order, so an index into the result matches the index of the
// image given to imagesPdf. A page without an /Im1 image makes `at` throw, which fails the test.
std::vector<ShownImage> shownImages(QPDF& q) {
    std::vector<ShownImage> out;
    for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(q).getAllPages()) {
        QPDFObjectHandle image = page.getImages().at("/Im1");
        ShownImage shown{image.getDict(), "", ""};
        // The raw bytes are the encoded ones, kept apart from the decoded samples so a test can
        // tell an untouched JPEG from one that was encoded again.
        std::shared_ptr<Buffer> raw = image.getRawStreamData();
        shown.raw.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
        try {
            // The highest decode level also unpacks lossy filters such as /DCTDecode, which lesser
            // levels leave alone.
            std::shared_ptr<Buffer> decoded = image.getStreamData(qpdf_dl_all);
            shown.samples.assign(reinterpret_cast<const char*>(decoded->getBuffer()),
                                 decoded->getSize());
        } catch (const std::exception&) {
        }
        out.push_back(std::move(shown));
    }
    return out;
}

// The mean of every `channels`-th byte from `first`.
double mean(const std::string& samples, int channels, int first) {
    double sum = 0;
    std::size_t n = 0;
    // `first` picks the band: with 3 channels and `first` 1 the bytes read are 1, 4, 7 and so on,
    // the green ones. The cast to unsigned char matters where char is signed, since 200 would
    // otherwise count as -56.
    for (std::size_t i = first; i < samples.size(); i += channels, ++n)
        sum += static_cast<unsigned char>(samples[i]);
    // No samples give 0 instead of a division by zero.
    return n ? sum / n : 0;
}

// The permission value of the Apple-style flags table, read back from the file's own bits.
int flags(const Path& pdf, const std::string& password) {
    QPDF q;
    q.processFile(pdf.c_str(), password.empty() ? nullptr : password.c_str());
    // Each permission adds its own bit, so the sum identifies the set. Accessibility (32) with low
    // and high resolution printing (1 + 2) is 35, and all eight together are 255. An unencrypted
    // file also reads as 255, so tests of restrictions check encryption separately.
    return (q.allowAccessibility() ? 32 : 0) + (q.allowPrintLowRes() ? 1 : 0) +
           (q.allowPrintHighRes() ? 2 : 0) + (q.allowModifyOther() ? 4 : 0) +
           (q.allowModifyAssembly() ? 8 : 0) + (q.allowExtractAll() ? 16 : 0) +
           (q.allowModifyAnnotation() ? 64 : 0) + (q.allowModifyForm() ? 128 : 0);
}

// An empty password is passed as none at all. Any failure to open counts as false, a missing or
// damaged file as much as a wrong password, so a false result is best paired with a check that the
// right password works.
bool opensWith(const Path& pdf, const std::string& password) {
    try {
        QPDF q;
        q.processFile(pdf.c_str(), password.empty() ? nullptr : password.c_str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Unlike opensWith this lets the exception through: a file that can't be opened with the given
// password fails the test instead of reading as unencrypted.
bool encrypted(const Path& pdf, const std::string& password = "") {
    QPDF q;
    q.processFile(pdf.c_str(), password.empty() ? nullptr : password.c_str());
    return q.isEncrypted();
}

// Returns nullopt both when the document has no information dictionary and when the key is missing
// or not a string, which keeps an absent field distinct from one set to "". The file must open
// without a password.
std::optional<std::string> info(const Path& pdf, const std::string& key) {
    QPDF q;
    q.processFile(pdf.c_str());
    QPDFObjectHandle dict = q.getTrailer().getKey("/Info");
    if (!dict.isDictionary() || !dict.getKey(key).isString()) return std::nullopt;
    return dict.getKey(key).getUTF8Value();
}

// Rendered at 72 dpi: the bounding box of everything not near-white, in points from the top-left.
std::optional<layout::PixelRect> ink(const Path& pdf, int index) {
    // At 72 dpi one pixel is one point, so tests compare the rectangle directly with page sizes in
    // points. The result is empty when the page can't be rendered and also when contentRect finds
    // no ink.
    PdfRenderer r = PdfRenderer::open(pdf, "");
    std::optional<PdfPicture> p = r.render(index, 72);
    if (!p) return std::nullopt;
    return layout::contentRect(p->rgba, p->width, p->height);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own two scratch
// folders. The helpers differ in what they expect: `one` wants a written file, `text` a text
// result and `failure` a thrown error.
class PdfEditToolsTest : public ::testing::Test {
  protected:
    ToolResult run(const Tool& tool, std::vector<Path> files, const std::string& mode,
                   Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return tool.perform(ToolInput::makeFiles(std::move(files)), mode, params, context);
    }
    Path one(const Tool& tool, std::vector<Path> files, const std::string& mode,
             Params params = {}) {
        ToolResult r = run(tool, std::move(files), mode, std::move(params));
        // The streamed message is evaluated only if the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(r.failures.empty()) << r.failures.front();
        // Throws when the tool wrote nothing, which ends the test here instead of passing on a bad
        // path.
        return r.files().at(0);
    }
    std::string text(const Tool& tool, const Path& file, const std::string& mode,
                     Params params = {}) {
        return run(tool, {file}, mode, std::move(params)).text();
    }
    // Returns the message of the error thrown, or "(no error)" when the call succeeds. Entries in
    // the result's own failure list don't throw and so don't show up here.
    std::string failure(const Tool& tool, std::vector<Path> files, const std::string& mode,
                        Params params = {}) {
        return qt::errorMessage([&] { run(tool, std::move(files), mode, std::move(params)); });
    }
    Path pdf(const std::string& name, int pages, const std::string& label = "P") {
        return qt::makePdf(in_ / name, pages, label);
    }

    // Inputs live apart from outputs, so a listing of `out_` shows exactly what the tools wrote
    // and left behind.
    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

// ---- Protect, unlock, restrict

TEST_F(PdfEditToolsTest, ProtectAndRestrictSetTheFlagsOfTheToggles) {
    const Path contract = pdf("contract.pdf", 2);
    PDFSecurity tool;
    struct Case {
        Params params;
        int flags;
    };
    // No toggles give 35: accessibility and printing, but neither copying nor editing. "1", "Yes"
    // and "TRUE" switch a toggle on whatever the case. "0", "no" and the unrecognised "maybe"
    // switch it off, which leaves accessibility's 32.
    const std::vector<Case> cases = {
        {{}, 35},
        {{{"print", "1"}, {"copy", "Yes"}, {"edit", "TRUE"}}, 255},
        {{{"print", "0"}, {"copy", "no"}, {"edit", "maybe"}}, 32},
    };
    for (const Case& c : cases) {
        // A copy, because the password belongs to the protect run alone. The restrict run further
        // down uses the untouched parameters and must open without any password.
        Params protect = c.params;
        protect.values["user"] = "pw";
        const Path locked = one(tool, {contract}, "protect", protect);
        EXPECT_FALSE(opensWith(locked, "")) << c.flags;
        EXPECT_EQ(flags(locked, "pw"), c.flags);

        const Path restricted = one(tool, {contract}, "restrict", c.params);
        EXPECT_TRUE(opensWith(restricted, ""));
        EXPECT_TRUE(encrypted(restricted));
        EXPECT_EQ(flags(restricted, ""), c.flags);
    }
    // Three runs on the same input give three files per mode: a name already taken gets " 2", then
    // " 3", and nothing is overwritten.
    EXPECT_EQ(names(out_.path()),
              (std::vector<std::string>{"contract-protected 2.pdf", "contract-protected 3.pdf",
                                        "contract-protected.pdf", "contract-restricted 2.pdf",
                                        "contract-restricted 3.pdf", "contract-restricted.pdf"}));
}

TEST_F(PdfEditToolsTest, ProtectUsesAES256AndAnOwnerPasswordNobodyIsTold) {
    const Path contract = pdf("contract.pdf", 1);
    PDFSecurity tool;
    const Path locked = one(tool, {contract}, "protect", {{"user", "pw"}});
    QPDF q;
    q.processFile(locked.c_str(), "pw");
    int R = 0, P = 0;
    ASSERT_TRUE(q.isEncrypted(R, P));
    // Revision 6 of the standard security handler is the AES-256 one.
    EXPECT_EQ(R, 6);
    // The user password must not count as the owner password too, or anyone able to open the file
    // could lift its restrictions.
    EXPECT_FALSE(q.ownerPasswordMatched());

    // Only an owner password: opens freely, restricted, and the owner password lifts it.
    const Path owned = one(tool, {contract}, "protect", {{"owner", "boss"}});
    EXPECT_TRUE(opensWith(owned, ""));
    EXPECT_EQ(flags(owned, ""), 35);
    QPDF o;
    o.processFile(owned.c_str(), "boss");
    EXPECT_TRUE(o.ownerPasswordMatched());

    EXPECT_EQ(failure(tool, {contract}, "protect"), "Enter a password.");
    EXPECT_EQ(names(out_.path()),
              (std::vector<std::string>{"contract-protected 2.pdf", "contract-protected.pdf"}));
    // No input files is no error, even though the password is missing as well: the result is
    // simply empty.
    EXPECT_TRUE(run(tool, {}, "protect").files().empty());
}

TEST_F(PdfEditToolsTest, UnlockWritesAnOpenCopyAndAFailureEndsTheRun) {
    PDFSecurity tool;
    const Path locked = qt::lockPdf(pdf("plain.pdf", 2), in_ / "locked.pdf", "pw");
    const Path open = one(tool, {locked}, "unlock", {{"current", "pw"}});
    EXPECT_EQ(open.filename(), "locked-unlocked.pdf");
    EXPECT_FALSE(encrypted(open));
    EXPECT_EQ(qt::pageTexts(open), qt::labels("P", {1, 2}));
    EXPECT_EQ(failure(tool, {locked}, "unlock", {{"current", "wrong"}}),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");

    // The first file is written, the second fails, the third is never reached.
    const Path first = pdf("first.pdf", 1);
    const Path third = pdf("third.pdf", 1);
    EXPECT_EQ(failure(tool, {first, locked, third}, "restrict"),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    // The run is not rolled back. What was written before the failing file stays, and "third" has
    // no output because the error ended the loop.
    EXPECT_EQ(names(out_.path()),
              (std::vector<std::string>{"first-restricted.pdf", "locked-unlocked.pdf"}));
}

// ---- Text and info

TEST_F(PdfEditToolsTest, InfoReportsSizesByCountFontsAndDocumentInformation) {
    const PdfSize a4{595.28, 841.89}, letter{612, 792};
    // The letter page comes first but is the rarer size, so the report's order shows whether sizes
    // are sorted by count or by first appearance. The fonts alternate, which puts each of them on
    // two pages.
    const Path doc =
        pagesPdf(in_ / "doc.pdf", {letter, a4, a4, a4}, "Word", {"DejaVu Sans", "DejaVu Serif"});
    PDFInfo tool;
    const std::vector<std::string> report = lines(text(tool, doc, "info"));
    // Guards the fixed indexes below and the step back of eight lines from the end, which would
    // run out of range on a short report.
    ASSERT_GE(report.size(), 12u);
    EXPECT_EQ(report[0], "doc.pdf");
    EXPECT_EQ(report[1], "Pages          4");
    EXPECT_EQ(report[3].substr(0, 15), "PDF version    ");
    EXPECT_EQ(report[4], "Encrypted      no");
    EXPECT_EQ(report[5], "Allows copy    yes \u00b7 print yes");
    // Word1 to Word4 make 20 characters. The other three match one break between each pair of
    // neighbouring pages.
    EXPECT_EQ(report[6], "Words          4  (23 characters)");
    EXPECT_EQ(report[7], "Has text layer yes");
    EXPECT_EQ(report[8], "XObjects       0 (images and forms)");
    EXPECT_EQ(report[9], "Outline        0 top-level bookmarks");
    const std::vector<std::string> tail(report.end() - 8, report.end());
    // Millimetres are points / 72 × 25.4, rounded: 612 points are 215.9, shown as 216, and 792 are
    // 279.4, shown as 279.
    EXPECT_EQ(tail, (std::vector<std::string>{"", "Page sizes",
                                              "  3\u00d7 595 \u00d7 842 pt (210 \u00d7 297 mm)",
                                              "  1\u00d7 612 \u00d7 792 pt (216 \u00d7 279 mm)", "",
                                              "Fonts (2)", "  DejaVuSans", "  DejaVuSerif"}));
    // cairo's creation date is a PDF date: shown for people, never as the file writes it.
    const auto created = std::find_if(report.begin(), report.end(), [](const std::string& l) {
        return l.rfind("CreationDate   ", 0) == 0;
    });
    ASSERT_NE(created, report.end());
    EXPECT_EQ(created->find("D:"), std::string::npos) << *created;

    // A mode the tool doesn't know yields the info report.
    const std::string twelve = text(tool, pdf("twelve.pdf", 12), "anything");
    EXPECT_NE(twelve.find("\nPages          12\n"), std::string::npos);
    EXPECT_NE(twelve.find("\n  12\u00d7 612 \u00d7 792 pt (216 \u00d7 279 mm)\n"),
              std::string::npos);
    EXPECT_NE(twelve.back(), '\n');
}

// Dates in the document information read as moments in the user's locale and zone, however the
// writer spelled the offset; dates that do not read are shown as they are.
TEST_F(PdfEditToolsTest, InfoShowsDatesForPeopleAndOddDatesAsTheyAre) {
    const Path doc = in_ / "dated.pdf";
    {
        QPDF q;
        const Path plain = pdf("plain.pdf", 1);
        q.processFile(plain.c_str());
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        // The first three entries name one moment: 22:35:38 at +02:00 is 20:35:38 UTC. "/Reviewed"
        // has dashes, "/Printed" a thirteenth month and "/Signed" stray letters after the zone, so
        // these three must come back unchanged. A year alone is still a date that reads.
        const std::vector<std::pair<std::string, std::string>> dates = {
            {"/CreationDate", "D:20261215203538Z'"},
            {"/ModDate", "D:20261215223538+02'00'"},
            {"/Stamped", "20261215203538Z"},
            {"/Reviewed", "D:2026-12-15"},
            {"/Printed", "D:20261315203538Z"},
            {"/Signed", "D:20261215203538Zoo"},
            {"/Year", "D:2026"},
        };
        for (const auto& [key, value] : dates)
            dict.replaceKey(key, QPDFObjectHandle::newString(value));
        q.getTrailer().replaceKey("/Info", q.makeIndirectObject(dict));
        QPDFWriter w(q, doc.c_str());
        w.write();
    }
    PDFInfo tool;
    // Keyed by the label padded to 15 columns, so lookups must carry the exact trailing spaces. A
    // lookup that misses inserts an empty string, which the checks below then report as a
    // mismatch.
    std::map<std::string, std::string> shown;
    for (const std::string& line : lines(text(tool, doc, "info")))
        if (line.size() > 15) shown[line.substr(0, 15)] = line.substr(15);
    const std::string moment = shown["CreationDate   "];
    // Only the year, minutes and seconds are looked for, since the hour and the layout depend on
    // the zone and locale of the machine.
    EXPECT_NE(moment.find("2026"), std::string::npos) << moment;
    EXPECT_NE(moment.find("35:38"), std::string::npos) << moment;
    EXPECT_EQ(moment.find("D:"), std::string::npos) << moment;
    // The same moment written with another offset, or without "D:", reads the same.
    EXPECT_EQ(shown["ModDate        "], moment);
    EXPECT_EQ(shown["Stamped        "], moment);
    EXPECT_EQ(shown["Reviewed       "], "D:2026-12-15");
    EXPECT_EQ(shown["Printed        "], "D:20261315203538Z");
    EXPECT_EQ(shown["Signed         "], "D:20261215203538Zoo");
    EXPECT_NE(shown["Year           "].find("2026"), std::string::npos);
    EXPECT_EQ(shown["Year           "].find("D:"), std::string::npos);
}

TEST_F(PdfEditToolsTest, InfoOfALockedOrBlankDocument) {
    PDFInfo tool;
    PDFSecurity secure;
    const Path locked = one(secure, {pdf("plain.pdf", 1)}, "protect", {{"user", "pw"}});
    EXPECT_EQ(failure(tool, {locked}, "info"),
              "\u201cplain-protected.pdf\u201d is password protected. Enter its password.");
    const std::vector<std::string> report = lines(text(tool, locked, "info", {{"password", "pw"}}));
    EXPECT_EQ(report[4], "Encrypted      yes");
    // The same defaults as flag value 35: printing allowed, copying not.
    EXPECT_EQ(report[5], "Allows copy    no \u00b7 print yes");

    const Path blank = pagesPdf(in_ / "blank.pdf", {{612, 792}, {612, 792}});
    const std::vector<std::string> scanned = lines(text(tool, blank, "info"));
    EXPECT_EQ(scanned[6], "Words          0  (0 characters)");
    EXPECT_EQ(scanned[7], "Has text layer no \u00b7 scanned? try OCR");
    EXPECT_EQ(scanned.back(), "Fonts (0)");
    EXPECT_EQ(text(tool, blank, "text"), "");
    // Every page gets its heading even without text. Each heading is followed by a blank line and
    // the page's text, and pages are joined by another blank line, so two empty pages leave four
    // newlines between the headings.
    EXPECT_EQ(text(tool, blank, "markdown"), "## Page 1\n\n\n\n## Page 2\n\n");
    EXPECT_EQ(failure(tool, {}, "info"), "Add a PDF.");
}

TEST_F(PdfEditToolsTest, TextSeparatesPagesAndMarkdownHeadsEach) {
    PDFInfo tool;
    // The middle page has no text: it adds no separator.
    const Path doc = in_ / "mixed.pdf";
    {
        const Path a = pdf("a.pdf", 1, "A");
        const Path blank = pagesPdf(in_ / "b.pdf", {{612, 792}});
        const Path c = pdf("c.pdf", 1, "C");
        PDFMerge merge;
        fs::copy_file(one(merge, {a, blank, c}, "merge", {{"bookmarks", "0"}}), doc);
    }
    const std::string plain = text(tool, doc, "text");
    const std::size_t separator = plain.find("\n\n\f\n\n");
    ASSERT_NE(separator, std::string::npos);
    // The form feed sits two characters into the separator, so the search for another starts just
    // behind it. Three pages with one empty page leave a single separator.
    EXPECT_EQ(plain.find('\f', separator + 3), std::string::npos);
    EXPECT_NE(plain.find("A1"), std::string::npos);
    EXPECT_NE(plain.find("C1", separator), std::string::npos);
    const std::string markdown = text(tool, doc, "markdown");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(markdown.rfind("## Page 1\n\nA1", 0), 0u);
    EXPECT_NE(markdown.find("\n\n## Page 2\n\n"), std::string::npos);
    EXPECT_NE(markdown.find("\n\n## Page 3\n\nC1"), std::string::npos);
}

// ---- Metadata

TEST_F(PdfEditToolsTest, EditSetsGivenFieldsAndJoinsKeywords) {
    PDFMetadataTool tool;
    const Path doc = pdf("doc.pdf", 1);
    // The keywords split at commas, empty parts are dropped and the rest trimmed, so ",a, b ,,c,"
    // becomes "a, b, c". The author is a single space, which is not empty and is therefore
    // written.
    const Path edited = one(tool, {doc}, "edit",
                            {{"title", "Report"}, {"author", " "}, {"keywords", ",a, b ,,c,"}});
    EXPECT_EQ(edited.filename(), "doc-edited.pdf");
    EXPECT_EQ(info(edited, "/Title"), "Report");
    EXPECT_EQ(info(edited, "/Author"), " ");
    EXPECT_EQ(info(edited, "/Keywords"), "a, b, c");
    EXPECT_EQ(info(edited, "/Producer"), info(doc, "/Producer"));
    EXPECT_EQ(qt::pageTexts(edited), qt::labels("P", {1}));

    // Empty values keep what is there; an unknown mode edits too.
    const Path again = one(tool, {edited}, "other", {{"keywords", "a, ,b"}});
    EXPECT_EQ(again.filename(), "doc-edited-edited.pdf");
    EXPECT_EQ(info(again, "/Title"), "Report");
    // Empty parts are dropped before trimming. The middle part of "a, ,b" is a space, so it
    // survives the first step, is trimmed to nothing and still gets its separators: "a, , b".
    EXPECT_EQ(info(again, "/Keywords"), "a, , b");
    // ",,," is not an empty value, so it is applied. All its parts are dropped, and the field is
    // set to "" where an empty value would have kept the old keywords.
    EXPECT_EQ(info(one(tool, {again}, "edit", {{"keywords", ",,,"}}), "/Keywords"), "");
}

// A protected document's edited copy opens with the same password and keeps its restrictions.
TEST_F(PdfEditToolsTest, EditKeepsThePasswordAndThePermissions) {
    const Path plain = pdf("plain.pdf", 2);
    const Path locked = in_ / "locked.pdf";
    // The user password is "user" and the owner password "owner". Printing and modifying are
    // switched off so that the flags differ from the tool's own defaults and a copy protected
    // afresh with those defaults would show.
    ASSERT_TRUE(qt::qpdf("--encrypt user owner 256 --print=none --modify=none -- '" +
                         plain.string() + "' '" + locked.string() + "'"));
    PDFMetadataTool tool;
    const Path edited = one(tool, {locked}, "edit", {{"title", "Plan"}, {"password", "user"}});
    EXPECT_FALSE(opensWith(edited, ""));
    EXPECT_FALSE(opensWith(edited, "wrong"));
    ASSERT_TRUE(opensWith(edited, "user"));
    EXPECT_TRUE(encrypted(edited, "user"));
    EXPECT_EQ(flags(edited, "user"), flags(locked, "user"));
    EXPECT_TRUE(opensWith(edited, "owner"));
    QPDF q;
    q.processFile(edited.c_str(), "user");
    EXPECT_EQ(q.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Plan");
    int revision = 0, permissions = 0;
    EXPECT_TRUE(q.isEncrypted(revision, permissions));
    EXPECT_EQ(revision, 6);
    EXPECT_EQ(qt::pageTexts(edited, "user"), qt::labels("P", {1, 2}));

    // Removing everything keeps the protection too.
    const Path clean = one(tool, {locked}, "strip", {{"password", "owner"}});
    EXPECT_FALSE(opensWith(clean, ""));
    EXPECT_EQ(flags(clean, "user"), flags(locked, "user"));
}

TEST_F(PdfEditToolsTest, RemoveAllDropsTheInformationAndTheXmpStream) {
    const Path doc = in_ / "xmp.pdf";
    {
        // The block closes the document and its writer before the tool reads the file.
        QPDF q;
        const Path plain = pdf("plain.pdf", 1);
        q.processFile(plain.c_str());
        QPDFObjectHandle xmp = q.newStream(
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><dc:title>Secret plan</dc:title></x:xmpmeta>");
        xmp.replaceDict(QPDFObjectHandle::parse("<< /Type /Metadata /Subtype /XML >>"));
        q.getRoot().replaceKey("/Metadata", xmp);
        // The handle shares its object with the document, so the keys replaced below change the
        // information dictionary in place.
        QPDFObjectHandle infoDict = q.getTrailer().getKey("/Info");
        infoDict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Secret plan"));
        infoDict.replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Alex"));
        QPDFWriter w(q, doc.c_str());
        w.write();
    }
    PDFMetadataTool tool;
    const Path clean = one(tool, {doc}, "strip");
    EXPECT_EQ(clean.filename(), "xmp-clean.pdf");
    QPDF q;
    q.processFile(clean.c_str());
    EXPECT_FALSE(q.getRoot().hasKey("/Metadata"));
    QPDFObjectHandle infoDict = q.getTrailer().getKey("/Info");
    // The whole key set is compared, so any field left over fails the test. The two that remain
    // are present but empty.
    EXPECT_EQ(infoDict.getKeys(), (std::set<std::string>{"/Creator", "/Producer"}));
    EXPECT_EQ(infoDict.getKey("/Producer").getUTF8Value(), "");
    EXPECT_EQ(infoDict.getKey("/Creator").getUTF8Value(), "");
    std::ifstream in(clean, std::ios::binary);
    // The raw bytes are searched as well, because text left in an object nothing refers to would
    // not show up through the dictionaries.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Secret plan"), std::string::npos);
}

// ---- Stamp

TEST_F(PdfEditToolsTest, StampTokensNumbersAndBates) {
    PDFStamp tool;
    const Path three = pdf("three.pdf", 3);
    const Path numbers = one(tool, {three}, "numbers", {{"start", "5"}});
    EXPECT_EQ(numbers.filename(), "three-numbers.pdf");
    const std::vector<std::string> texts = qt::pageTexts(numbers);
    ASSERT_EQ(texts.size(), 3u);
    // The total is the last number printed, not the page count: three pages starting at 5 run to 5
    // + 3 - 1 = 7.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(texts[k].find("Page " + std::to_string(5 + k) + " of 7"), std::string::npos)
            << texts[k];

    const std::vector<std::string> bates = qt::pageTexts(one(tool, {three}, "bates"));
    EXPECT_NE(bates[0].find("ABC000001"), std::string::npos);
    EXPECT_NE(bates[2].find("ABC000003"), std::string::npos);
    const std::vector<std::string> zero = qt::pageTexts(
        one(tool, {three}, "bates", {{"prefix", ""}, {"digits", "3"}, {"start", "0"}}));
    EXPECT_NE(zero[0].find("000"), std::string::npos);
    // The digit count is a minimum width. 1234 with two digits keeps all four, since cutting it
    // would make numbers ambiguous.
    const std::vector<std::string> wide =
        qt::pageTexts(one(tool, {three}, "bates", {{"digits", "2"}, {"start", "1234"}}));
    EXPECT_NE(wide[0].find("ABC1234"), std::string::npos);

    // The start is 1 here, so the second page reads 2/3. The date is matched by its shape, as its
    // value changes with the day of the run.
    const std::vector<std::string> header = qt::pageTexts(
        one(tool, {three}, "headerfooter",
            {{"header", "{file} | {n}/{total} | {date}"}, {"footer", ""}, {"start", "1"}}));
    EXPECT_NE(header[1].find("three"), std::string::npos);
    EXPECT_NE(header[1].find("2/3"), std::string::npos);
    EXPECT_TRUE(std::regex_search(header[1], std::regex(R"(\d{4}-\d\d-\d\d)"))) << header[1];
    EXPECT_EQ(failure(tool, {three}, "bates", {{"digits", "13"}}),
              "three.pdf: Bates numbers can have at most 12 digits.");
}

TEST_F(PdfEditToolsTest, StampPositionsFollowTheCode) {
    PDFStamp tool;
    // One upright and one wide page, so a position computed from the wrong side or from the first
    // page's size misses on the other.
    const Path blank = pagesPdf(in_ / "blank.pdf", {{612, 792}, {792, 612}});
    struct Case {
        std::string pos;
        char horizontal;  // l, c, r
        bool top;
    };
    // The last case has an empty position, which must fall back to bottom centre.
    for (const Case& c : std::vector<Case>{
             {"bl", 'l', false}, {"br", 'r', false}, {"tc", 'c', true}, {"", 'c', false}}) {
        const Path out =
            one(tool, {blank}, "numbers", {{"pos", c.pos}, {"format", "Wide text 88"}});
        for (int page = 0; page < 2; ++page) {
            // The expected width and height in points, equal to pixels because ink renders at 72
            // dpi.
            const double w = page == 0 ? 612 : 792, h = page == 0 ? 792 : 612;
            std::optional<layout::PixelRect> r = ink(out, page);
            ASSERT_TRUE(r) << c.pos;
            const double centreX = r->x + r->width / 2.0;
            if (c.horizontal == 'l') {
                EXPECT_NEAR(r->x, 28, 3) << c.pos;
            }
            if (c.horizontal == 'r') {
                EXPECT_NEAR(r->x + r->width, w - 28, 3) << c.pos;
            }
            if (c.horizontal == 'c') {
                EXPECT_NEAR(centreX, w / 2, 3) << c.pos;
            }
            // Top: the line's box hangs 28 points below the edge; bottom: it is centred on a
            // line 28 points above the edge.
            if (c.top) {
                EXPECT_GE(r->y, 28) << c.pos;
                EXPECT_LE(r->y, 34) << c.pos;
            } else {
                EXPECT_NEAR(r->y + r->height / 2.0, h - 28, 3) << c.pos;
            }
        }
    }
}

TEST_F(PdfEditToolsTest, WatermarkIsCentredTurnedAndTranslucent) {
    PDFStamp tool;
    const Path blank = pagesPdf(in_ / "blank.pdf", {{595, 842}});
    for (const auto& [angle, wide] :
         std::vector<std::pair<std::string, bool>>{{"0", true}, {"90", false}}) {
        const Path out = one(tool, {blank}, "watermark", {{"angle", angle}, {"opacity", "50"}});
        // Only the start of the name is checked, as the second angle's file meets the first one's
        // name and gets a number.
        EXPECT_EQ(out.stem().string().rfind("blank-watermarked", 0), 0u);
        std::optional<layout::PixelRect> r = ink(out, 0);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->x + r->width / 2.0, 595 / 2.0, 4) << angle;
        EXPECT_NEAR(r->y + r->height / 2.0, 842 / 2.0, 8) << angle;
        // "CONFIDENTIAL" is 12 characters: 595 / 12 × 1.4 points high letters, about 8 wide.
        if (wide)
            EXPECT_GT(r->width, 4 * r->height);
        else
            EXPECT_GT(r->height, 4 * r->width);
        // Grey 0.3 at half opacity over white.
        PdfRenderer renderer = PdfRenderer::open(out, "");
        const PdfPicture picture = *renderer.render(0, 72);
        // Looks at the red byte of each pixel, which is enough for a grey mark. The darkest pixel
        // is taken because the edges of the letters are blended with the paper.
        int darkest = 255;
        for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
            darkest = std::min<int>(darkest, picture.rgba[i]);
        // Half of grey 0.3 plus half of white is 0.65, and 0.65 × 255 is about 166.
        EXPECT_NEAR(darkest, 255 * (1 - 0.5 * 0.7), 6);
    }
}

// The watermark's size suits a few letters across the diagonal; a level, upright or long line
// shrinks until it stays on the page, whatever the angle or the page's shape.
TEST_F(PdfEditToolsTest, WatermarkStaysInsideThePageAtEveryAngle) {
    PDFStamp tool;
    const Path pages = pagesPdf(in_ / "pages.pdf", {{595, 842}, {842, 595}, {300, 300}});
    // Two texts at four angles give eight files, each with an upright, a wide and a square page,
    // so 24 placements are checked against the page edges.
    for (const std::string text : {"DRAFT", "CONFIDENTIAL DOCUMENT"})
        for (const std::string angle : {"0", "45", "90", "-30"}) {
            const Path out = one(tool, {pages}, "watermark",
                                 {{"text", text}, {"angle", angle}, {"opacity", "100"}});
            for (int page = 0; page < 3; ++page) {
                const double w = page == 1 ? 842 : page == 0 ? 595 : 300;
                const double h = page == 0 ? 842 : page == 1 ? 595 : 300;
                std::optional<layout::PixelRect> r = ink(out, page);
                ASSERT_TRUE(r) << text << " " << angle;
                const std::string where =
                    text + " at " + angle + " on page " + std::to_string(page + 1);
                EXPECT_GE(r->x, 5) << where;
                EXPECT_GE(r->y, 5) << where;
                EXPECT_LE(r->x + r->width, w - 5) << where;
                EXPECT_LE(r->y + r->height, h - 5) << where;
                // Still a watermark: it spans most of the page one way or the other.
                EXPECT_GT(std::max(r->width / w, r->height / h), 0.5) << where;
            }
        }
}

TEST_F(PdfEditToolsTest, StampRefusesWhatItCannotDrawAndStopsWhenCancelled) {
    PDFStamp tool;
    const Path doc = pdf("doc.pdf", 3);
    EXPECT_EQ(failure(tool, {doc}, "numbers", {{"size", "1e300"}}),
              "doc.pdf: Choose a font size of at most 14,400 points.");
    // An unknown mode names the output; one that is no plain word never reaches a path.
    EXPECT_EQ(one(tool, {doc}, "plain").filename(), "doc-plain.pdf");
    EXPECT_EQ(failure(tool, {doc}, "../../escape"),
              "doc.pdf: Unknown mode \u201c../../escape\u201d.");

    std::stop_source stop;
    // The stop is requested before the run begins, so the tool must notice it before it writes its
    // output.
    stop.request_stop();
    ToolContext context;
    context.outputDirectory = out_.path();
    context.stop = stop.get_token();
    EXPECT_THROW(tool.perform(ToolInput::makeFiles({doc}), "numbers", {}, context), Cancelled);
    // The single successful run above left the only file: neither the refused runs nor the
    // cancelled one wrote anything.
    EXPECT_EQ(names(out_.path()), (std::vector<std::string>{"doc-plain.pdf"}));
}

// ---- Layout

TEST(PdfLayoutPlanTest, NupCellsAndSheets) {
    const PdfSize a4{595.28, 841.89};
    const std::vector<PdfSize> five(5, PdfSize{612, 792});
    // Two per sheet turns the A4 sheet on its side. Five pages need three sheets, the last holding
    // one.
    const std::vector<PdfSheet> two = layout::nup(five, 2, a4);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_DOUBLE_EQ(two[0].size.width, 841.89);
    EXPECT_DOUBLE_EQ(two[0].size.height, 595.28);
    ASSERT_EQ(two[0].placed.size(), 2u);
    // Each cell is half of 841.89, or 420.945, wide with 8 points kept free on every side. The
    // second cell's content therefore starts 8 past the middle and is 16 narrower than the cell.
    EXPECT_NEAR(two[0].placed[1].target.x, 420.945 + 8, 1e-9);
    EXPECT_NEAR(two[0].placed[1].target.width, 420.945 - 16, 1e-9);
    EXPECT_NEAR(two[0].placed[1].target.height, 595.28 - 16, 1e-9);
    ASSERT_EQ(two[2].placed.size(), 1u);
    EXPECT_EQ(two[2].placed[0].page, 4);
    EXPECT_NEAR(two[2].placed[0].target.x, 8, 1e-9);

    const std::vector<PdfSheet> four = layout::nup(five, 4, a4);
    EXPECT_DOUBLE_EQ(four[0].size.width, 595.28);
    // Pages 1, 2 on the top row, 3, 4 below.
    EXPECT_GT(four[0].placed[0].target.y, four[0].placed[2].target.y);
    EXPECT_DOUBLE_EQ(four[0].placed[0].target.y, four[0].placed[1].target.y);
    EXPECT_LT(four[0].placed[0].target.x, four[0].placed[1].target.x);

    const std::vector<PdfSheet> six = layout::nup(std::vector<PdfSize>(6, a4), 6, a4);
    ASSERT_EQ(six.size(), 1u);
    EXPECT_DOUBLE_EQ(six[0].size.width, 841.89);
    // Six pages make three columns by two rows, so index 3 opens the bottom row and sits 8 points
    // from both the left and the bottom edge.
    EXPECT_NEAR(six[0].placed[3].target.x, 8, 1e-9);
    EXPECT_NEAR(six[0].placed[3].target.y, 8, 1e-9);

    for (std::int64_t per : {0, -1, 3, 10, 16})
        EXPECT_EQ(qt::errorMessage([&] { layout::nup(five, per, a4); }),
                  "Choose 2, 4, 6 or 9 pages per sheet.")
            << per;
}

TEST(PdfLayoutPlanTest, BookletSidesResizeAndMargins) {
    const PdfSize a4{595.28, 841.89};
    // Lists each side as its left and right page numbers, counted from 1, with 0 for a blank half.
    auto order = [&](int pages) {
        std::vector<std::pair<int, int>> sides;
        for (const PdfSheet& s : layout::booklet(std::vector<PdfSize>(pages, a4), a4)) {
            int left = 0, right = 0;
            // The left half starts at exactly 0, so an equality test on the double tells the
            // halves apart. A margin added to booklet would send every page to `right`.
            for (const PdfPlacement& p : s.placed) (p.target.x == 0 ? left : right) = p.page + 1;
            EXPECT_DOUBLE_EQ(s.size.width, 841.89);
            sides.emplace_back(left, right);
        }
        return sides;
    };
    using Sides = std::vector<std::pair<int, int>>;
    // Two sheets of paper with two sides each. On every side the two numbers add up to 9, one more
    // than the page count, which is what makes the folded stack read in order.
    EXPECT_EQ(order(8), (Sides{{8, 1}, {2, 7}, {6, 3}, {4, 5}}));
    // The count is padded to a multiple of four. Five pages are laid out as eight, with 6, 7 and 8
    // left blank.
    EXPECT_EQ(order(5), (Sides{{0, 1}, {2, 0}, {0, 3}, {4, 5}}));
    // The back of the sheet is kept although both its halves are blank, so fronts and backs stay
    // paired when printed.
    EXPECT_EQ(order(1), (Sides{{0, 1}, {0, 0}}));
    EXPECT_TRUE(order(0).empty());

    const std::vector<PdfSheet> resized =
        layout::resize({{595.28, 419.53}, {419.53, 595.28}, {500, 500}}, a4);
    EXPECT_DOUBLE_EQ(resized[0].size.width, 841.89);
    EXPECT_DOUBLE_EQ(resized[1].size.width, 595.28);
    EXPECT_DOUBLE_EQ(resized[2].size.width, 595.28);

    const std::vector<PdfSheet> margins = layout::margins({{612, 792}}, 36);
    EXPECT_DOUBLE_EQ(margins[0].size.width, 684);
    EXPECT_DOUBLE_EQ(margins[0].size.height, 864);
    EXPECT_DOUBLE_EQ(margins[0].placed[0].target.x, 36);
    EXPECT_DOUBLE_EQ(margins[0].placed[0].target.y, 36);

    // 612 + 2 × 7000 is 14,612, above the limit. With -400 the width would be 612 - 800 = -188,
    // which the next check refuses. A margin of -36 is allowed and trims the page to 540 × 720.
    EXPECT_EQ(qt::errorMessage([&] {
                  layout::checkSheets(layout::margins({{612, 792}}, 7000));
              }),
              "Page 1 would be larger than 14,400 points, the most a PDF page can be.");
    EXPECT_EQ(qt::errorMessage([&] {
                  layout::checkSheets(layout::margins({{612, 792}}, -400));
              }),
              "Page 1 would have no area left.");
    EXPECT_EQ(qt::errorMessage([&] {
                  layout::checkSheets(layout::margins({{612, 792}}, -36));
              }),
              "(no error)");
}

TEST(PdfLayoutPlanTest, ContentRectAndCrop) {
    // 10 × 8 pixels, one dark pixel at (6, 2) and one light grey that counts as white.
    std::vector<std::uint8_t> rgba(10 * 8 * 4, 255);
    EXPECT_FALSE(layout::contentRect(rgba, 10, 8));
    // Sets the three colour bytes and leaves alpha at 255.
    auto set = [&](int x, int y, std::uint8_t v) {
        for (int c = 0; c < 3; ++c) rgba[(y * 10 + x) * 4 + c] = v;
    };
    set(1, 1, 245);
    // 245 still counts as paper, while 244 below counts as ink. This pins down the threshold on
    // both sides.
    EXPECT_FALSE(layout::contentRect(rgba, 10, 8));
    set(6, 2, 244);
    set(7, 5, 0);
    // Ink at (6, 2) and (7, 5) spans columns 6 to 7 and rows 2 to 5. Both ends are included, hence
    // a width of 2 and a height of 4.
    const std::optional<layout::PixelRect> r = layout::contentRect(rgba, 10, 8);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 6);
    EXPECT_EQ(r->y, 2);
    EXPECT_EQ(r->width, 2);
    EXPECT_EQ(r->height, 4);

    // A 100 × 80 point page rendered at 10 × 8 pixels: 10 points a pixel.
    const PdfSheet cut = layout::cropped(0, {100, 80}, r, 10, 8);
    // Two pixels of ink are 20 points and four are 40, with 8 points of padding added on each
    // side.
    EXPECT_DOUBLE_EQ(cut.size.width, 20 + 16);
    EXPECT_DOUBLE_EQ(cut.size.height, 40 + 16);
    EXPECT_DOUBLE_EQ(cut.placed[0].target.x, -(60 - 8));
    // The ink ends at pixel row 6 of 8, counted from the top, which leaves 2 rows or 20 points
    // below it. The offset is measured from the bottom edge, as PDF coordinates are, and lessened
    // by the padding.
    EXPECT_DOUBLE_EQ(cut.placed[0].target.y, -(20 - 8));
    // Without any ink there is nothing to cut around, so the page keeps its full size and place.
    const PdfSheet whole = layout::cropped(0, {100, 80}, std::nullopt, 10, 8);
    EXPECT_DOUBLE_EQ(whole.size.width, 100);
    EXPECT_DOUBLE_EQ(whole.placed[0].target.x, 0);
}

TEST_F(PdfEditToolsTest, LayoutKeepsTextAndRefusesBeforeWriting) {
    PDFLayout tool;
    const Path eight = pdf("eight.pdf", 8);
    const std::vector<std::string> sides = qt::pageTexts(one(tool, {eight}, "booklet"));
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_NE(sides[0].find("P8"), std::string::npos);
    EXPECT_NE(sides[0].find("P1"), std::string::npos);
    EXPECT_NE(sides[1].find("P7"), std::string::npos);
    EXPECT_EQ(qt::pageTexts(one(tool, {eight}, "nup", {{"per", "9"}})).size(), 1u);
    PdfDocument nup = PdfDocument::open(one(tool, {eight}, "nup", {{"per", "4"}}), "");
    EXPECT_EQ(nup.pageCount(), 2);
    EXPECT_NEAR(nup.pageSize(0).width, 595.28, 0.01);

    // A page with one small mark is cut around it.
    const Path mark = in_ / "mark.pdf";
    {
        cairo_surface_t* surface = cairo_pdf_surface_create(mark.c_str(), 612, 792);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, 300, 400, 40, 20);
        cairo_fill(cr);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    PdfDocument cropped = PdfDocument::open(one(tool, {mark}, "autocrop"), "");
    // The mark is 40 × 20 points, and 8 points of padding on each side make 56 × 36. The tolerance
    // allows for edges found on a pixel grid.
    EXPECT_NEAR(cropped.pageSize(0).width, 56, 2.5);
    EXPECT_NEAR(cropped.pageSize(0).height, 36, 2.5);

    // Taken after the successful runs, so the comparison at the end shows that the three refused
    // ones left no file, not even a partial one.
    const std::vector<std::string> before = names(out_.path());
    EXPECT_EQ(failure(tool, {eight}, "nup", {{"per", "0"}}),
              "eight.pdf: Choose 2, 4, 6 or 9 pages per sheet.");
    EXPECT_EQ(failure(tool, {eight}, "fold"), "eight.pdf: Unknown mode \u201cfold\u201d.");
    EXPECT_EQ(failure(tool, {eight}, "margins", {{"margin", "1e9"}}),
              "eight.pdf: Page 1 would be larger than 14,400 points, the most a PDF page can be.");
    EXPECT_EQ(names(out_.path()), before);
}

// ---- Compress

TEST_F(PdfEditToolsTest, BalancedShrinksImagesAndKeepsText) {
    PDFCompress tool;
    const Path scans = scanPdf(in_ / "scans.pdf", 2);
    const Path out = one(tool, {scans}, "balanced");
    EXPECT_EQ(out.filename(), "scans-compressed.pdf");
    EXPECT_LT(fs::file_size(out) * 2, fs::file_size(scans));
    EXPECT_EQ(qt::pageTexts(out), qt::labels("Scan", {1, 2}));
    // Each picture is JPEG at most 150 pixels per inch of its 8.5 × 11 inch page.
    QPDF q;
    q.processFile(out.c_str());
    // Counted so that the test can't pass with the images lost and the checks in the loop skipped.
    int images = 0;
    for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(q).getAllPages())
        for (auto& [name, image] : page.getImages()) {
            ++images;
            EXPECT_EQ(image.getDict().getKey("/Filter").unparse(), "/DCTDecode");
            EXPECT_LE(image.getDict().getKey("/Width").getIntValue(), 1275);
            EXPECT_LE(image.getDict().getKey("/Height").getIntValue(), 1650);
        }
    EXPECT_EQ(images, 2);

    // Re-saving an already compact file gains nothing: the name says so.
    const Path again = one(tool, {out}, "balanced");
    EXPECT_EQ(again.filename(), "scans-compressed-already-optimized.pdf");
}

TEST_F(PdfEditToolsTest, BalancedRecodesEachKindOfImageItShouldAndLeavesTheRest) {
    PDFCompress tool;
    // Grey with a PNG predictor: every row starts with its filter byte (0, none).
    std::string rows;
    const std::string grey = grain(900, 1125, 1);
    // Each row becomes 901 bytes, the filter byte and 900 samples. Decoding must remove that byte,
    // or every row would shift by one pixel against the one before.
    for (int y = 0; y < 1125; ++y)
        rows += '\0' + grey.substr(static_cast<std::size_t>(y) * 900, 900);
    StoredImage predicted{900,
                          1125,
                          "/DeviceGray",
                          "/FlateDecode",
                          deflated(rows),
                          "/DecodeParms << /Predictor 15 /Columns 900 >>"};
    // 200 × 250 pixels on 4 × 5 inches is 50 per inch, well under the limit, so there is nothing
    // to scale down.
    const std::vector<std::uint8_t> small =
        Img::jpegData(Img::fromRgba(200, 250, std::vector<std::uint8_t>(200 * 250 * 4, 128)), 0.9);
    StoredImage jpeg{200, 250, "/DeviceRGB", "/DCTDecode", std::string(small.begin(), small.end()),
                     ""};
    StoredImage masked = flateImage(1200, 1500, 3);
    // Large enough to be scaled, but a colour-key mask names exact sample values as transparent.
    // Lossy encoding would alter those values and with them what shows through.
    masked.extra = "/Mask [0 0 0 0 0 0]";
    const std::vector<StoredImage> stored{flateImage(1200, 1500, 3, 30), flateImage(1200, 1500, 1),
                                          predicted, jpeg, masked};
    const Path mixed = imagesPdf(in_ / "mixed.pdf", stored);
    const Path out = one(tool, {mixed}, "balanced");
    QPDF q;
    q.processFile(out.c_str());
    std::vector<ShownImage> shown = shownImages(q);
    ASSERT_EQ(shown.size(), stored.size());

    // At most 150 pixels per inch of the 4 × 5 inch page, grey kept grey, the colours in their
    // bands (each band of the RGB picture 30 below the one before).
    struct Case {
        std::size_t page;
        std::string space;
        int channels;
    };
    for (const Case& c :
         std::vector<Case>{{0, "/DeviceRGB", 3}, {1, "/DeviceGray", 1}, {2, "/DeviceGray", 1}}) {
        SCOPED_TRACE(c.page);
        QPDFObjectHandle dict = shown[c.page].dict;
        EXPECT_EQ(dict.getKey("/Filter").unparse(), "/DCTDecode");
        EXPECT_EQ(dict.getKey("/ColorSpace").unparse(), c.space);
        // 150 pixels per inch on 4 × 5 inches is 600 × 750. Both the 1200 and the 900 pixel wide
        // pictures end at this size.
        EXPECT_EQ(dict.getKey("/Width").getIntValue(), 600);
        EXPECT_EQ(dict.getKey("/Height").getIntValue(), 750);
        ASSERT_EQ(shown[c.page].samples.size(), 600u * 750 * c.channels);
        // The tint of 30 makes no difference to the grey page, since the first channel is lowered
        // by 0 × tint. The samples built here thus equal the stored ones.
        const std::string& before = c.page == 2 ? grey : grain(1200, 1500, c.channels, 30);
        // A mean survives scaling and JPEG loss closely enough for a tolerance of 3, while swapped
        // bands would be off by 30.
        for (int band = 0; band < c.channels; ++band)
            EXPECT_NEAR(mean(shown[c.page].samples, c.channels, band),
                        mean(before, c.channels, band), 3);
    }
    // A JPEG no larger than its page needs, and an image with a colour-key mask, stay as stored.
    for (std::size_t page : {3u, 4u}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(shown[page].dict.getKey("/Filter").unparse(), stored[page].filter);
        EXPECT_EQ(shown[page].dict.getKey("/Width").getIntValue(), stored[page].width);
        // An untouched JPEG must match byte for byte. For the Flate picture the decoded samples
        // are compared, which leaves open how the stream is packed.
        if (stored[page].filter == "/DCTDecode")
            EXPECT_EQ(shown[page].raw, stored[page].data);
        else
            EXPECT_EQ(shown[page].samples, grain(1200, 1500, 3));
    }
}

TEST_F(PdfEditToolsTest, BalancedWritesTheSameBytesEveryTime) {
    PDFCompress tool;
    std::vector<StoredImage> stored;
    // Sizes, colour spaces and tints differ from image to image, so results that landed on the
    // wrong image or in a varying order would change the bytes.
    for (int k = 0; k < 6; ++k) stored.push_back(flateImage(700 + 50 * k, 900, k % 2 ? 1 : 3, k));
    const Path doc = imagesPdf(in_ / "doc.pdf", stored);
    auto bytes = [](const Path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const Path first = one(tool, {doc}, "balanced");
    const std::string once = bytes(first);
    // Frees the name, so the second run writes under the same name instead of a numbered one.
    fs::remove(first);
    EXPECT_EQ(bytes(one(tool, {doc}, "balanced")), once);
}

TEST_F(PdfEditToolsTest, RecodingStopsWhenCancelledOrWhenAnImageFailsTheRun) {
    std::vector<StoredImage> stored;
    for (int k = 0; k < 8; ++k) stored.push_back(flateImage(300, 400, 3, k));
    const Path doc = imagesPdf(in_ / "doc.pdf", stored);
    // Stands in for the encoder and returns a two-byte stub at once, so the tests below exercise
    // the scheduling and not the image work. Nothing here decodes the result.
    auto grey = [](const PdfRawImage& raw) -> std::optional<PdfJpegImage> {
        return PdfJpegImage{raw.width, raw.height, 1, {0xff, 0xd8}};
    };
    {
        // Cancelled while images are being re-encoded: the workers finish what they began
        // before the run ends.
        PdfDocument pdf = PdfDocument::open(doc, "");
        // Counts calls of the check that pdfRecodeImages makes as it goes along. The fourth one
        // throws, partway through the eight images.
        int calls = 0;
        EXPECT_THROW(pdfRecodeImages(pdf, 1'000'000, grey,
                                     [&] {
                                         if (++calls == 4) throw Cancelled();
                                     }),
                     Cancelled);
    }
    {
        // Room for one image at a time still recodes them all.
        PdfDocument pdf = PdfDocument::open(doc, "");
        // The second argument bounds the pixels in work at once, and 300 × 400 is exactly one of
        // these images. The result is the number recoded, and the empty function shows that the
        // check may be left out.
        EXPECT_EQ(pdfRecodeImages(pdf, 300 * 400, grey, {}), 8);
    }
    {
        // A failure of the image layer ends the run with its message.
        PdfDocument pdf = PdfDocument::open(doc, "");
        // Atomic because the encoder may be called from several worker threads at a time. An error
        // thrown there has to travel back to the thread that started the run.
        std::atomic<int> seen = 0;
        EXPECT_EQ(qt::errorMessage([&] {
                      pdfRecodeImages(
                          pdf, 1'000'000,
                          [&](const PdfRawImage& raw) -> std::optional<PdfJpegImage> {
                              if (++seen == 5)
                                  throw ToolError::failed("Couldn\u2019t make the image.");
                              return grey(raw);
                          },
                          {});
                  }),
                  "Couldn\u2019t make the image.");
    }
}

TEST_F(PdfEditToolsTest, StrongLeavesPicturesOnlyAndFailsOnAPageItCannotRender) {
    PDFCompress tool;
    const Path doc = pdf("doc.pdf", 3);
    const Path out = one(tool, {doc}, "strong", {{"dpi", "60"}});
    EXPECT_EQ(out.filename(), "doc-compressed.pdf");
    // The pages are turned into pictures, so no text can be read back from them.
    EXPECT_EQ(qt::pageTexts(out), (std::vector<std::string>{"", "", ""}));
    // The dpi changes the pixels of the picture, not the page, which keeps its 612 points.
    EXPECT_NEAR(PdfDocument::open(out, "").pageSize(2).width, 612, 0.01);

    EXPECT_EQ(failure(tool, {doc}, "strong", {{"dpi", "1e9"}}),
              "doc.pdf: Page 1 at 1e+09 dpi is more than the 256 megapixels an image may have. "
              "Choose a lower DPI.");
    // A page tree whose count says one page while it holds two: the renderer can't open the
    // second.
    const Path lying = in_ / "lying.pdf";
    {
        QPDF q;
        const Path two = pdf("two.pdf", 2);
        q.processFile(two.c_str());
        // Both pages stay in the tree while the count claims one, so readers that trust the count
        // and readers that walk the tree disagree about page 2.
        q.getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        QPDFWriter w(q, lying.c_str());
        w.write();
    }
    EXPECT_EQ(failure(tool, {lying}, "strong"), "lying.pdf: Page 2 can\u2019t be opened.");
    // Neither failing run leaves a file, although the second one fails on the second page, after
    // the first.
    EXPECT_EQ(names(out_.path()), (std::vector<std::string>{"doc-compressed.pdf"}));
}

}  // namespace
