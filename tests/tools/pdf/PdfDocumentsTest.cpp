// Documents to PDF through the loaded module: every kind of document, the footers, the paper, the
// names, and the refusals. Word and OpenDocument files are made with pandoc in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "PdfFixtures.hpp"
#include "PdfWords.hpp"
#include "TestSupport.hpp"
#include "platform/shell/Shell.hpp"
#include "tools/pdf/PdfTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
namespace fs = std::filesystem;

namespace {

// What a command made in the test (paths quoted) prints on its standard output.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// A picture of a PDF as pdfimages lists it: its pixels and its resolution across the page.
struct Listed {
    int width = 0, height = 0, ppi = 0;
};

std::vector<Listed> pictures(const Path& pdf) {
    std::istringstream in(commandOutput("pdfimages -list '" + pdf.string() + "'"));
    std::vector<Listed> found;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        int page = 0, number = 0;
        std::string type, skip;
        Listed picture;
        if (!(row >> page >> number >> type >> picture.width >> picture.height) || type != "image")
            continue;
        for (int i = 0; i < 7; ++i) row >> skip;  // color comp bpc enc interp object id
        row >> picture.ppi;
        found.push_back(picture);
    }
    return found;
}

// A word pdftotext finds on a page, with its box in points.
using Word = qt::PdfWord;

// The words of the first page as `pdftotext -bbox` reads them, in its order.
std::vector<Word> words(const Path& pdf) {
    return qt::pdfWordsOf(
        commandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' - 2>/dev/null"));
}

class PdfDocumentsTest : public ::testing::Test {
  protected:
    ToolResult run(std::vector<Path> files, Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        return DocumentToPDF().perform(ToolInput::makeFiles(std::move(files)), "convert", params,
                                       context);
    }
    Path one(const Path& file, Params params = {}) {
        ToolResult r = run({file}, std::move(params));
        EXPECT_TRUE(r.failures.empty()) << r.failures.front();
        return r.files().at(0);
    }
    // The file's failure, after the "name: " the per-file loop puts before it.
    std::string failure(const Path& file) {
        const std::string message = qt::errorMessage([&] { run({file}); });
        const std::string prefix = file.filename().string() + ": ";
        return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
    }
    // Every page's text without white space ends with its footer "n/N".
    static void expectFooters(const Path& pdf) {
        const std::vector<std::string> pages = qt::pageTexts(pdf);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            std::string t = pages[i];
            t.erase(
                std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }),
                t.end());
            const std::string footer = std::to_string(i + 1) + "/" + std::to_string(pages.size());
            EXPECT_EQ(t.substr(t.size() - std::min(t.size(), footer.size())), footer)
                << pdf.filename() << " page " << i + 1;
        }
    }
    // The document's text with white space taken out, so the footer reads "1/2".
    static std::string squeezed(const Path& pdf) {
        std::string all;
        for (const std::string& t : qt::pageTexts(pdf)) all += t + "|";
        all.erase(
            std::remove_if(all.begin(), all.end(), [](unsigned char c) { return std::isspace(c); }),
            all.end());
        return all;
    }
    // A document made by pandoc from Markdown.
    Path pandoc(const std::string& markdown, const std::string& name) {
        const Path md = in_.write("source.md", markdown);
        const Path out = in_ / name;
        // Pictures the Markdown names are found beside it.
        const int rc = std::system(("pandoc --resource-path '" + in_.path().string() + "' -o '" +
                                    out.string() + "' '" + md.string() + "'")
                                       .c_str());
        EXPECT_EQ(rc, 0);
        return out;
    }

    qt::ScratchDir in_;
    qt::ScratchDir out_;
};

