/*
 * Tests the conversion of office documents to PDF, mostly against a shell script that plays the
 * office program and obeys a word in a file beside it. A test sets that behaviour, converts files
 * from scratch folders, then looks at the returned paths, the failures, the recorded arguments and
 * what is left in the output folder. The last test goes through the registered tool with the real
 * LibreOffice and a document zipped on the spot, and is skipped where the program is absent.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "ExtrasTestSupport.hpp"
#include "tools/extras/OfficeConvert.hpp"

using namespace quorvant;
using namespace quorvant::testing;
namespace fs = std::filesystem;

namespace {

// A stand-in for the office suite's program: records its arguments, then does what the file
// "behaviour" beside it says (pdf, nopdf, fail or sleep), writing <outdir>/<stem>.pdf for pdf.
class FakeOffice {
  public:
    // Lays out a program folder with the script and three empty library files. Their presence is
    // what marks an application as installed, as the test that removes one shows, so their content
    // doesn't matter.
    FakeOffice() {
        fs::create_directories(dir_ / "program");
        for (const char* lib : {"libsdlo.so", "libsclo.so", "libswlo.so"})
            dir_.write(std::string("program/") + lib, "");
        // The script finds its folder from $0, so several fakes can exist side by side. It
        // overwrites "arguments" on each run, takes the word after --outdir as the output folder
        // and the last argument as the input. For "deck.pptx", ${name%.*} gives "deck", so it
        // writes deck.pdf there.
        const Path script = dir_.write("program/soffice", R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/arguments"
prev=""; out=""; last=""
for a in "$@"; do
    [ "$prev" = "--outdir" ] && out="$a"
    prev="$a"; last="$a"
done
name=$(basename "$last")
case $(cat "$here/behaviour") in
    pdf) printf '%%PDF-1.4 %s' "$name" > "$out/${name%.*}.pdf" ;;
    nopdf) ;;
    fail) echo "Error: source file could not be loaded" >&2; exit 1 ;;
    sleep) sleep 30 ;;
esac
)");
        // The script can't be executed until it has the owner's execute bit.
        fs::permissions(script, fs::perms::owner_all);
        behave("pdf");
    }
    // The script reads this file at each start, so a change counts from the next conversion on.
    void behave(const std::string& what) { dir_.write("program/behaviour", what); }
    void remove(const std::string& lib) { fs::remove(dir_ / "program" / lib); }
    office::Converter converter() const { return {dir_ / "program" / "soffice"}; }
    // Gives the arguments of the latest run, one per line as the script printed them; an argument
    // holding a line break would come back as two.
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        std::istringstream in(slurp(dir_ / "program" / "arguments"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

  private:
    ScratchDir dir_;
};

ToolResult convert(const FakeOffice& fake, const std::vector<Path>& files, const Path& out,
                   std::vector<double>* progress = nullptr, std::stop_token stop = {},
                   std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    ToolContext context;
    context.outputDirectory = out;
    context.stop = stop;
    // The callback keeps the caller's pointer, so the vector has to outlive the conversion.
    // Without a vector no callback is set.
    if (progress) context.progress = [progress](double f) { progress->push_back(f); };
    office::Converter converter = fake.converter();
    converter.timeLimit = limit;
    return office::convert(files, context, converter);
}

// Nothing of ours is left in the output folder but the PDFs.
bool noStaging(const Path& folder) {
    // Looks at the direct children only, and counts any name that begins with ".quorvant-" as
    // staging left behind.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".quorvant-", 0) == 0) return false;
    return true;
}

void zip(const Path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // ASSERT_EQ returns from the enclosing function on failure, which is why this helper returns
    // void. It ends just the helper: the calling test goes on.
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        // The size belongs to the entry's header, so it has to be set before the header is
        // written.
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    // Closing writes the central directory at the end of the zip, which readers need to find the
    // entries.
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace

TEST(OfficeToPDF, ApplicationsByExtension) {
    struct Case {
        const char* file;
        const char* app;
    };
    // Naming Case in the first element lets the list's type be deduced, so the others can be plain
    // braces. Mixed case in "Deck.PPTX" and "Budget.ODS" checks that the extension is matched
    // whatever its case.
    for (const Case& c : {Case{"Deck.PPTX", "LibreOffice Impress"},
                          {"a.ppt", "LibreOffice Impress"},
                          {"a.key", "LibreOffice Impress"},
                          {"a.xlsx", "LibreOffice Calc"},
                          {"a.xls", "LibreOffice Calc"},
                          {"a.numbers", "LibreOffice Calc"},
                          {"a.pages", "LibreOffice Writer"},
                          {"a.docx", "LibreOffice Writer"},
                          {"a.doc", "LibreOffice Writer"},
                          {"a.odp", "LibreOffice Impress"},
                          {"Budget.ODS", "LibreOffice Calc"},
                          {"a.odt", "LibreOffice Writer"},
                          {"a.odg", "LibreOffice Draw"}}) {
        const office::App* app = office::appFor(c.file);
        ASSERT_NE(app, nullptr) << c.file;
        EXPECT_STREQ(app->name, c.app) << c.file;
    }
    // A bare "pptx" has no extension, and for "a.pptx.txt" only the last one counts.
    for (const char* other : {"a.pdf", "pptx", "a.pptx.txt"})
        EXPECT_EQ(office::appFor(other), nullptr) << other;
}

TEST(OfficeToPDF, ConvertsInOrderSkippingOtherFiles) {
    FakeOffice fake;
    ScratchDir in, out;
    const Path deck = in.write("Deck.PPTX", "slides");
    const Path notes = in.write("notes.txt", "skip me");
    // The leading dash would make a bare file name look like an option to the program; the
    // absolute path expected below avoids that.
    const Path sheet = in.write("-sheet.xlsx", "cells");
    std::vector<double> progress;
    const ToolResult r = convert(fake, {deck, notes, sheet}, out.path(), &progress);
    EXPECT_EQ(r.files(), (std::vector<Path>{out / "Deck-pdf.pdf", out / "-sheet-pdf.pdf"}));
    // A file no application takes is named, never passed over in silence.
    EXPECT_EQ(r.failures, std::vector<std::string>{"notes.txt: Can\u2019t convert .txt files."});
    // Progress is the file's position over all files given, skipped ones included: the deck
    // reports 1/3, the notes report nothing, and the sheet reports 3/3.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 1.0}));
    EXPECT_EQ(slurp(out / "-sheet-pdf.pdf"), "%PDF-1.4 -sheet.xlsx");
    // An argument vector with the absolute input last and a profile of its own, outside the home.
    const std::vector<std::string> args = fake.arguments();
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args.back(), sheet.string());
    EXPECT_EQ(args[4].rfind("-env:UserInstallation=file://", 0), 0u);
    // Where HOME is unset, getenv returns null, which must not reach find. The byte 1 stands in,
    // as it doesn't occur in such an argument.
    EXPECT_EQ(args[4].find(std::getenv("HOME") ? std::getenv("HOME") : "\x01"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 5, args.begin() + 7),
              (std::vector<std::string>{"--convert-to", "pdf"}));
    EXPECT_TRUE(noStaging(out.path()));
    // With no convertible file at all, the message that was a failure entry above becomes the
    // error of the whole call.
    EXPECT_EQ(errorMessage([&] { convert(fake, {notes}, out.path()); }),
              "notes.txt: Can\u2019t convert .txt files.");
}

TEST(OfficeToPDF, NeverReplacesAnExistingPdf) {
    FakeOffice fake;
    ScratchDir dir;
    const Path deck = dir.write("deck.pptx", "slides");
    // The suite itself would replace deck.pdf in its output folder; ours are left alone.
    dir.write("deck.pdf", "mine");
    dir.write("deck-pdf.pdf", "mine too");
    // The same input twice, with the output going to its own folder. "deck-pdf.pdf" is taken, so
    // the first result gets number 2, and the second has to step past that to 3.
    const ToolResult r = convert(fake, {deck, deck}, dir.path());
    EXPECT_EQ(r.files(), (std::vector<Path>{dir / "deck-pdf 2.pdf", dir / "deck-pdf 3.pdf"}));
    EXPECT_EQ(slurp(dir / "deck.pdf"), "mine");
    EXPECT_EQ(slurp(dir / "deck-pdf.pdf"), "mine too");
    EXPECT_TRUE(noStaging(dir.path()));
}

TEST(OfficeToPDF, FailuresNameTheApplicationAndTheFile) {
    FakeOffice fake;
    ScratchDir in, out;
    const Path first = in.write("first.docx", "text");
    const Path deck = in.write("deck.pptx", "slides");
    // A failing run, and one that ends well without writing a PDF, are both failures; the PDF
    // already written stays.
    for (const char* behaviour : {"fail", "nopdf"}) {
        fake.behave("pdf");
        // A fresh folder for each behaviour keeps the numbering and the leftovers of one round out
        // of the next.
        ScratchDir folder;
        ToolContext context;
        context.outputDirectory = folder.path();
        std::vector<Path> done;
        // This first conversion succeeds, so there is a finished PDF that the failing run after it
        // could damage.
        done.push_back(office::convert({first}, context, fake.converter()).files().at(0));
        fake.behave(behaviour);
        // The run ends at first.docx, so the message names Writer and that file, and not the deck
        // behind it.
        EXPECT_EQ(errorMessage([&] {
                      convert(fake, {first, deck}, folder.path());
                  }),
                  "LibreOffice Writer couldn\u2019t export first.docx.")
            << behaviour;
        EXPECT_TRUE(fs::exists(done[0]));
        EXPECT_TRUE(noStaging(folder.path()));
    }
    fake.behave("pdf");
    // The library stays removed for the rest of this test, so the drawing below also meets a suite
    // without it.
    fake.remove("libsdlo.so");
    EXPECT_EQ(errorMessage([&] { convert(fake, {deck}, out.path()); }),
              "LibreOffice Impress isn\u2019t installed. Install the libreoffice-impress-nogui "
              "package.");
    // A drawing without Draw is said to be so, not skipped.
    EXPECT_EQ(errorMessage([&] { convert(fake, {in.write("plan.odg", "drawing")}, out.path()); }),
              "LibreOffice Draw isn\u2019t installed. Install the libreoffice-draw-nogui package.");
    // A program path that doesn't exist gives the same message as a missing application, naming
    // the package for the file at hand.
    office::Converter missing{in / "nothing" / "soffice"};
    ToolContext context;
    EXPECT_EQ(errorMessage([&] { office::convert({first}, context, missing); }),
              "LibreOffice Writer isn\u2019t installed. Install the libreoffice-writer-nogui "
              "package.");
}

TEST(OfficeToPDF, TimeLimitAndCancellationStopTheSuite) {
    FakeOffice fake;
    fake.behave("sleep");
    ScratchDir in, out;
    const Path deck = in.write("deck.pptx", "slides");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorMessage([&] {
                  // The fake sleeps for 30 seconds, so a limit of 300 ms has to end it. Running
                  // out of time is reported like any other failed export.
                  convert(fake, {deck}, out.path(), nullptr, {}, std::chrono::milliseconds(300));
              }),
              "LibreOffice Impress couldn\u2019t export deck.pptx.");
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    // The limit is back at its default of 120 seconds, so the stop request is what ends this run.
    // It surfaces as Cancelled, not as a failed export.
    EXPECT_THROW(convert(fake, {deck}, out.path(), nullptr, stop.get_token()), Cancelled);
    // EXPECT_THROW doesn't leave the test when it fails, so the join is reached; destroying a
    // thread still joinable would end the process.
    canceller.join();
    // Both runs together stay under 20 seconds, less than a single sleep of 30, so neither waited
    // for the script to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(OfficeToPDF, RealLibreOfficeRun) {
    if (!fs::exists(libreoffice::program())) GTEST_SKIP() << "LibreOffice is not installed";
    ScratchDir dir;
    const Path report = dir / "report.docx";
    // Three parts are enough for a Word document here: the content types, the relationship that
    // points to the main part, and that part with one paragraph.
    zip(report,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
          "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
          "PartName=\"/word/document.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>"
          "<w:r><w:t>Quarterly report</w:t></w:r></w:p></w:body></w:document>"}});
    // No converter and no output folder are given, so the tool finds the installed program itself
    // and puts the PDF beside the input.
    const ToolResult r = runOnFiles("office2pdf", {report}, "convert");
    ASSERT_EQ(r.files(), std::vector<Path>{dir / "report-pdf.pdf"});
    EXPECT_EQ(slurp(dir / "report-pdf.pdf").substr(0, 5), "%PDF-");
    EXPECT_TRUE(noStaging(dir.path()));
}
