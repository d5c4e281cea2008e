// The PDF tools' declarations: ids, modes, parameters and where they show, input kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/catalog/ToolRegistry.hpp"
#include "tools/pdf/PageFormats.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;

namespace {

// Checks what the PDF tools declare, without running any of them on a file: ids, modes,
// parameters, accepted names and their order in the registry. pdfTools() builds one of each, and
// its order matters because the first test pairs the tools by index with a table of expected ids.
// The helpers param(), shownIn() and options() turn a declaration into plain values that can be
// compared whole, so an extra entry fails as surely as a missing one.
std::vector<std::unique_ptr<Tool>> pdfTools() {
    std::vector<std::unique_ptr<Tool>> t;
    t.push_back(std::make_unique<PDFMerge>());
    t.push_back(std::make_unique<PDFPages>());
    t.push_back(std::make_unique<PDFToImages>());
    t.push_back(std::make_unique<ImagesToPDF>());
    t.push_back(std::make_unique<DocumentToPDF>());
    t.push_back(std::make_unique<PDFCompress>());
    t.push_back(std::make_unique<PDFSecurity>());
    t.push_back(std::make_unique<PDFStamp>());
    t.push_back(std::make_unique<PDFLayout>());
    t.push_back(std::make_unique<PDFSign>());
    t.push_back(std::make_unique<PDFOCR>());
    t.push_back(std::make_unique<PDFRedact>());
    t.push_back(std::make_unique<PDFCompare>());
    t.push_back(std::make_unique<PDFMetadataTool>());
    t.push_back(std::make_unique<PDFInfo>());
    return t;
}

// Parameters are handed out as copies.
std::optional<ToolParameter> param(const Tool& tool, const std::string& id) {
    for (const auto& p : tool.parameters())
        if (p.id == id) return p;
    // An absent id is a normal answer here: the password test relies on it for tools that declare
    // no such parameter.
    return std::nullopt;
}

// Asks the parameter about each mode the tool offers and collects those that show it. The id must
// be one the tool declares, since the result of param() is dereferenced. Being a set, the answer
// doesn't depend on the order of the modes.
std::set<std::string> shownIn(const Tool& tool, const std::string& id) {
    std::set<std::string> modes;
    for (const auto& m : tool.modes())
        if (param(tool, id)->showsIn(m.id)) modes.insert(m.id);
    return modes;
}

// The option ids in declared order, so comparing them checks the order too. std::get throws if the
// parameter is of a kind other than Choice, which fails the test.
std::vector<std::string> options(const ToolParameter& p) {
    std::vector<std::string> ids;
    for (const auto& o : std::get<ToolParameter::Choice>(p.kind).options()) ids.push_back(o.id);
    return ids;
}

TEST(PdfDeclarationsTest, IdsModesAndTheSharedPasswordParameter) {
    const auto tools = pdfTools();
    // Each tool's id, and modes it must keep offering (others may join them).
    const std::vector<std::pair<std::string, std::vector<std::string>>> idsAndModes = {
        {"pdfmerge", {"merge"}},
        {"pdfpages",
         {"split", "extract", "delete", "reorder", "rotate", "reverse", "duplicate", "interleave"}},
        {"pdf2img", {"png", "jpg"}},
        {"img2pdf", {"fit", "paper"}},
        {"doc2pdf", {"convert"}},
        {"pdfcompress", {"balanced", "strong"}},
        {"pdfsecure", {"protect", "unlock", "restrict"}},
        {"pdfstamp", {"watermark", "numbers", "headerfooter", "bates", "date"}},
        {"pdflayout", {"nup", "booklet", "resize", "margins", "autocrop"}},
        {"pdfsign", {"typed", "image"}},
        {"pdfocr", {"accurate", "fast"}},
        {"pdfredact", {"terms", "pii"}},
        {"pdfcompare", {"text", "visual"}},
        {"pdfmeta", {"edit", "strip"}},
        {"pdfinfo", {"text", "info", "markdown"}}};
    // The tools that share the "password" parameter. pdfsecure is not among them: its parameter
    // for opening a locked file is "current", checked in the next test.
    const std::set<std::string> withPassword = {"pdfpages",  "pdf2img",   "pdfcompress", "pdfstamp",
                                                "pdflayout", "pdfredact", "pdfmeta",     "pdfinfo"};
    // Row i of the table belongs to tool i, so a tool added to pdfTools() needs its row at the
    // same position.
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const Tool& t = *tools[i];
        EXPECT_EQ(t.id(), idsAndModes[i].first);
        for (const std::string& mode : idsAndModes[i].second)
            EXPECT_TRUE(t.hasMode(mode)) << t.id() << " " << mode;
        EXPECT_EQ(t.category(), ToolCategory::pdf);
        EXPECT_FALSE(t.runsLive()) << t.id();
        const std::optional<ToolParameter> pw = param(t, "password");
        // Compares both ways: a listed tool without the parameter fails, and so does an unlisted
        // tool that has it.
        EXPECT_EQ(pw.has_value(), withPassword.count(t.id()) > 0) << t.id();
        if (pw) {
            EXPECT_EQ(pw->title, "Password (if locked)");
            EXPECT_TRUE(std::holds_alternative<ToolParameter::Secret>(pw->kind));
            EXPECT_EQ(pw->defaultValue, "");
            // The declaration must carry no list of modes at all, not even one that names every
            // mode.
            EXPECT_FALSE(pw->modes.has_value()) << t.id();
            EXPECT_EQ(t.parameters().back().id, "password")
                << t.id() << ": the password comes last";
        }
    }
}