TEST_F(PdfDocumentsTest, EveryKindBecomesNumberedPages) {
    const Path docx = pandoc("# Report\n\nQuarterly *numbers* rose.\n", "report.docx");
    const Path odt = pandoc("Open document words\n", "letter.odt");
    const Path notes = in_.write("Notes.MD", "# Notes\n\nSome **bold** text.\n");
    const Path page = in_.write("page.htm", "<h1>Heading</h1><p>Body words</p>");
    const Path code = in_.write("calc.py", "if a < b && c > d:\n    print('x')\n");
    fs::create_directories(in_ / "memo.rtfd");
    std::ofstream(in_ / "memo.rtfd" / "TXT.rtf") << "{\\rtf1\\ansi Memo words here.\\par}";
    const Path rtfd = in_ / "memo.rtfd";

    const std::vector<std::pair<Path, std::string>> cases = {
        {docx, "ReportQuarterlynumbersrose.1/1|"}, {odt, "Opendocumentwords1/1|"},
        {notes, "NotesSomeboldtext.1/1|"},         {page, "HeadingBodywords1/1|"},
        {code, "ifa<b&&c>d:print('x')1/1|"},       {rtfd, "Memowordshere.1/1|"},
    };
    for (const auto& [file, text] : cases) {
        const Path out = one(file);
        EXPECT_EQ(out.filename(), file.stem().string() + "-pdf.pdf");
        EXPECT_EQ(squeezed(out), text) << file.filename();
    }
    EXPECT_EQ(one(docx).filename(), "report-pdf 2.pdf");
}

TEST_F(PdfDocumentsTest, PlainTextShowsExactlyAsWritten) {
    const Path text = in_.write("math.txt", "a < b && c > d\n<b>not bold</b> &amp;\n");
    const std::vector<std::string> pages = qt::pageTexts(one(text, {{"numbers", "0"}}));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], "a < b && c > d\n<b>not bold</b> &amp;");
}

TEST_F(PdfDocumentsTest, FootersAndPaper) {
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "Line " + std::to_string(i) + "\n";
    const Path text = in_.write("long.txt", longText);
    const Path numbered = one(text, {{"numbers", "YES"}});
    EXPECT_GT(qt::pageTexts(numbered).size(), 2u);
    expectFooters(numbered);
    for (const std::string off : {"0", "false", "no", "off", "maybe"})
        EXPECT_EQ(squeezed(one(text, {{"numbers", off}})).find("1/"), std::string::npos) << off;
    const std::vector<std::pair<std::string, PdfSize>> papers = {
        {"letter", {612, 792}}, {"a3", {841.89, 1190.55}}, {"nonsense", {595.28, 841.89}}};
    for (const auto& [size, expected] : papers) {
        PdfDocument doc = PdfDocument::open(one(text, {{"size", size}}), "");
        EXPECT_NEAR(doc.pageSize(0).width, expected.width, 0.5) << size;
        EXPECT_NEAR(doc.pageSize(0).height, expected.height, 0.5) << size;
    }
    const Path empty = in_.write("empty.txt", "");
    EXPECT_EQ(squeezed(one(empty)), "1/1|");
}

// A line at a page break is drawn on one page only: a copy drawn outside the clip of the
// other page would be invisible there but still found by search and text extraction.
TEST_F(PdfDocumentsTest, EveryLineIsOnOnePageOnly) {
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "Line" + std::to_string(i) + "\n";
    const std::vector<std::string> pages =
        qt::pageTexts(one(in_.write("long.txt", longText), {{"numbers", "0"}}));
    ASSERT_GT(pages.size(), 2u);
    std::string all;
    for (const std::string& t : pages) all += t + "\n";
    for (int i = 0; i < 200; ++i) {
        const std::string line = "Line" + std::to_string(i) + "\n";
        std::size_t count = 0;
        for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
            if (at == 0 || all[at - 1] == '\n') ++count;
        EXPECT_EQ(count, 1u) << line;
    }
}

TEST_F(PdfDocumentsTest, WebArchiveShowsItsMainPage) {
    // "<p>Archived words</p>" in base64.
    const Path archive =
        in_.write("saved.webarchive",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                  "<plist version=\"1.0\"><dict><key>WebMainResource</key><dict>"
                  "<key>WebResourceData</key><data>PHA+QXJjaGl2ZWQgd29yZHM8L3A+</data>"
                  "<key>WebResourceMIMEType</key><string>text/html</string>"
                  "<key>WebResourceTextEncodingName</key><string>UTF-8</string>"
                  "<key>WebResourceURL</key><string>https://example.com/</string>"
                  "</dict></dict></plist>\n");
    EXPECT_EQ(squeezed(one(archive)), "Archivedwords1/1|");
    EXPECT_EQ(failure(in_.write("bad.webarchive", "not a property list")),
              "Can\u2019t read \u201cbad.webarchive\u201d.");
}

