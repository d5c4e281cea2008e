/*
 * Checks how lists of records are kept as JSON files, one file per store name in a given folder.
 * Each test works in a scratch folder of its own, saves or plants a file there, and then looks
 * either at the raw bytes or at what a load gives back. Together they fix the exact text written,
 * the access rights, what readers tolerate, and which names are refused. Text that can't be read
 * as the expected records is moved to a second name rather than lost, both when loading and when
 * saving.
 */
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "core/store/AtomicFile.hpp"
#include "core/store/BrowserRule.hpp"
#include "core/store/FolderRule.hpp"
#include "core/store/JsonStore.hpp"
#include "core/store/Snippet.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Gives the file's raw bytes without going through JsonStore, so a mistake shared by its writer
// and reader can't hide.
std::string contents(const fs::path& p) {
    return files::readWhole(p).bytes;
}

}  // namespace

TEST(JsonStore, FirstLoadCreatesTheFolderAndGivesNothing) {
    ScratchDir dir;
    const fs::path folder = dir / "a" / "b";
    // A missing file gives no list at all, which differs from the stored "[]" below: that one
    // loads as a list with no records. Neither a nor a/b exists beforehand, so both levels have to
    // be created.
    EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(JsonStore::saveList(std::vector<Snippet>{}, "snippets", dir / "c"));
    EXPECT_EQ(contents(dir / "c" / "snippets.json"), "[]");
    auto empty = JsonStore::loadList<Snippet>("snippets", dir / "c");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// The id is parsed from lower case and written in upper case, é stays as it is, and no newline
// follows the closing bracket. Any change in spacing or key order fails the comparison.
TEST(JsonStore, WritesPrettySortedKeysWithEscapedSlashes) {
    ScratchDir dir;
    const auto id = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(JsonStore::saveList(std::vector<Snippet>{Snippet(id, ";d", "a/b é")}, "snippets",
                                    dir.path()));
    EXPECT_EQ(contents(dir / "snippets.json"),
              "[\n"
              "  {\n"
              "    \"abbreviation\" : \";d\",\n"
              "    \"expansion\" : \"a\\/b é\",\n"
              "    \"id\" : \"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\"\n"
              "  }\n"
              "]");
    // Only the store file is left behind: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Only the owner may read or write the file, which is mode 0600.
    EXPECT_EQ(fs::status(dir / "snippets.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(JsonStore, RecordsRoundTrip) {
    ScratchDir dir;
    std::vector<Snippet> snippets = Snippet::defaults();
    // An empty abbreviation, a line break and quotation marks: the last two must be escaped in
    // JSON and come back unchanged.
    snippets.emplace_back("", "multi\nline \"quoted\"");
    std::vector<BrowserRule> browsers{BrowserRule("*.example.com", "firefox.desktop"),
                                      BrowserRule("*", "chromium.desktop")};
    std::vector<FolderRule> folders{
        FolderRule("/home/u/Drop", "image.resize", {{"width", "800"}, {"path", "a/b"}}),
        FolderRule("/tmp/x", "pdf.merge")};
    folders[1].enabled = false;
    ASSERT_TRUE(JsonStore::saveList(snippets, Snippet::kStoreName, dir.path()));
    ASSERT_TRUE(JsonStore::saveList(browsers, BrowserRule::kStoreName, dir.path()));
    ASSERT_TRUE(JsonStore::saveList(folders, FolderRule::kStoreName, dir.path()));
    // The saves use the kStoreName constants, the loads spell the names out. Changing a constant
    // would make the load look for another file, so existing stores can't be orphaned unnoticed.
    EXPECT_EQ(JsonStore::loadList<Snippet>("snippets", dir.path()), snippets);
    EXPECT_EQ(JsonStore::loadList<BrowserRule>("browser-rules", dir.path()), browsers);
    EXPECT_EQ(JsonStore::loadList<FolderRule>("folder-actions", dir.path()), folders);
    EXPECT_TRUE(fs::exists(dir / "folder-actions.json"));
}

// The planted record has its keys out of sorted order, a key that no rule uses, and a lower-case
// id. It must still load, with the id given back in upper case.
TEST(JsonStore, ReadersAcceptAnyKeyOrderAndExtraKeys) {
    ScratchDir dir;
    dir.write(
        "browser-rules.json",
        R"([{"extra":1,"bundleID":"a.desktop","id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","host":"x/y"}])");
    auto rules = JsonStore::loadList<BrowserRule>("browser-rules", dir.path());
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 1u);
    EXPECT_EQ((*rules)[0].host, "x/y");
    EXPECT_EQ((*rules)[0].id.upper(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

// The cases fail at different depths: the syntax, the outermost type, a missing key, the form of
// the id, and the type of a value. All of them must end the same way.
TEST(JsonStore, UnreadableFilesAreKeptAsideNotOverwritten) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"invalid JSON", "[{"},
        {"object for an array", R"({"a":1})"},
        {"record missing a key",
         R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","abbreviation":";x"}])"},
        {"id that is no UUID", R"([{"id":"nope","abbreviation":";x","expansion":"y"}])"},
        {"wrong value type",
         R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","abbreviation":1,"expansion":"y"}])"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps the plain "unreadable" name free; in a shared one the
        // later files would get numbered names.
        ScratchDir dir;
        dir.write("snippets.json", c.text);
        EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", dir.path())) << c.name;
        EXPECT_EQ(contents(dir / "snippets.unreadable.json"), c.text) << c.name;
        EXPECT_FALSE(fs::exists(dir / "snippets.json")) << c.name;
        // Once the damaged file is out of the way, the store must work again under its usual name.
        ASSERT_TRUE(JsonStore::saveList(Snippet::defaults(), "snippets", dir.path()));
        EXPECT_EQ(JsonStore::loadList<Snippet>("snippets", dir.path()), Snippet::defaults())
            << c.name;
    }
    // A second damaged file does not replace the first one kept aside.
    ScratchDir dir;
    dir.write("snippets.json", "first");
    EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", dir.path()));
    // The first file already holds the plain name, so this one is kept with -2 added.
    dir.write("snippets.json", "second");
    EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", dir.path()));
    EXPECT_EQ(contents(dir / "snippets.unreadable.json"), "first");
    EXPECT_EQ(contents(dir / "snippets.unreadable-2.json"), "second");
}

// No load comes before the save here, so saveList itself has to look at the existing file before
// replacing it.
TEST(JsonStore, SavingOverADamagedFileKeepsItAsideFirst) {
    ScratchDir dir;
    dir.write("browser-rules.json", "not json at all");
    ASSERT_TRUE(JsonStore::saveList(std::vector<BrowserRule>{}, "browser-rules", dir.path()));
    EXPECT_EQ(contents(dir / "browser-rules.unreadable.json"), "not json at all");
    EXPECT_EQ(contents(dir / "browser-rules.json"), "[]");
}

TEST(JsonStore, StoreNamesStayInsideTheFolder) {
    ScratchDir dir;
    // "../escape" would climb out of the folder and "a/b" would reach into a subfolder. Both the
    // path lookup and the save must refuse, so a caller that skips file() is covered too.
    for (const char* name : {"../escape", "a/b", "", ".hidden"}) {
        EXPECT_FALSE(JsonStore::file(name, dir.path())) << name;
        EXPECT_FALSE(JsonStore::saveList(std::vector<Snippet>{}, name, dir.path())) << name;
    }
}
