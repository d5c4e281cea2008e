/*
 * Checks the MIME lookup at two levels. The MIMEToolTest cases run the tool against the installed
 * shared-mime-info database and compare its text report, so they depend on that package's data.
 * The fixture cases instead write a tiny database into a scratch folder and query MimeDatabase
 * directly, which pins down how the files are read. Database files have to be written before the
 * MimeDatabase is constructed on their folder.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "TestSupport.hpp"
#include "platform/filetypes/MimeDatabase.hpp"
#include "tools/developer/MIMETool.hpp"

using namespace quorvant;
using quorvant::testing::runTool;
using quorvant::testing::ScratchDir;

namespace {

const MIMETool tool;

// These follow the system's shared-mime-info database, which every supported system ships.
TEST(MIMEToolTest, PngByExtensionOrType) {
    // The heading repeats the query trimmed and in lower case but keeps its dots: "png." is looked
    // up as png yet shown as "png.".
    const std::pair<const char*, const char*> cases[] = {{"PNG", "png"},
                                                         {".PNG", ".png"},
                                                         {"png", "png"},
                                                         {"image/png", "image/png"},
                                                         {"  Image/PNG\t", "image/png"},
                                                         {"png.", "png."}};
    for (auto [query, shown] : cases) {
        EXPECT_EQ(runTool(tool, query, "lookup"), std::string(shown) +
                                                      "\n  MIME        image/png"
                                                      "\n  Extensions  .png"
                                                      "\n  UTI         image/png"
                                                      "\n  Kind        PNG image")
            << query;
    }
}

TEST(MIMEToolTest, AliasesResolveToTheCanonicalType) {
    // The alias stays in the heading, while the MIME row puts the canonical type first. Only the
    // start is compared, because the extensions that follow come from the system's list.
    auto out = runTool(tool, "image/pjpeg", "lookup");
    EXPECT_TRUE(
        out.starts_with("image/pjpeg\n  MIME        image/jpeg, image/pjpeg\n  Extensions  "))
        << out;
    EXPECT_NE(out.find(".jpg"), std::string::npos);
    EXPECT_NE(out.find("\n  UTI         image/jpeg\n  Kind        JPEG image"), std::string::npos)
        << out;
}

TEST(MIMEToolTest, UnknownQueriesSayUnknown) {
    // Text that is only dots, a path or a type without its second half must come back unchanged
    // with the verdict, not raise an error. inode/directory describes a folder rather than file
    // content, and is answered the same way.
    for (const char* query :
         {"foo/bar", "zzzz", "...", "inode/directory", "../../etc/passwd", "image/"}) {
        EXPECT_EQ(runTool(tool, query, "lookup"), std::string(query) + "  →  unknown") << query;
    }
}

TEST(MIMEToolTest, OneBlockPerLine) {
    // CRLF, LF and U+2028 each end a line. Blank lines give no block, and one empty line separates
    // the blocks that remain.
    auto out = runTool(tool, "png\r\nzzzz\n\n   \nfoo/bar\u2028PDF", "lookup");
    EXPECT_TRUE(out.starts_with("png\n  MIME        image/png\n")) << out;
    EXPECT_NE(
        out.find(
            "\n\nzzzz  →  unknown\n\nfoo/bar  →  unknown\n\npdf\n  MIME        application/pdf"),
        std::string::npos)
        << out;
    EXPECT_EQ(runTool(tool, "", "lookup"), "");
    EXPECT_EQ(runTool(tool, "\n\n", "lookup"), "");
}

// A one-folder database written by the test, to check the layer's own reading.
class MimeFixture : public ::testing::Test {
  protected:
    // GoogleTest calls this before each test on a new fixture object, so no test sees files
    // changed by another.
    void SetUp() override {
        // Each row is weight, type and pattern. README* matches a name rather than an ending, so
        // it must not show up as an extension.
        dir.write("mime/globs2",
                  "50:text/x-demo:*.demo\n50:text/x-demo:*.dmo\n40:text/x-demo:README*\n"
                  "50:inode/x-odd:*.odd\n");
        // The alias comes first on the line and the type it stands for second.
        dir.write("mime/aliases", "text/x-old-demo text/x-demo\napplication/x-demo text/x-demo\n");
        // text/x-bare has neither a glob nor an XML file, which gives the tests a registered type
        // with no details.
        dir.write("mime/types", "text/x-demo\ninode/x-odd\ntext/x-bare\n");
        // The XML holds an entity, a numeric reference (&#x44; is D) and a tag that merely begins
        // with "comment", so a plain prefix search would pick up the wrong text.
        dir.write("mime/text/x-demo.xml",
                  "<?xml version=\"1.0\"?>\n<mime-type type=\"text/x-demo\">\n"
                  "  <!--Created automatically-->\n"
                  "  <comment>Demo &amp; test file</comment>\n"
                  "  <comment xml:lang=\"de\">Demo-Datei</comment>\n"
                  "  <comment xml:lang=\"pt_BR\">Arquivo &#x44;emo</comment>\n"
                  "  <comments-extra>not this</comments-extra>\n</mime-type>\n");
    }
    ScratchDir dir;
};

TEST_F(MimeFixture, ReadsAliasesExtensionsAndComments) {
    filetypes::MimeDatabase db({(dir.path() / "mime").string()});
    EXPECT_TRUE(db.isRegistered("text/x-demo"));
    EXPECT_TRUE(db.isRegistered("text/x-old-demo"));
    EXPECT_FALSE(db.isRegistered("text/x-other"));
    // Aliases keep the order of the file, and extensions below lose their "*.".
    EXPECT_EQ(db.aliases("text/x-demo"),
              (std::vector<std::string>{"text/x-old-demo", "application/x-demo"}));
    EXPECT_EQ(db.extensions("text/x-demo"), (std::vector<std::string>{"demo", "dmo"}));
    EXPECT_TRUE(db.extensions("text/x-bare").empty());

    // With no languages given, the comment without xml:lang is used.
    EXPECT_EQ(db.comment("text/x-demo", {}), "Demo & test file");
    // An alias finds its canonical type's comment, and a language without a translation falls back
    // to the plain one.
    EXPECT_EQ(db.comment("text/x-old-demo", {"fr"}), "Demo & test file");
    // Languages are tried in turn: de_AT has no entry, so de supplies the text.
    EXPECT_EQ(db.comment("text/x-demo", {"de_AT", "de"}), "Demo-Datei");
    EXPECT_EQ(db.comment("text/x-demo", {"pt_BR", "pt"}), "Arquivo Demo");
    EXPECT_EQ(db.comment("text/x-bare", {}), "");
    EXPECT_EQ(db.comment("text/x-unknown", {}), "");
}

TEST(MimeDatabaseTest, WithoutATypeListKnowsTypesByTheirGlobs) {
    ScratchDir dir;
    // No types file is written here, so the glob row is the only evidence that text/x-demo exists.
    dir.write("mime/globs2", "50:text/x-demo:*.demo\n");
    filetypes::MimeDatabase db({(dir.path() / "mime").string()});
    EXPECT_TRUE(db.isRegistered("text/x-demo"));
    EXPECT_FALSE(db.isRegistered("text/x-other"));
}

TEST(MimeLanguagesTest, FollowTheMessageLocale) {
    // Tests run under C.UTF-8, which has no translations.
    EXPECT_TRUE(filetypes::MimeDatabase::userLanguages().empty());
}

}  // namespace