TEST_F(PdfDocumentsTest, Refusals) {
    EXPECT_EQ(failure(in_.write("photo.jpg")), "Can\u2019t convert .jpg files.");
    EXPECT_EQ(failure(in_.write("README")), "Can\u2019t convert . files.");
    EXPECT_EQ(failure(in_.write("SHOUT.PNG")), "Can\u2019t convert .png files.");
    EXPECT_EQ(failure(in_.write("bad.md", "caf\xE9\n")),
              "\u201cbad.md\u201d isn\u2019t UTF-8 text.");
    EXPECT_EQ(failure(in_.write("broken.docx", "not a zip")),
              "Can\u2019t read \u201cbroken.docx\u201d.");
    const Path big = in_ / "big.txt";
    fs::resize_file(in_.write("big.txt", ""), (std::uintmax_t{32} << 20) + 1);
    EXPECT_EQ(failure(big), "\u201cbig.txt\u201d is larger than 32 MB.");
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

// Tables nested past the layout's bound, open or closed, and elements nested thousands deep are
// refused with one sentence before anything is laid out, from HTML and from a Word file alike.
TEST_F(PdfDocumentsTest, PagesNestedTooDeeplyAreRefusedBeforeTheLayout) {
    const auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int k = 0; k < times; ++k) out += piece;
        return out;
    };
    const std::string sentence = "The document is nested too deeply to lay out.";
    EXPECT_EQ(failure(in_.write("open.html", repeated("<table><tr><td>", 20) + "x")), sentence);
    EXPECT_EQ(failure(in_.write("closed.html", repeated("<table><tr><td>", 9) + "x" +
                                                   repeated("</td></tr></table>", 9))),
              sentence);
    EXPECT_EQ(
        failure(in_.write("divs.html", repeated("<div>", 20000) + "x" + repeated("</div>", 20000))),
        sentence);
    const Path html = in_.write(
        "nested.html", repeated("<table><tr><td>", 9) + "Deep" + repeated("</td></tr></table>", 9));
    const Path docx = in_ / "nested.docx";
    ASSERT_EQ(std::system(("pandoc -o '" + docx.string() + "' '" + html.string() + "'").c_str()),
              0);
    EXPECT_EQ(failure(docx), sentence);
    EXPECT_TRUE(fs::is_empty(out_.path()));
    // Sibling paragraphs and list items, never closed, nest nothing; tables inside tables are
    // laid out, every cell's words there.
    const Path flat =
        in_.write("flat.html", repeated("<p>", 600) + "<ul>" + repeated("<li>", 600) + "</ul>" +
                                   repeated("<table><tr><td>", 4) + "Deepest");
    EXPECT_EQ(squeezed(one(flat, {{"numbers", "0"}})), "Deepest|");
}

// Every page break a file asks for opens a new page, and none opens a blank first page: RTF's
// break before a paragraph (\pagebb), break in a line (\page) and section that starts a page
// (\sect, unless \sbknone); Word's break before a paragraph, its own or its style's
// (w:pageBreakBefore), and break in a line (w:br w:type="page").
TEST_F(PdfDocumentsTest, PageBreaksOfEveryKindOpenPages) {
    const Path rtf =
        in_.write("breaks.rtf",
                  "{\\rtf1\\ansi\\pard\\pagebb First\\par\\pard Second\\page Third\\par"
                  "\\pard Fourth\\sect\\sectd\\sbknone Fifth\\par\\sect\\sectd Sixth\\par}");
    EXPECT_EQ(squeezed(one(rtf, {{"numbers", "0"}})), "FirstSecond|ThirdFourthFifth|Sixth|");
    const Path docx =
        pandoc("# Title\n\nOne.\n\n# Second\n\nTwo.\n\nThree.\n\nFour six.\n", "breaks.docx");
    // The heading style breaks before it, "Three." does itself, and "six." is past a break.
    const std::string patch =
        "import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); parts = {n: src.read(n) for n in src.namelist()}\n"
        "d = parts['word/document.xml'].decode()\n"
        "d = d.replace('<w:pStyle w:val=\"BodyText\" /></w:pPr><w:r><w:t xml:space=\"preserve\">"
        "Three.', '<w:pStyle w:val=\"BodyText\" /><w:pageBreakBefore /></w:pPr><w:r><w:t "
        "xml:space=\"preserve\">Three.')\n"
        "d = d.replace('Four six.', 'Four </w:t><w:br w:type=\"page\" /><w:t>six.')\n"
        "s = parts['word/styles.xml'].decode()\n"
        "s = s.replace('<w:outlineLvl w:val=\"0\" />', '<w:outlineLvl w:val=\"0\" />"
        "<w:pageBreakBefore />', 1)\n"
        "parts['word/document.xml'] = d.encode(); parts['word/styles.xml'] = s.encode()\n"
        "out = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "[out.writestr(n, b) for n, b in parts.items()]\n";
    const Path script = in_.write("patch.py", patch);
    ASSERT_EQ(std::system(("python3 '" + script.string() + "' '" + docx.string() + "'").c_str()),
              0);
    EXPECT_EQ(squeezed(one(docx, {{"numbers", "0"}})), "TitleOne.|SecondTwo.|Three.Four|six.|");
}