TEST(PdfDeclarationsTest, WhereParametersShow) {
    PDFSecurity secure;
    EXPECT_EQ(shownIn(secure, "user"), (std::set<std::string>{"protect"}));
    EXPECT_EQ(shownIn(secure, "owner"), (std::set<std::string>{"protect", "restrict"}));
    // Protecting a locked PDF opens it with its current password too.
    EXPECT_EQ(shownIn(secure, "current"), (std::set<std::string>{"protect", "unlock", "restrict"}));
    // Defaults are strings, for switches too: printing starts on, copying and editing start off.
    EXPECT_EQ(param(secure, "print")->defaultValue, "1");
    EXPECT_EQ(param(secure, "copy")->defaultValue, "0");
    EXPECT_EQ(param(secure, "edit")->defaultValue, "0");

    PDFStamp stamp;
    EXPECT_EQ(shownIn(stamp, "pos"), (std::set<std::string>{"numbers", "bates", "date"}));
    EXPECT_EQ(shownIn(stamp, "start"), (std::set<std::string>{"numbers", "bates"}));
    // param() returns a copy, so the copy is kept in a variable: the pointer taken from it on the
    // next line must not outlive it.
    const auto angleParam = param(stamp, "angle");
    const auto* angle = angleParam->numberKind();
    EXPECT_EQ(angle->min, -90);
    EXPECT_EQ(angle->max, 90);
    EXPECT_EQ(param(stamp, "angle")->defaultValue, "45");
    EXPECT_EQ(param(stamp, "footer")->defaultValue, "| {n} |");

    PDFPages pages;
    // Of the modes listed in the first test, reorder, reverse and interleave are left out. The set
    // is exact, so a new mode that shows "pages" has to be added here.
    EXPECT_EQ(shownIn(pages, "pages"),
              (std::set<std::string>{"split", "extract", "delete", "rotate", "duplicate"}));
    // No turn of 0 is offered, as it would change nothing.
    EXPECT_EQ(options(*param(pages, "angle")), (std::vector<std::string>{"90", "180", "270"}));
    EXPECT_EQ(param(pages, "backReversed")->defaultValue, "1");

    const std::vector<std::string> papers = {"a4", "letter", "a5", "a3", "legal"};
    ImagesToPDF img2pdf;
    DocumentToPDF doc2pdf;
    PDFLayout layout;
    // All three tools must offer the same papers in the same order, with A4 as the default.
    for (const Tool* t : std::vector<const Tool*>{&img2pdf, &doc2pdf, &layout}) {
        EXPECT_EQ(options(*param(*t, "size")), papers) << t->id();
        EXPECT_EQ(param(*t, "size")->defaultValue, "a4") << t->id();
    }
    // The fit mode has no paper to choose, so the size shows only in paper mode.
    EXPECT_EQ(shownIn(img2pdf, "size"), (std::set<std::string>{"paper"}));
    EXPECT_EQ(shownIn(doc2pdf, "size"), (std::set<std::string>{"convert"}));
}

