// PDFs nesting one kind of tree ten thousand levels deep (deeppdf.py): every way the PDF layer
// opens a file (qpdf's, poppler's three, the editor's look at bytes) refuses each at once, with
// the sentence that names the tree, before poppler or qpdf walks it; the password a locked one
// needs is used for the look. A document with every tree twenty levels deep opens and reads.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "PdfFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfPages.hpp"
#include "platform/pdf/PdfRaster.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

const std::string kMaker = std::string(QUORVANT_PDF_TEST_DIR) + "/../../deeppdf.py";

std::string bytesOf(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What each way of opening says of `file`: its error, or "" when it opened.
std::vector<std::pair<std::string, std::string>> opened(const Path& file,
                                                        const std::string& password) {
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"qpdf", [&] { PdfDocument::open(file, password); }},
        {"poppler-cpp", [&] { PdfRenderer::open(file, password); }},
        {"poppler-glib", [&] { PdfTextSearch::open(file, password); }},
        {"poppler", [&] { PdfRaster::open(file, password); }},
    };
    std::vector<std::pair<std::string, std::string>> said;
    for (const auto& [way, open] : ways) {
        std::string error;
        try {
            open();
        } catch (const ToolError& e) {
            error = e.what();
        }
        said.emplace_back(way, error);
    }
    const auto refusal = pdf::treesRefusal(bytesOf(file), password, file.filename().string());
    said.emplace_back("editor", refusal.value_or(""));
    return said;
}

class PdfTreesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new qt::ScratchDir;
        const qt::ProgramRun made =
            qt::runProgram("/usr/bin/python3", {kMaker, dir_->path().string()});
        ASSERT_EQ(made.code, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static Path in(const std::string& name) { return *dir_ / name; }
    static qt::ScratchDir* dir_;
};

qt::ScratchDir* PdfTreesTest::dir_ = nullptr;

TEST_F(PdfTreesTest, EveryOpenRefusesATreeTooDeepBeforeWalkingIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pages.pdf", "has a page tree nested too deeply to read."},
        {"fields.pdf", "has a form-field tree nested too deeply to read."},
        // A widget whose parents the form doesn't list: named from them up all the same.
        {"parents.pdf", "has a form-field tree nested too deeply to read."},
        {"outline.pdf", "has bookmarks nested too deeply to read."},
        {"names.pdf", "has a name tree nested too deeply to read."},
        {"numbers.pdf", "has a number tree nested too deeply to read."},
        {"structure.pdf", "has a structure tree nested too deeply to read."},
        // Every node named twice by the one above: a billion pages for a reader walking each path.
        {"shared.pdf", "has a page tree too large to read."},
    };
    for (const auto& [name, what] : cases) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& [way, error] : opened(in(name), ""))
            EXPECT_EQ(error, "\u201c" + name + "\u201d " + what) << name << " through " << way;
        // Only a hang is caught here: the look costs milliseconds, the libraries' walk minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << name;
    }
}

TEST_F(PdfTreesTest, ALockedFileIsLookedAtWithItsPassword) {
    // Its trees packed in encrypted object streams: nothing of them shows without the password.
    const Path locked = in("locked.pdf");
    ASSERT_TRUE(qt::qpdf("--encrypt secret owner 256 -- --object-streams=generate '" +
                         in("fields.pdf").string() + "' '" + locked.string() + "'"));
    const std::string deep =
        "\u201clocked.pdf\u201d has a form-field tree nested too deeply to read.";
    for (const auto& [way, error] : opened(locked, "secret")) EXPECT_EQ(error, deep) << way;
    // Without it, each way in says what it says of a locked file; the editor asks for it first.
    for (const auto& [way, error] : opened(locked, "")) {
        EXPECT_NE(error, deep) << way;
        EXPECT_EQ(error.empty(), way == "editor") << way;
    }
}

TEST_F(PdfTreesTest, EveryTreeTwentyDeepReadsAsAnyOther) {
    const Path shallow = in("shallow.pdf");
    for (const auto& [way, error] : opened(shallow, "")) EXPECT_EQ(error, "") << way;
    // Its form field, bookmarks, destinations, labels and tags go with its page into a copy.
    PdfDocument doc = PdfDocument::open(shallow, "");
    PdfBuilder builder;
    ASSERT_TRUE(builder.appendPage(doc, 0));
    builder.keepDestinations();
    const Path copy = *dir_ / "copy.pdf";
    builder.save(copy, "copy.pdf");
    EXPECT_TRUE(qt::qpdf("--check '" + copy.string() + "'"));
    // poppler draws its page with the widget, and reads its text.
    PdfRenderer renderer = PdfRenderer::open(shallow, "");
    EXPECT_TRUE(renderer.render(0, 72));
    EXPECT_NE(renderer.text(0).find("Deep"), std::string::npos);
}

}  // namespace