TEST_F(PdfDocumentsTest, WordDocFilesGoThroughLibreOffice) {
    if (!Shell::find("soffice")) GTEST_SKIP() << "LibreOffice Writer is not installed";
    // LibreOffice reads a file by what it holds, so a Word document named .doc stands in for one.
    const Path docx = pandoc("Old format words\n", "old.docx");
    const Path doc = in_ / "old.doc";
    fs::copy_file(docx, doc);
    EXPECT_EQ(squeezed(one(doc)), "Oldformatwords1/1|");
}

TEST_F(PdfDocumentsTest, WordDocFilesWithoutLibreOfficeNameItsPackage) {
    // A PATH whose folders hold no soffice; pandoc and the rest are not needed for a .doc file.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", in_.path().c_str(), 1);
    const std::string message = failure(in_.write("old.doc", "Word 97 bytes"));
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(message,
              "Converting \u201cold.doc\u201d needs the package libreoffice-writer-nogui.");
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

// pandoc reads \uN escapes that a fallback character follows one character short; the text after
// each must still be all there, whatever \uc says, in a group or outside it.
TEST_F(PdfDocumentsTest, RtfUnicodeEscapesKeepTheTextAfterThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\\rtf1\\ansi\\uc1 \\u220?bung}", "\u00dcbung"},
        {"{\\rtf1\\ansi \\u220\\'dcbung \\uc0\\u220 bung}", "\u00dcbung \u00dcbung"},
        {"{\\rtf1\\ansi\\uc2{\\uc1 \\u220?bung }\\u252??ber}", "\u00dcbung \u00fcber"},
        {"{\\rtf1\\ansi \\u-22733?x \\u92?\\u123?}", "\ua733x \\{"},
    };
    int n = 0;
    for (const auto& [rtf, text] : cases) {
        const Path file = in_.write("case" + std::to_string(++n) + ".rtf", rtf);
        const std::vector<std::string> pages = qt::pageTexts(one(file, {{"numbers", "0"}}));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], text) << rtf;
    }
    // A surrogate pair is one character: neither half shows as a replacement character, no
    // fallback shows, nothing after it is lost, and the character itself is read back.
    const Path pair = in_.write("pair.rtf", "{\\rtf1\\ansi A\\u-10179?\\u-8704?B}");
    EXPECT_EQ(squeezed(one(pair, {{"numbers", "0"}})), "A\U0001F600B|");
    const Path made = pandoc("\u00dcn\u00efc\u00f8d\u00e9 text\n", "made.rtf");
    EXPECT_EQ(qt::pageTexts(one(made, {{"numbers", "0"}})).at(0),
              "\u00dcn\u00efc\u00f8d\u00e9 text");
}

// A \uN is never the fallback of the \uN before it: the low half of a surrogate pair whose high
// half has no fallback character still joins it, written with positive or negative numbers.
TEST_F(PdfDocumentsTest, RtfSurrogatePairsWithoutAFallbackJoin) {
    for (const char* rtf :
         {"{\\rtf1\\ansi A\\u55357 \\u56522?B}", "{\\rtf1\\ansi A\\u-10179 \\u-9014?B}",
          "{\\rtf1\\ansi\\uc2 A\\u55357 \\u56522??B}"}) {
        const Path file = in_.write("pair.rtf", rtf);
        EXPECT_EQ(squeezed(one(file, {{"numbers", "0"}})), "A\U0001F4CAB|") << rtf;
        fs::remove(out_ / "pair-pdf.pdf");
    }
}