TEST(PdfDeclarationsTest, PagesAreDrawnInTheFormatsTheTableOffersForThem) {
    PDFToImages pdf2img;
    std::vector<std::string> offered;
    // The expected modes come from the format table itself, so a format newly marked for PDF pages
    // must also turn up as a mode, in the table's order.
    for (const ImageFormat& f : imgformats::all())
        if (f.pdfPages) offered.push_back(f.choice);
    std::vector<std::string> modes;
    for (const ToolMode& m : pdf2img.modes()) {
        modes.push_back(m.id);
        // A null here ends the test, because the next line dereferences the same lookup.
        ASSERT_NE(pdfwork::pageFormat(m.id), nullptr) << m.id;
        EXPECT_EQ(m.title, pdfwork::pageFormat(m.id)->title);
    }
    EXPECT_EQ(modes, offered);
    // The page renderer's own module draws PNG and JPEG (also asked for as "jpeg"), the PDF
    // module the others.
    for (const char* mode : {"png", "jpg", "jpeg"})
        EXPECT_TRUE(pdfwork::drawnByRenderer(*pdfwork::pageFormat(mode))) << mode;
    for (const char* mode : {"heic", "tiff"})
        EXPECT_FALSE(pdfwork::drawnByRenderer(*pdfwork::pageFormat(mode))) << mode;
    // The lookup is exact: case counts, an empty name finds nothing, and neither does a known name
    // with a path in front of it.
    for (const char* mode : {"jfif", "PNG", "webp", "", "../png"})
        EXPECT_EQ(pdfwork::pageFormat(mode), nullptr) << mode;
}

TEST(PdfDeclarationsTest, WhatEachToolAccepts) {
    PDFInfo info;
    PDFCompare compare;
    EXPECT_FALSE(info.inputKind().multiple);
    EXPECT_TRUE(compare.inputKind().multiple);
    PDFMerge merge;
    PDFSign sign;
    PDFOCR ocr;
    ImagesToPDF img2pdf;
    DocumentToPDF doc2pdf;
    for (const Tool* t : std::vector<const Tool*>{&merge, &sign, &ocr}) {
        EXPECT_TRUE(t->accepts("scan.png")) << t->id();
        EXPECT_TRUE(t->accepts("doc.pdf")) << t->id();
    }
    EXPECT_TRUE(img2pdf.accepts("scan.png"));
    EXPECT_FALSE(img2pdf.accepts("doc.pdf"));
    // Even an unknown extension is accepted at this point; refusals such as the one for .jpg come
    // when the tool runs.
    EXPECT_TRUE(doc2pdf.accepts("anything.zzz"));
    PDFPages pages;
    EXPECT_TRUE(pages.accepts("doc.pdf"));
    EXPECT_FALSE(pages.accepts("scan.png"));
}

TEST(PdfDeclarationsTest, ToolsWithWorkAreInTheRegistryInOrder) {
    // The registry lists these in this order, whatever other tools come between them.
    const std::vector<std::string> order = {"pdfmerge",  "pdfpages",   "pdf2img",     "img2pdf",
                                            "doc2pdf",   "office2pdf", "pdfcompress", "pdfsecure",
                                            "pdfstamp",  "pdflayout",  "pdfsign",     "pdfocr",
                                            "pdfredact", "pdfcompare", "pdfmeta",     "pdfinfo"};
    // Keeps the registry's own order and drops tools that aren't in the list. Comparing the whole
    // result then catches a tool that is missing, listed twice or out of place. office2pdf is
    // checked only here, as pdfTools() doesn't build it.
    std::vector<std::string> listed;
    for (const Tool* t : ToolRegistry::tools())
        if (std::find(order.begin(), order.end(), t->id()) != order.end())
            listed.push_back(t->id());
    EXPECT_EQ(listed, order);
}

}  // namespace
