// Merge, organise pages, PDF to images and images to PDF through the loaded PDF module.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <filesystem>
#include <set>

#include "PdfFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/images/ImageFixtures.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
namespace fs = std::filesystem;

namespace {

// Bookmark titles with the page (from 1) each points at.
std::vector<std::pair<std::string, int>> bookmarks(const Path& pdf) {
    // Pages are matched by object identity, so a bookmark counts as pointing at a page only if its
    // destination is the very object in this file's page tree.
    QPDF q;
    q.processFile(pdf.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
    QPDFOutlineDocumentHelper outlines(q);
    std::vector<std::pair<std::string, int>> out;
    // Only the top level is walked; nested bookmarks would not show up in the result.
    for (auto& o : outlines.getTopLevelOutlines()) {
        // Stays 0 when the destination is none of the pages. Real pages count from 1, so a
        // dangling bookmark can't match an expected pair.
        int number = 0;
        QPDFObjectHandle page = o.getDestPage();
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjectHandle().getObjGen() == page.getObjGen()) number = int(i) + 1;
        out.emplace_back(o.getTitle(), number);
    }
    return out;
}

// The form's fields as qpdf reads them, name and value, in name order; none without a form.
std::vector<std::pair<std::string, std::string>> formFields(const Path& pdf) {
    QPDF q;
    q.processFile(pdf.c_str());
    QPDFAcroFormDocumentHelper forms(q);
    std::vector<std::pair<std::string, std::string>> out;
    if (!forms.hasAcroForm()) return out;
    for (QPDFFormFieldObjectHelper field : forms.getFormFields()) {
        QPDFObjectHandle value = field.getValue();
        // Check boxes hold PDF names, which keep their slash ("/Yes", "/Off"), while text fields
        // come back as plain strings. In a byte-wise sort the slash puts them before letters,
        // hence the order of the expected lists.
        out.emplace_back(field.getFullyQualifiedName(),
                         value.isName() ? value.getName() : field.getValueAsString());
    }
    // Sorted so that comparisons don't depend on the order in which qpdf hands the fields over.
    std::sort(out.begin(), out.end());
    return out;
}

// The values alone, sorted: what survives whatever the fields were renamed to.
std::vector<std::string> formValues(const Path& pdf) {
    std::vector<std::string> values;
    for (const auto& [name, value] : formFields(pdf)) values.push_back(value);
    std::sort(values.begin(), values.end());
    return values;
}

// qpdf finds nothing wrong with the file (not even a warning).
bool cleanForQpdf(const Path& pdf) {
    // qpdf exits with 0 only when it has neither errors nor warnings to report, so a mere warning
    // makes this false. The quotes keep names with a space whole, such as the numbered outputs.
    return std::system(("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

// The names directly inside the folder. Directory order is unspecified, so they are sorted byte by
// byte: "page-10.pdf" comes before "page-2.pdf", and "page-1 2.pdf" before "page-1.pdf", because a
// space sorts before a dot.
std::vector<std::string> names(const Path& folder) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(folder)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// Runs the tools on files made in one scratch folder, with their results going to another.
// Googletest builds a new fixture for each test, so the counters in output names start afresh in
// each test but build up within it: adding, removing or reordering runs changes the names later
// lines expect.
class PdfToolsTest : public ::testing::Test {
  protected:
    // Errors can come out in two ways: thrown from perform, or listed in the result's failures.
    // one() checks the list and failure() takes what is thrown.
    ToolResult run(const Tool& tool, std::vector<Path> files, const std::string& mode,
                   Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return tool.perform(ToolInput::makeFiles(std::move(files)), mode, params, context);
    }
    // For runs expected to succeed: returns the first output, which is a folder for the modes that
    // write many files.
    Path one(const Tool& tool, std::vector<Path> files, const std::string& mode,
             Params params = {}) {
        ToolResult r = run(tool, std::move(files), mode, std::move(params));
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(r.failures.empty()) << r.failures.front();
        return r.files().at(0);
    }
    // The result of run() is dropped here, so an error that was only listed in its failures would
    // not reach the returned message. The arguments are moved out inside the lambda, which
    // therefore works for a single call.
    std::string failure(const Tool& tool, std::vector<Path> files, const std::string& mode,
                        Params params = {}) {
        return qt::errorMessage([&] { run(tool, std::move(files), mode, std::move(params)); });
    }
    // A run asked to stop at its first progress report; `progress` keeps what was reported.
    ToolContext stopAtFirstProgress(std::stop_source& stop, std::vector<double>& progress) {
        ToolContext context;
        context.outputDirectory = out_.path();
        context.stop = stop.get_token();
        // Holds references to the caller's stop source and vector, so both must outlive the
        // returned context.
        context.progress = [&stop, &progress](double f) {
            progress.push_back(f);
            stop.request_stop();
        };
        return context;
    }
    // Each page carries the label and its number, so a three-page file labelled "A" reads A1, A2,
    // A3 and page order can be checked from the text.
    Path pdf(const std::string& name, int pages, const std::string& label = "P") {
        return qt::makePdf(in_ / name, pages, label);
    }
    // The extension in the name picks the image format. A fourth value in the colour is its
    // opacity.
    Path picture(const std::string& name, int w, int h, std::vector<double> colour) {
        const Path p = in_ / name;
        qt::save(qt::solid(w, h, std::move(colour)), p.string());
        return p;
    }

    // Inputs stay apart from outputs so that an empty out_ proves a failed run left nothing
    // behind, temporary files included.
    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

TEST_F(PdfToolsTest, MergeKeepsOrderWithABookmarkPerFile) {
    const Path a = pdf("a.pdf", 3, "A");
    const Path photo = picture("photo.jpg", 120, 80, {200, 30, 30});
    const Path b = pdf("b.pdf", 2, "B");
    PDFMerge merge;
    const Path out = one(merge, {a, photo, b}, "merge");
    EXPECT_EQ(out.filename(), "a-merged.pdf");
    const std::vector<std::string> texts = qt::pageTexts(out);
    // The photo's page has no text and reads as an empty string. It is the fourth page, after the
    // three of a.pdf, which puts the bookmark for b at 5.
    EXPECT_EQ(texts, (std::vector<std::string>{"A1", "A2", "A3", "", "B1", "B2"}));
    EXPECT_EQ(bookmarks(out),
              (std::vector<std::pair<std::string, int>>{{"a", 1}, {"photo", 4}, {"b", 5}}));
    // An image page has one point per pixel.
    PdfDocument merged = PdfDocument::open(out, "");
    // Page indexes count from 0 here, so 3 is the photo's page: 120 × 80 pixels become 120 × 80
    // points.
    EXPECT_NEAR(merged.pageSize(3).width, 120, 0.01);
    EXPECT_NEAR(merged.pageSize(3).height, 80, 0.01);

    // PDFs alone are merged in the module over qpdf alone, to the same pages and bookmarks.
    const Path pdfs = one(merge, {b, a}, "merge");
    EXPECT_EQ(pdfs.filename(), "b-merged.pdf");
    EXPECT_EQ(qt::pageTexts(pdfs), (std::vector<std::string>{"B1", "B2", "A1", "A2", "A3"}));
    EXPECT_EQ(bookmarks(pdfs), (std::vector<std::pair<std::string, int>>{{"b", 1}, {"a", 3}}));

    EXPECT_TRUE(bookmarks(one(merge, {a, b}, "merge", {{"bookmarks", "0"}})).empty());
    // Only "0" is shown to switch bookmarks off; the word "false" leaves them on, one for each of
    // the two files.
    EXPECT_EQ(bookmarks(one(merge, {a, b}, "merge", {{"bookmarks", "false"}})).size(), 2u);
    EXPECT_EQ(one(merge, {photo, b}, "merge").filename(), "photo-merged.pdf");
    // The fourth merge that starts with a.pdf, after the one with the photo and the two with the
    // bookmarks setting, hence the 4.
    EXPECT_EQ(one(merge, {a}, "merge").filename(), "a-merged 4.pdf");
}

// A form's fields live in the catalogue, not on the pages: merged or organised pages keep them
// fillable, with their values, and fields of the same name from two files stay apart.
TEST_F(PdfToolsTest, FormsSurviveMergingAndEveryPageMode) {
    // The last argument decides the check box: "/Yes" for Alice's form and "/Off" for Bob's. Each
    // form is one page with two fields, so the values tell which page a field came from.
    const Path a = qt::makeFormPdf(in_ / "a.pdf", "Form A", "Alice", true);
    const Path b = qt::makeFormPdf(in_ / "b.pdf", "Form B", "Bob", false);
    PDFMerge merge;
    const Path merged = one(merge, {a, b}, "merge");
    const auto fields = formFields(merged);
    ASSERT_EQ(fields.size(), 4u);
    // The first file keeps its names; the second's clash and are renamed.
    EXPECT_EQ(std::count(fields.begin(), fields.end(),
                         std::pair<std::string, std::string>("name", "Alice")),
              1);
    EXPECT_EQ(std::count(fields.begin(), fields.end(),
                         std::pair<std::string, std::string>("agree", "/Yes")),
              1);
    // A set drops repeats, so four names left from four fields means that no two share one.
    std::set<std::string> distinct;
    for (const auto& field : fields) distinct.insert(field.first);
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(formValues(merged), (std::vector<std::string>{"/Off", "/Yes", "Alice", "Bob"}));
    EXPECT_TRUE(cleanForQpdf(merged));

    PDFPages tool;
    struct Case {
        std::string mode;
        Params params;
        std::vector<std::string> values;
    };
    // Page 1 of the merged file is Alice's form and page 2 is Bob's. Extracting page 2 or deleting
    // page 1 must therefore take Alice's two fields away as well, while duplicating page 1 gives 4
    // + 2 = 6 fields.
    const std::vector<Case> cases = {
        {"extract", {{"pages", "2"}}, {"/Off", "Bob"}},
        {"reorder", {{"order", "2, 1"}}, {"/Off", "/Yes", "Alice", "Bob"}},
        {"delete", {{"pages", "1"}}, {"/Off", "Bob"}},
        {"reverse", {}, {"/Off", "/Yes", "Alice", "Bob"}},
        {"duplicate", {{"pages", "1"}}, {"/Off", "/Yes", "/Yes", "Alice", "Alice", "Bob"}},
        {"rotate", {{"pages", "1"}}, {"/Off", "/Yes", "Alice", "Bob"}},
    };
    for (const Case& c : cases) {
        const Path out = one(tool, {merged}, c.mode, c.params);
        EXPECT_EQ(formValues(out), c.values) << c.mode;
        // Every field has a name of its own, so each copy is filled on its own.
        std::set<std::string> names;
        // If a copied page shared its field names with the original, the set would be smaller than
        // the list of values: duplicating page 1 needs six names, not four.
        for (const auto& field : formFields(out)) names.insert(field.first);
        EXPECT_EQ(names.size(), c.values.size()) << c.mode;
        EXPECT_TRUE(cleanForQpdf(out)) << c.mode;
    }
    const Path interleaved = one(tool, {a, b}, "interleave");
    EXPECT_EQ(formValues(interleaved), (std::vector<std::string>{"/Off", "/Yes", "Alice", "Bob"}));
    EXPECT_TRUE(cleanForQpdf(interleaved));
    // With no "how" given, split writes one file per page and returns their folder.
    const Path split = one(tool, {merged}, "split");
    // Names can be compared here because the first file kept its own in the merge. For page 2 only
    // the values are compared, as its fields were renamed.
    EXPECT_EQ(formFields(split / "page-1.pdf"), (std::vector<std::pair<std::string, std::string>>{
                                                    {"agree", "/Yes"}, {"name", "Alice"}}));
    EXPECT_EQ(formValues(split / "page-2.pdf"), (std::vector<std::string>{"/Off", "Bob"}));
    EXPECT_TRUE(cleanForQpdf(split / "page-2.pdf"));
}

// Cairo holds at most 32,767 pixels a side; a wider or taller image still shows, scaled down
// into the same page, whether merged as it is or placed by images to PDF (JPEG or pixels).
TEST_F(PdfToolsTest, ImagesPastCairosLargestSideStillShow) {
    struct Case {
        std::string name;
        int w, h;
    };
    // Both have one side of 33,000 pixels, just past the limit: one wide and lossless, one tall
    // and JPEG.
    const std::vector<Case> cases = {{"wide.png", 33000, 3}, {"tall.jpg", 200, 33000}};
    PDFMerge merge;
    ImagesToPDF images;
    for (const Case& c : cases) {
        const Path file = picture(c.name, c.w, c.h, {200, 30, 30});
        // The same file goes through both tools, and the same check then runs on each output.
        for (const Path& out : {one(merge, {file}, "merge"), one(images, {file}, "fit")}) {
            PdfRenderer r = PdfRenderer::open(out, "");
            // About 10 pixels across the short side.
            const double dpi = 72.0 * 10 / std::min(r.pageSize(0)->width, r.pageSize(0)->height);
            std::optional<PdfPicture> shown = r.render(0, dpi);
            ASSERT_TRUE(shown) << c.name;
            const int x = shown->width / 2, y = shown->height / 2;
            const std::uint8_t* p = shown->rgba.data() + (std::size_t(y) * shown->width + x) * 4;
            // The source colour is 200, 30, 30. The limits leave room for JPEG loss and scaling,
            // but a blank white page fails on green.
            EXPECT_GT(p[0], 150) << c.name << " " << out.filename();
            EXPECT_LT(p[1], 80) << c.name << " " << out.filename();
        }
    }
}

TEST_F(PdfToolsTest, MergeStopsAtALockedFileAndWritesNothing) {
    const Path a = pdf("a.pdf", 1);
    const Path photo = picture("photo.png", 8, 8, {0, 0, 200});
    // The locked file comes last in each list below, so the merge has already been given a good
    // file before it meets the error.
    const Path locked = qt::lockPdf(pdf("plain.pdf", 1), in_ / "locked.pdf", "pw");
    PDFMerge merge;
    // PDFs alone, and PDFs with an image, which the PDF family's module merges.
    for (const std::vector<Path>& files : {std::vector<Path>{a, locked}, {photo, locked}})
        EXPECT_EQ(failure(merge, files, "merge"),
                  "\u201clocked.pdf\u201d is password protected. Enter its password.");
    EXPECT_EQ(failure(merge, {}, "merge"), "Add PDFs to merge.");
    EXPECT_TRUE(names(out_.path()).empty());
}

// Progress comes after each file, and a stop seen before the next file or page leaves nothing
// behind, whichever module merges.
TEST_F(PdfToolsTest, MergeCancelledAfterTheFirstFileWritesNothing) {
    const Path a = pdf("a.pdf", 2);
    const Path b = pdf("b.pdf", 2);
    const Path photo = picture("photo.png", 8, 8, {0, 0, 200});
    PDFMerge merge;
    // Three files in each list, so the first report is 1/3. The photo in the second list sends the
    // merge down the other path.
    for (const std::vector<Path>& files : {std::vector<Path>{a, b, a}, {a, photo, b}}) {
        std::stop_source stop;
        std::vector<double> progress;
        const ToolContext context = stopAtFirstProgress(stop, progress);
        // Calls perform directly, because run() builds a context of its own without the stop
        // token.
        const std::string message = qt::errorMessage(
            [&] { merge.perform(ToolInput::makeFiles(files), "merge", {}, context); });
        EXPECT_EQ(message, "Cancelled.");
        // The whole vector is compared, so this also fails if anything more is reported after the
        // stop.
        EXPECT_EQ(progress, std::vector<double>{1.0 / 3});
        EXPECT_TRUE(names(out_.path()).empty());
    }
}

TEST_F(PdfToolsTest, SplitGroupsAndNamesEachFile) {
    const Path doc = pdf("doc.pdf", 10);
    struct Case {
        Params params;
        std::vector<std::string> files;
    };
    // Groups of 3 from ten pages leave page 10 alone, and a group of one page is named "page-"
    // rather than "pages-". In ranges both the comma and the semicolon separate files, and "8-"
    // runs to the last page. "odd" is a single group, named by its first and last page: 1 and 9.
    const std::vector<Case> cases = {
        {{{"how", "each"}},
         {"page-1.pdf", "page-10.pdf", "page-2.pdf", "page-3.pdf", "page-4.pdf", "page-5.pdf",
          "page-6.pdf", "page-7.pdf", "page-8.pdf", "page-9.pdf"}},
        {{{"how", "n"}, {"n", "3"}},
         {"page-10.pdf", "pages-1-3.pdf", "pages-4-6.pdf", "pages-7-9.pdf"}},
        {{{"how", "ranges"}, {"pages", "1-3, 5; 8-"}},
         {"page-5.pdf", "pages-1-3.pdf", "pages-8-10.pdf"}},
        {{{"how", "ranges"}, {"pages", "odd"}}, {"pages-1-9.pdf"}},
        // The same group twice: the second file takes the counter instead of replacing the first.
        {{{"how", "ranges"}, {"pages", "1, 1"}}, {"page-1 2.pdf", "page-1.pdf"}},
    };
    PDFPages tool;
    for (const auto& c : cases) {
        const Path folder = one(tool, {doc}, "split", c.params);
        EXPECT_EQ(names(folder), c.files) << c.params.values.begin()->second;
        // Frees the name "doc-split" for the next run; the check on the reversed range below
        // relies on getting it without a counter.
        fs::remove_all(folder);
    }
    // A range written backwards keeps its direction, both in the page order and in the file's
    // name.
    const Path reversed = one(tool, {doc}, "split", {{"how", "ranges"}, {"pages", "5-3"}});
    EXPECT_EQ(reversed.filename(), "doc-split");
    EXPECT_EQ(qt::pageTexts(reversed / "pages-5-3.pdf"), qt::labels("P", {5, 4, 3}));
    // A group size of 0 is not refused: the run still delivers a folder, numbered because
    // "doc-split" is still there.
    EXPECT_EQ(one(tool, {doc}, "split", {{"how", "n"}, {"n", "0"}}).filename(), "doc-split 2");
    // A bad range writes no folder at all.
    EXPECT_EQ(failure(tool, {doc}, "split", {{"how", "ranges"}, {"pages", "1; 11"}}),
              "Page \u201c11\u201d is outside 1\u201310.");
    EXPECT_EQ(names(out_.path()), (std::vector<std::string>{"doc-split", "doc-split 2"}));
}

TEST_F(PdfToolsTest, PageModesOnTenPages) {
    const Path doc = pdf("doc.pdf", 10);
    struct Case {
        std::string mode;
        Params params;
        std::string file;
        std::vector<int> pages;
    };
    // Extract follows the order typed, not the document's. Reorder moves the named pages to the
    // front and lets the rest follow in their old order, so "3, 1" gives 3, 1, 2, 4 and so on;
    // with no order nothing moves. Duplicate puts each copy right after its page, and naming a
    // page twice still adds one copy.
    const std::vector<Case> cases = {
        {"extract", {{"pages", "3, 1"}}, "doc-extracted.pdf", {3, 1}},
        {"delete", {{"pages", "even"}}, "doc-trimmed.pdf", {1, 3, 5, 7, 9}},
        {"reorder", {{"order", "3, 1"}}, "doc-reordered.pdf", {3, 1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {"reorder", {}, "doc-reordered 2.pdf", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"reverse", {}, "doc-reversed.pdf", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"duplicate",
         {{"pages", "1-2"}},
         "doc-duplicated.pdf",
         {1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"duplicate",
         {{"pages", "1, 1"}},
         "doc-duplicated 2.pdf",
         {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    PDFPages tool;
    for (const auto& c : cases) {
        const Path out = one(tool, {doc}, c.mode, c.params);
        EXPECT_EQ(out.filename(), c.file);
        EXPECT_EQ(qt::pageTexts(out), qt::labels("P", c.pages)) << c.mode;
    }
    // A selection that names no page writes nothing.
    EXPECT_EQ(failure(tool, {doc}, "extract", {{"pages", ",,"}}),
              "Page \u201c\u201d is outside 1\u201310.");
    EXPECT_EQ(failure(tool, {doc}, "split", {{"how", "ranges"}, {"pages", ",;,"}}),
              "Page \u201c\u201d is outside 1\u201310.");
    // One file for each of the seven cases above; the two refused selections added nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_.path()), fs::directory_iterator()), 7);
    // Three ways of naming all ten pages, one of them with an open end.
    for (const char* all : {"1-10", "all", "1-"})
        EXPECT_EQ(failure(tool, {doc}, "delete", {{"pages", all}}),
                  "That would delete every page.");
    EXPECT_EQ(failure(tool, {doc}, "shuffle"), "Unknown mode \u201cshuffle\u201d.");
    EXPECT_EQ(failure(tool, {}, "extract"), "Add a PDF.");
    // Two inputs: one output each, in input order.
    const Path other = pdf("other.pdf", 2);
    // doc-reversed.pdf already exists from the cases above, so only the second output, whose name
    // is still free, has its name checked.
    ToolResult two = run(tool, {doc, other}, "reverse");
    ASSERT_EQ(two.files().size(), 2u);
    EXPECT_EQ(two.files()[1].filename(), "other-reversed.pdf");
}

TEST_F(PdfToolsTest, RotateTurnsOnlyByQuarterTurns) {
    PdfDocument source = PdfDocument::open(pdf("doc.pdf", 3), "");
    // Index 1 is the second page, the one that "pages" calls 2 below.
    source.setRotation(1, 270);
    source.save(in_ / "turned.pdf", "turned.pdf");
    PDFPages tool;
    // With no angle given the pages turn by 90, so the second page goes from 270 to 360, which is
    // stored as 0. The first page shows that unnamed pages stay as they were.
    const Path out = one(tool, {in_ / "turned.pdf"}, "rotate", {{"pages", "2"}});
    EXPECT_EQ(out.filename(), "turned-rotated.pdf");
    PdfDocument rotated = PdfDocument::open(out, "");
    EXPECT_EQ(rotated.rotation(0), 0);
    EXPECT_EQ(rotated.rotation(1), 0);
    // The third page goes from 0 to -90 and is read back as -90, not as 270.
    EXPECT_EQ(
        PdfDocument::open(one(tool, {out}, "rotate", {{"pages", "all"}, {"angle", "-90"}}), "")
            .rotation(2),
        -90);
    // -135 is a multiple of 45 but not of 90, and 1e300 is far beyond what an int can hold; both
    // get the same refusal.
    for (const char* angle : {"45", "1", "1e300", "-135"})
        EXPECT_EQ(failure(tool, {out}, "rotate", {{"angle", angle}}),
                  "Pages can only turn by a multiple of 90\u00b0.")
            << angle;
}

TEST_F(PdfToolsTest, InterleaveFrontsAndBacks) {
    PDFPages tool;
    const Path fronts = pdf("fronts.pdf", 3, "F");
    const Path backs3 = pdf("backs.pdf", 3, "B");
    const Path backs2 = pdf("short.pdf", 2, "B");
    struct Case {
        Path backs;
        std::string reversed;
        std::vector<std::string> pages;
    };
    // With "1" the backs are taken from the last page to the first, as when a stack is turned over
    // and scanned again. When there are fewer backs than fronts, the fronts left over follow on
    // their own: B2, B1, then F3 with no partner.
    const std::vector<Case> cases = {
        {backs3, "1", {"F1", "B3", "F2", "B2", "F3", "B1"}},
        {backs3, "0", {"F1", "B1", "F2", "B2", "F3", "B3"}},
        {backs2, "1", {"F1", "B2", "F2", "B1", "F3"}},
    };
    for (const auto& c : cases) {
        const Path out = one(tool, {fronts, c.backs}, "interleave", {{"backReversed", c.reversed}});
        EXPECT_EQ(qt::pageTexts(out), c.pages);
    }
    // The fourth successful run on the same fronts, hence the counter.
    EXPECT_EQ(one(tool, {fronts, backs3}, "interleave").filename(), "fronts-interleaved 4.pdf");
    EXPECT_EQ(failure(tool, {fronts}, "interleave"), "Add two PDFs: fronts, then backs.");
}

TEST_F(PdfToolsTest, PagesOpenLockedFilesWithThePassword) {
    const Path locked = qt::lockPdf(pdf("plain.pdf", 2), in_ / "locked.pdf", "pw");
    PDFPages tool;
    EXPECT_EQ(failure(tool, {locked}, "reverse"),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    // Two things are checked on this output: it can't be opened without the password, and both
    // pages are there with it.
    const Path out = one(tool, {locked}, "reverse", {{"password", "pw"}});
    // The copy is locked with the same password.
    EXPECT_THROW(PdfDocument::open(out, ""), ToolError);
    EXPECT_EQ(PdfDocument::open(out, "pw").pageCount(), 2);
}

TEST_F(PdfToolsTest, PagesToImagesInAFolderWithTheirResolution) {
    const Path report = pdf("report.pdf", 3);
    PDFToImages tool;
    const Path folder = one(tool, {report}, "png");
    EXPECT_EQ(folder.filename(), "report-pages");
    EXPECT_EQ(names(folder),
              (std::vector<std::string>{"page-001.png", "page-002.png", "page-003.png"}));
    vips::VImage page = qt::open((folder / "page-001.png").string());
    // The default is 150 dpi: a page of 8.5 × 11 inches gives 8.5 × 150 = 1275 by 11 × 150 = 1650
    // pixels. Three bands mean there is no alpha channel.
    EXPECT_EQ(page.width(), 1275);
    EXPECT_EQ(page.height(), 1650);
    EXPECT_EQ(page.bands(), 3);
    // libvips keeps resolution in pixels per millimetre, so 25.4 turns it back into dots per inch.
    EXPECT_NEAR(page.xres() * 25.4, 150, 0.05);
    EXPECT_NEAR(page.yres() * 25.4, 150, 0.05);

    const Path second = one(tool, {report}, "jpg", {{"pages", "3, 1"}, {"dpi", "36"}});
    EXPECT_EQ(second.filename(), "report-pages 2");
    // Files are numbered by page in the document, not by place in the selection, so "3, 1" gives
    // 001 and 003.
    EXPECT_EQ(names(second), (std::vector<std::string>{"page-001.jpg", "page-003.jpg"}));
    vips::VImage jpeg = qt::open((second / "page-003.jpg").string());
    EXPECT_EQ(jpeg.width(), 306);
    EXPECT_EQ(jpeg.bands(), 3);
    EXPECT_NEAR(jpeg.xres() * 25.4, 36, 0.05);
    // The comma in "1,0" is ignored rather than read as a decimal point: 8.5 inches × 10 dpi = 85
    // pixels.
    EXPECT_EQ(
        qt::open((one(tool, {report}, "tiff", {{"pages", "1"}, {"dpi", "1,0"}}) / "page-001.tiff")
                     .string())
            .width(),
        85);
}

TEST_F(PdfToolsTest, PagesToImagesRefusesBeforeWritingAnything) {
    const Path report = pdf("report.pdf", 2);
    const Path locked = qt::lockPdf(report, in_ / "locked.pdf", "pw");
    PDFToImages tool;
    // The second message says 1e+12 for an input of 1e300, so the value is capped before the size
    // is worked out.
    const std::vector<std::pair<Params, std::string>> cases = {
        {{{"dpi", "100000"}},
         "report.pdf: Page 1 at 100000 dpi is more than the 256 megapixels an image may have. "
         "Choose a lower DPI."},
        {{{"dpi", "1e300"}},
         "report.pdf: Page 1 at 1e+12 dpi is more than the 256 megapixels an image may have. "
         "Choose a lower DPI."},
        {{{"pages", "4"}}, "report.pdf: Page \u201c4\u201d is outside 1\u20132."},
    };
    for (const auto& [params, message] : cases)
        EXPECT_EQ(failure(tool, {report}, "png", params), message);
    EXPECT_EQ(failure(tool, {locked}, "png"),
              "\u201clocked.pdf\u201d is password protected. Enter its password.");
    EXPECT_TRUE(names(out_.path()).empty());
}

TEST_F(PdfToolsTest, PagesToImagesCancelledLeavesNoFolder) {
    const Path report = pdf("report.pdf", 3);
    PDFToImages tool;
    std::stop_source stop;
    std::vector<double> progress;
    const ToolContext context = stopAtFirstProgress(stop, progress);
    // The message is ignored on purpose: what counts here is the progress seen and the empty
    // folder.
    qt::errorMessage([&] { tool.perform(ToolInput::makeFiles({report}), "png", {}, context); });
    // Progress came from within the file, page by page, before the stop was seen.
    ASSERT_FALSE(progress.empty());
    // One file of three pages, so the first report is 1/3. Only the first is compared; later ones
    // may still arrive before the stop takes effect.
    EXPECT_NEAR(progress.front(), 1.0 / 3, 1e-9);
    EXPECT_TRUE(names(out_.path()).empty());
}

TEST_F(PdfToolsTest, ImagesToPdfFitsPagesOrPlacesThemOnPaper) {
    const Path photo = picture("photo.png", 300, 200, {200, 0, 0});
    const Path scan = picture("scan.jpg", 200, 300, {0, 0, 200});
    ImagesToPDF tool;
    const Path fit = one(tool, {photo, scan}, "fit");
    EXPECT_EQ(fit.filename(), "photo-images.pdf");
    PdfDocument fitted = PdfDocument::open(fit, "");
    ASSERT_EQ(fitted.pageCount(), 2);
    // Fit counts 150 pixels to the inch: 300 × 72 / 150 = 144 points wide and 200 × 72 / 150 = 96
    // high.
    EXPECT_NEAR(fitted.pageSize(0).width, 144, 0.01);
    EXPECT_NEAR(fitted.pageSize(0).height, 96, 0.01);

    struct Case {
        Params params;
        double width, height;
    };
    // With no settings this wide picture gets A4 on its side. A size the tool doesn't know falls
    // back to the fitted page of 144 × 96, and a huge margin leaves the page size alone.
    const std::vector<Case> cases = {
        {{}, 841.89, 595.28},
        {{{"orient", "portrait"}}, 595.28, 841.89},
        {{{"size", "letter"}, {"orient", "landscape"}}, 792, 612},
        {{{"size", "tabloid"}}, 144, 96},
        {{{"margin", "1e9"}}, 841.89, 595.28},
    };
    for (const auto& c : cases) {
        PdfDocument paper = PdfDocument::open(one(tool, {photo}, "paper", c.params), "");
        EXPECT_NEAR(paper.pageSize(0).width, c.width, 0.01);
        EXPECT_NEAR(paper.pageSize(0).height, c.height, 0.01);
    }
    // A4 landscape, the picture 793.89 × 529.26 with its lower left corner at (24, 33.01).
    PdfRenderer r = PdfRenderer::open(one(tool, {photo}, "paper"), "");
    std::optional<PdfPicture> shown = r.render(0, 72);
    ASSERT_TRUE(shown);
    auto red = [&](int x, int y) {
        const std::uint8_t* p = shown->rgba.data() + (std::size_t(y) * shown->width + x) * 4;
        return p[0] > 150 && p[1] < 60;
    };
    // The picture covers x from 24 to 817.89 and y from 33.01 to 562.27. Each pair of probes sits
    // about two pixels to either side of an edge, clear of the blended pixels, along the middle
    // row and the middle column.
    EXPECT_FALSE(red(22, 297));
    EXPECT_TRUE(red(26, 297));
    EXPECT_TRUE(red(815, 297));
    EXPECT_FALSE(red(820, 297));
    EXPECT_FALSE(red(420, 31));
    EXPECT_TRUE(red(420, 35));
    EXPECT_TRUE(red(420, 560));
    EXPECT_FALSE(red(420, 564));
}

// The page count qpdf reads.
int npages(const Path& pdf) {
    // atoi gives 0 when the output doesn't start with a number, so a failed qpdf run shows up as a
    // wrong page count.
    return std::atoi(qt::runProgram("/usr/bin/qpdf", {"--show-npages", pdf.string()}).out.c_str());
}

TEST_F(PdfToolsTest, EveryPageOfAScanBecomesAPage) {
    // A three-page TIFF, an animation of three frames (one picture) and a single picture.
    const Path scan = in_ / "scan.tif";
    const Path animation = in_ / "moving.gif";
    ASSERT_EQ(qt::runProgram("/usr/bin/convert",
                             {"-size", "40x30", "xc:red", "xc:green", "xc:blue", scan.string()})
                  .code,
              0);
    ASSERT_EQ(qt::runProgram("/usr/bin/convert", {"-delay", "10", "-size", "40x30", "xc:red",
                                                  "xc:green", "xc:blue", animation.string()})
                  .code,
              0);
    const Path photo = picture("photo.png", 30, 20, {200, 0, 0});
    // The photo gives 1 page, the TIFF 3 and the animation 1, which makes 5 in either mode.
    ImagesToPDF images;
    for (const char* mode : {"fit", "paper"})
        EXPECT_EQ(npages(one(images, {photo, scan, animation}, mode)), 5) << mode;
    // The pages in their order: red, green, blue.
    const Path fitted = one(images, {scan}, "fit");
    EXPECT_EQ(npages(fitted), 3);
    PdfRenderer r = PdfRenderer::open(fitted, "");
    for (int i = 0; i < 3; ++i) {
        std::optional<PdfPicture> shown = r.render(i, 72);
        ASSERT_TRUE(shown);
        // 40 × 30 pixels at 150 to the inch make a page of 19.2 × 14.4 points, so (10, 7) is about
        // its centre at 72 dpi.
        const std::uint8_t* mid = shown->rgba.data() + (std::size_t(7) * shown->width + 10) * 4;
        // Page i must be strong in channel i. The limit is as low as 100 because ImageMagick's
        // "green" is only 128, not 255.
        EXPECT_GT(mid[i == 0 ? 0 : i == 1 ? 1 : 2], 100) << "page " << i + 1;
    }
    // Merging takes every page of a scan as well.
    EXPECT_EQ(npages(one(PDFMerge(), {pdf("a.pdf", 2), scan, animation}, "merge")), 6);
}

TEST_F(PdfToolsTest, ImagesToPdfEmbedsJpegOverWhite) {
    // Fully transparent red: if the alpha were just dropped, the page would come out red and the
    // green and blue checks below would fail. The quality isn't a number either, and the run must
    // still succeed.
    const Path clear = picture("clear.png", 30, 20, {255, 0, 0, 0});
    ImagesToPDF tool;
    const Path out = one(tool, {clear}, "fit", {{"quality", "abc"}});
    PdfRenderer r = PdfRenderer::open(out, "");
    // At 150 dpi one rendered pixel matches one image pixel, so (15, 10) is the middle of the 30 ×
    // 20 picture.
    std::optional<PdfPicture> shown = r.render(0, 150);
    ASSERT_TRUE(shown);
    const std::uint8_t* mid = shown->rgba.data() + (std::size_t(10) * shown->width + 15) * 4;
    EXPECT_GE(mid[0], 240);
    EXPECT_GE(mid[1], 240);
    EXPECT_GE(mid[2], 240);
    // The pixels alone can't tell how the image is stored; pdfimages lists the encoding of each
    // one.
    qt::ProgramRun images = qt::runProgram("/usr/bin/pdfimages", {"-list", out.string()});
    EXPECT_NE(images.out.find("jpeg"), std::string::npos) << images.out;
}

TEST_F(PdfToolsTest, ImagesToPdfLeavesNoPartFileWhenAnImageFails) {
    const Path photo = picture("photo.png", 30, 20, {200, 0, 0});
    const Path broken = in_ / "broken.jpg";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool reads it.
    std::ofstream(broken) << "not a picture";
    ImagesToPDF tool;
    // The good photo comes first, so the failure strikes with one image already handed over.
    EXPECT_EQ(failure(tool, {photo, broken}, "fit"),
              "Can\u2019t read \u201cbroken.jpg\u201d as an image.");
    EXPECT_EQ(failure(tool, {}, "fit"), "Add images.");
    EXPECT_TRUE(names(out_.path()).empty());
}

}  // namespace