// The halves of a surrogate pair join across what sets how text reads without being text (a
// change of \uc, a font, a group), and each \uN skips as many fallback characters as the \uc in
// force says, a \'hh, a control word or a whole group counting one.
TEST_F(PdfDocumentsTest, RtfFallbacksAreSkippedWhateverStandsBetweenThePairsHalves) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A\\uc0 \\u55357\\uc1 \\u56832\\'3fB", "A\U0001F600B|"},
        {"A\\uc2 \\u-10179\\'3f\\'3f\\uc1 \\u-8704\\'3fB", "A\U0001F600B|"},
        {"A\\u55357?\\loch\\f0\\hich\\f0 \\u56832?B", "A\U0001F600B|"},
        {"A{\\uc0 \\u55357}\\u56832?B", "A\U0001F600B|"},
        {"\\uc2 \\u252\\'81\\'40ber", "\u00fcber|"},
        {"\\uc1 \\u8212\\emdash x", "\u2014x|"},
        {"\\uc1 \\u233{\\'3f}t\\u233?", "\u00e9t\u00e9|"},
        // Right after a control word: pandoc took a character that is no letter for the word's
        // end.
        {"\\b\\u8220?Quoted\\u8221?\\b0\\u8212?x\\i\\'93y", "\u201cQuoted\u201d\u2014x\u201cy|"},
    };
    int n = 0;
    for (const auto& [body, text] : cases) {
        const Path file =
            in_.write("fallback" + std::to_string(++n) + ".rtf",
                      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard " + body + "\\par}");
        EXPECT_EQ(squeezed(one(file, {{"numbers", "0"}})), text) << body;
    }
}

// Every field shows its result: a hyperlink's text however its instruction is written (LibreOffice
// writes no group around it, Word splits it into groups with form data and switches), and any
// other field's result, nested fields too. A field without a result shows nothing.
TEST_F(PdfDocumentsTest, RtfFieldsShowTheirResults) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Before {{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\" }{\\fldrslt "
         "{\\loch\\cf9\\ul link text}{}}}} after.",
         "Before link text after."},
        {"Word {\\field\\flddirty{\\*\\fldinst {\\rtlch\\fcs1 \\insrsid1  HYPERLINK "
         "\"https://example.org/a\" \\\\o \"tip\" }{{\\*\\datafield 00d0c9ea79}}}{\\fldrslt "
         "{\\cs10\\ul shown link}}} then.",
         "Word shown link then."},
        {"Page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {3}}} of {\\field{\\*\\fldinst "
         "NUMPAGES}{\\fldrslt 9}} on {\\field{\\*\\fldinst DATE \\\\@ \"d MMMM\"}{\\fldrslt 17 "
         "December}}.",
         "Page 3 of 9 on 17 December."},
        {"See {\\field{\\*\\fldinst{HYPERLINK \\\\l \"intro\"}}{\\fldrslt the intro}} and "
         "{\\field{\\*\\fldinst{HYPERLINK \"https://x.example/\"}}{\\fldrslt outer "
         "{\\field{\\*\\fldinst{PAGE}}{\\fldrslt 7}} end}}.",
         "See the intro and outer 7 end."},
        {"Gone {\\field{\\*\\fldinst{PAGE}}} here.", "Gone here."},
    };
    int n = 0;
    for (const auto& [body, text] : cases) {
        const Path file =
            in_.write("field" + std::to_string(++n) + ".rtf",
                      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard " + body + "\\par}");
        const std::vector<std::string> pages = qt::pageTexts(one(file, {{"numbers", "0"}}));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], text) << body;
    }
}

// \'hh bytes are characters of the code page their font names (\fcharset, \cpg) or else the
// document's (\ansicpg, \mac, \pc); a font of the ANSI or default set reads the document's, as
// LibreOffice reads it. A two-byte character may end in a byte written as itself.
TEST_F(PdfDocumentsTest, RtfBytesReadInTheirCodePage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset0 Times;}{\\f1\\fcharset238 "
         "Arial;}}\\pard \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 {\\f1 \\'8a\\'e9} \\'e0\\par}",
         "\u041f\u0440\u0438\u0432\u0435\u0442 \u0160\u00e9 \u0430"},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1\\fcharset161 Arial;}{\\f2\\cpg1253 "
         "Arial;}}\\pard caf\\'e9 {\\f1 \\'e1\\'e2} {\\f2 \\'e3}\\par}",
         "caf\u00e9 \u03b1\u03b2 \u03b3"},
        {"{\\rtf1\\mac\\deff0{\\fonttbl{\\f0 Times;}}\\pard \\'8e\\'9f\\par}", "\u00e9\u00fc"},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1\\fcharset128 MS Mincho;}}\\pard "
         "{\\f1 \\'82\\'a0\\'83e}\\par}",
         "\u3042\u30c6"},
    };
    int n = 0;
    for (const auto& [rtf, text] : cases) {
        const Path file = in_.write("bytes" + std::to_string(++n) + ".rtf", rtf);
        const std::vector<std::string> pages = qt::pageTexts(one(file, {{"numbers", "0"}}));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], text) << rtf;
    }
}

// A style based on itself, or on one based on it, is read without its base; pandoc would loop
// for ever looking for the first style of the chain.
TEST_F(PdfDocumentsTest, RtfStylesBasedOnThemselvesAreRead) {
    const Path file = in_.write(
        "loop.rtf",
        "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon1 Self;}{\\s2\\sbasedon3 A;}"
        "{\\s3\\sbasedon2\\b B;}}\\pard\\s1 One.\\par\\pard\\s3 Two.\\par}");
    EXPECT_EQ(squeezed(one(file, {{"numbers", "0"}})), "One.Two.|");
}

TEST_F(PdfDocumentsTest, TablesKeepTheirHeaderRow) {
    const std::string table = "| Name | Count |\n|---|---|\n| apples | 3 |\n| pears | 5 |\n";
    for (const char* name : {"table.odt", "table.docx"})
        EXPECT_EQ(squeezed(one(pandoc(table, name))), "NameCountapples3pears51/1|") << name;
}

// Pictures a document holds, or names beside it, are drawn no wider than the text; one from
// elsewhere is left out, never fetched.
TEST_F(PdfDocumentsTest, PicturesAreKeptWithinTheTextWidth) {
    ASSERT_EQ(std::system(("vips black '" + (in_ / "small.png").string() + "' 400 300").c_str()),
              0);
    ASSERT_EQ(std::system(("vips black '" + (in_ / "wide.png").string() + "' 2000 500").c_str()),
              0);
    const std::string markdown = "Words\n\n![small](small.png)\n\n![wide](wide.png)\n";
    const std::string wide = commandOutput("base64 -w0 '" + (in_ / "wide.png").string() + "'");
    const Path page = in_.write("page.html",
                                "<p>Words</p><p><img src=\"small.png\"></p><p><img "
                                "src=\"data:image/png;base64," +
                                    wide + "\"></p><img src=\"https://example.com/far.png\">");
    const Path notes = in_.write("notes.md", markdown + "\n![far](https://example.com/far.png)\n");
    const double textWidth = 595.28 - 2 * 56;
    for (const Path& file : {pandoc(markdown, "pics.docx"), pandoc(markdown, "pics.odt"),
                             pandoc(markdown, "pics.rtf"), page, notes}) {
        const std::vector<Listed> listed = pictures(one(file));
        ASSERT_EQ(listed.size(), 2u) << file.filename();
        EXPECT_EQ(listed[0].width, 400) << file.filename();
        EXPECT_EQ(listed[0].height, 300) << file.filename();
        EXPECT_EQ(listed[1].width, 2000) << file.filename();
        EXPECT_EQ(listed[1].height, 500) << file.filename();
        for (const Listed& picture : listed)
            EXPECT_LE(picture.width * 72.0 / picture.ppi, textWidth + 1) << file.filename();
    }
}

// ---- Documents LibreOffice writes
// ----------------------------------------------------------------

// A table whose cells hold no room of their own, and a line of emoji and CJK text.
const char* const kOfficePage =
    "<html><head><meta charset=\"utf-8\"></head><body><p>Stock</p>"
    "<table border=\"1\"><tr><td>Item</td><td>Qty</td><td>Price</td></tr>"
    "<tr><td>Gadgets ZEPHYR-42</td><td>7</td><td>19.99</td></tr></table>"
    "<p>Smile \U0001F600 party \U0001F389 rocket \U0001F680 \u4e2d\u6587 \u5b57 end</p>"
    "</body></html>";

// The page saved by LibreOffice as a Word, an OpenDocument and an RTF file, once for the tests
// that read them: LibreOffice takes seconds to start.
class LibreOfficeDocumentsTest : public PdfDocumentsTest {
  protected:
    static void SetUpTestSuite() {
        if (!Shell::find("soffice")) return;
        made_ = new qt::ScratchDir;
        const Path page = made_->write("made.html", kOfficePage);
        const std::string profile = "file://" + (made_->path() / "profile").string();
        for (const char* format : {"docx:MS Word 2007 XML", "odt", "rtf"})
            std::system(("soffice --headless --norestore -env:UserInstallation=" + profile +
                         " --infilter='HTML (StarWriter)' --convert-to '" + format +
                         "' --outdir '" + made_->path().string() + "' '" + page.string() +
                         "' >/dev/null 2>&1")
                            .c_str());
    }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "LibreOffice Writer is not installed";
    }
    static Path made(const std::string& extension) {
        const Path file = made_->path() / ("made." + extension);
        EXPECT_TRUE(fs::exists(file)) << file;
        return file;
    }
    static inline qt::ScratchDir* made_ = nullptr;
};

// The words of the table stand apart, each within its column: the text of one cell never joins
// the next ("ZEPHYR-427", "QtyPrice"), in every document that draws a table, whatever padding its
// own style gives the cells (none, or in units the layout doesn't read) and whatever widths its
// columns ask for.
TEST_F(LibreOfficeDocumentsTest, TableCellsStayApart) {
    const std::string table =
        "<table><tr><td>Item</td><td>Qty</td><td>Price</td></tr><tr><td>Gadgets ZEPHYR-42</td>"
        "<td>7</td><td>19.99</td></tr></table>";
    const Path plain = in_.write("plain.html", table);
    const Path styled = in_.write("styled.html", "<style>td { padding: 0.2em 0; }</style>" + table);
    const Path columns =
        in_.write("columns.html",
                  "<table><colgroup><col style=\"width: 30%\"><col style=\"width: 10%\">"
                  "<col span=\"1\"></colgroup>" +
                      table.substr(7));
    for (const Path& file : {made("docx"), made("odt"), made("rtf"), plain, styled, columns}) {
        const std::vector<Word> found = words(one(file, {{"numbers", "0"}}));
        std::map<std::string, Word> at;
        for (const Word& w : found) at[w.text] = w;
        for (const char* text : {"Item", "Qty", "Price", "Gadgets", "ZEPHYR-42", "7", "19.99"})
            ASSERT_EQ(at.count(text), 1u) << file.filename() << ": " << text;
        // Left-aligned cells: a column's words start together, and end before the next one's.
        const std::vector<std::pair<std::string, std::string>> columnsOf = {
            {"Item", "Gadgets"}, {"Qty", "7"}, {"Price", "19.99"}};
        for (const auto& [head, cell] : columnsOf)
            EXPECT_NEAR(at[head].left, at[cell].left, 0.5) << file.filename() << ": " << cell;
        for (const auto& [before, after] :
             std::vector<std::pair<std::string, std::string>>{{"ZEPHYR-42", "7"},
                                                              {"ZEPHYR-42", "Qty"},
                                                              {"Item", "Qty"},
                                                              {"Qty", "Price"},
                                                              {"7", "19.99"},
                                                              {"7", "Price"}})
            EXPECT_GE(at[after].left - at[before].right, 4.0)
                << file.filename() << ": " << before << " | " << after;
    }
}

// LibreOffice writes a character past U+FFFF as "\uc0 \u55357\uc1 \u56832\'3f": the halves are
// one character, neither a replacement character nor the fallback shows, the character itself is
// read back, and the text after it is all there.
TEST_F(LibreOfficeDocumentsTest, RtfEmojiAreOneCharacterEach) {
    const std::vector<std::string> pages = qt::pageTexts(one(made("rtf"), {{"numbers", "0"}}));
    ASSERT_EQ(pages.size(), 1u);
    const std::string& text = pages[0];
    EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    std::string squeezed = text.substr(text.find("Smile"));
    squeezed.erase(std::remove_if(squeezed.begin(), squeezed.end(),
                                  [](unsigned char c) { return std::isspace(c); }),
                   squeezed.end());
    EXPECT_EQ(squeezed, "Smile\U0001F600party\U0001F389rocket\U0001F680\u4e2d\u6587\u5b57end")
        << text;
}

}  // namespace
