/*
 * Checks how lists of records are stored as JSON files in a folder, and the atomic file writer
 * used for files in general. A list is saved and loaded under a store name, which becomes the file
 * name with .json added. Damaged content is moved aside under an "unreadable" name, on load and on
 * save alike, so the next save can go ahead. An update reads, changes and writes the list as one
 * step, which is tested with processes that run at the same time. The tests work in scratch
 * folders of their own.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <set>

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

// Compares raw bytes, so layout, key order and escapes are checked exactly instead of through the
// JSON reader.
std::string contents(const fs::path& p) {
    return files::readWhole(p).bytes;
}

}  // namespace

TEST(JsonStore, FirstLoadCreatesTheFolderAndGivesNothing) {
    ScratchDir dir;
    const fs::path folder = dir / "a" / "b";
    // A missing file gives no list at all, which differs from a stored empty list: further down,
    // "[]" loads as a list that is present and has no elements. Callers can rely on this to tell a
    // first run from a list the user emptied.
    EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", folder));
    EXPECT_TRUE(fs::is_directory(folder));
    // The folder "c" doesn't exist yet, so saving has to create it just as loading does.
    EXPECT_TRUE(JsonStore::saveList(std::vector<Snippet>{}, "snippets", dir / "c"));
    EXPECT_EQ(contents(dir / "c" / "snippets.json"), "[]");
    auto empty = JsonStore::loadList<Snippet>("snippets", dir / "c");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(JsonStore, WritesPrettySortedKeysWithEscapedSlashes) {
    ScratchDir dir;
    // Parsed from lower case but expected in upper case in the file, so the store's spelling
    // doesn't depend on the input's.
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
    // Just the owner may read or write the store: mode 0600.
    EXPECT_EQ(fs::status(dir / "snippets.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(JsonStore, RecordsRoundTrip) {
    ScratchDir dir;
    std::vector<Snippet> snippets = Snippet::defaults();
    snippets.emplace_back("", "multi\nline \"quoted\"");
    std::vector<BrowserRule> browsers{BrowserRule("*.example.com", "firefox.desktop"),
                                      BrowserRule("*", "chromium.desktop")};
    std::vector<FolderRule> folders{
        FolderRule("/home/u/Drop", "image.resize", {{"width", "800"}, {"path", "a/b"}}),
        FolderRule("/tmp/x", "pdf.merge")};
    // A new rule starts enabled, so the value has to be changed for the test to notice a flag that
    // isn't saved or loaded.
    folders[1].enabled = false;
    ASSERT_TRUE(JsonStore::saveList(snippets, Snippet::kStoreName, dir.path()));
    ASSERT_TRUE(JsonStore::saveList(browsers, BrowserRule::kStoreName, dir.path()));
    ASSERT_TRUE(JsonStore::saveList(folders, FolderRule::kStoreName, dir.path()));
    // The lists were saved under the kStoreName constants but are loaded by literal names. A
    // changed constant would leave users' existing files unread, and it fails here.
    EXPECT_EQ(JsonStore::loadList<Snippet>("snippets", dir.path()), snippets);
    EXPECT_EQ(JsonStore::loadList<BrowserRule>("browser-rules", dir.path()), browsers);
    EXPECT_EQ(JsonStore::loadList<FolderRule>("folder-actions", dir.path()), folders);
    EXPECT_TRUE(fs::exists(dir / "folder-actions.json"));
}

TEST(JsonStore, ReadersAcceptAnyKeyOrderAndExtraKeys) {
    ScratchDir dir;
    // Besides the unknown key and the shuffled order, the slash is unescaped and the id is in
    // lower case, neither of which the store writes itself.
    dir.write(
        "browser-rules.json",
        R"([{"extra":1,"bundleID":"a.desktop","id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","host":"x/y"}])");
    auto rules = JsonStore::loadList<BrowserRule>("browser-rules", dir.path());
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 1u);
    EXPECT_EQ((*rules)[0].host, "x/y");
    EXPECT_EQ((*rules)[0].id.upper(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

TEST(JsonStore, UnreadableFilesAreKeptAsideNotOverwritten) {
    // The damage goes from broken syntax, through a wrong top-level type, to single records that
    // lack a key or hold a bad value. One bad record makes the whole list unreadable; the load
    // doesn't return the records that are left.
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
        ScratchDir dir;
        dir.write("snippets.json", c.text);
        EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", dir.path())) << c.name;
        EXPECT_EQ(contents(dir / "snippets.unreadable.json"), c.text) << c.name;
        // The file is moved, not copied, so its old name is free again and the save below starts
        // clean.
        EXPECT_FALSE(fs::exists(dir / "snippets.json")) << c.name;
        ASSERT_TRUE(JsonStore::saveList(Snippet::defaults(), "snippets", dir.path()));
        // Snippet::defaults() returns the same list on each call, so the ids match as well.
        EXPECT_EQ(JsonStore::loadList<Snippet>("snippets", dir.path()), Snippet::defaults())
            << c.name;
    }
    // A second damaged file does not replace the first one kept aside.
    ScratchDir dir;
    dir.write("snippets.json", "first");
    EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", dir.path()));
    dir.write("snippets.json", "second");
    EXPECT_FALSE(JsonStore::loadList<Snippet>("snippets", dir.path()));
    // The first file keeps the plain name and the second gets "-2", so damaged files add up
    // instead of replacing one another.
    EXPECT_EQ(contents(dir / "snippets.unreadable.json"), "first");
    EXPECT_EQ(contents(dir / "snippets.unreadable-2.json"), "second");
}

TEST(JsonStore, SavingOverADamagedFileKeepsItAsideFirst) {
    ScratchDir dir;
    dir.write("browser-rules.json", "not json at all");
    // No load comes first here, so saveList itself has to look at the existing file and move it
    // away before it writes.
    ASSERT_TRUE(JsonStore::saveList(std::vector<BrowserRule>{}, "browser-rules", dir.path()));
    EXPECT_EQ(contents(dir / "browser-rules.unreadable.json"), "not json at all");
    EXPECT_EQ(contents(dir / "browser-rules.json"), "[]");
}

TEST(JsonStore, StoreNamesStayInsideTheFolder) {
    ScratchDir dir;
    // A store name becomes part of a path, so separators, the empty name and a leading dot are
    // refused both when the path is built and when a list is saved.
    for (const char* name : {"../escape", "a/b", "", ".hidden"}) {
        EXPECT_FALSE(JsonStore::file(name, dir.path())) << name;
        EXPECT_FALSE(JsonStore::saveList(std::vector<Snippet>{}, name, dir.path())) << name;
    }
}

// Opening a FIFO for reading normally blocks until some process opens it for writing. Load and
// save must therefore find out that the entry is no regular file without waiting on it.
TEST(JsonStore, AFifoInPlaceOfTheFileIsKeptAsideWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> use;
    } cases[] = {
        {"load", [](const fs::path& folder) { JsonStore::loadList<Snippet>("snippets", folder); }},
        {"save",
         [](const fs::path& folder) {
             JsonStore::saveList(std::vector<Snippet>{}, "snippets", folder);
         }},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto fifo = dir / "snippets.json";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Runs on a thread of its own so that a blocked call shows up as a timeout after five
        // seconds instead of hanging the test run.
        auto done = std::async(std::launch::async, [&] { c.use(dir.path()); });
        const bool quick = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(quick) << c.name;
        if (!quick) {
            // Free the blocked reader so the test can end.
            int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // O_NONBLOCK makes the open fail at once when no reader is waiting, in which case
            // there is nothing to close. Otherwise the close gives the blocked reader its end of
            // file.
            if (w >= 0) ::close(w);
        }
        // The call must be over before the folder is examined, and before `dir`, which it uses, is
        // destroyed.
        done.wait();
        struct stat st {};
        // lstat examines the entry without opening it. It must still be a FIFO, which shows that
        // it was renamed and not read and copied.
        ASSERT_EQ(::lstat((dir / "snippets.unreadable.json").c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name;
    }
}

TEST(JsonStore, ConcurrentUpdatesFromManyProcessesAreAllKept) {
    ScratchDir dir;
    constexpr int kWriters = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        // The children are all started before the parent waits for one, so their updates can
        // overlap. Without a lock held from the read to the write, two writers could start from
        // the same list and the later one would drop the other's snippet.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it doesn't run the destructor of `dir`, which belongs
        // to the parent, or go on with the remaining tests. Its exit code tells the parent whether
        // the update was saved.
        if (pid == 0) {
            const bool saved = JsonStore::updateList<Snippet>(
                "snippets",
                [i](std::vector<Snippet>& list) {
                    list.emplace_back(";w" + std::to_string(i), "writer " + std::to_string(i));
                },
                {}, dir.path());
            ::_exit(saved ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto list = JsonStore::loadList<Snippet>("snippets", dir.path());
    ASSERT_TRUE(list);
    std::set<std::string> abbreviations;
    for (const auto& s : *list) abbreviations.insert(s.abbreviation);
    // The abbreviations run from ;w0 to ;w19, so a lost update leaves fewer than 20 in the set.
    EXPECT_EQ(abbreviations.size(), std::size_t(kWriters));
    // An update starts from the stored list, or from the fallback when there is none.
    ScratchDir fresh;
    // Nothing is stored in this folder, so the change works on the fallback: five defaults go in,
    // the last is removed and four are saved.
    ASSERT_TRUE(JsonStore::updateList<Snippet>(
        "snippets", [](std::vector<Snippet>& l) { l.pop_back(); }, Snippet::defaults(),
        fresh.path()));
    auto trimmed = Snippet::defaults();
    trimmed.pop_back();
    EXPECT_EQ(JsonStore::loadList<Snippet>("snippets", fresh.path()), trimmed);
}

// A store is the owner's alone; a file the user saves gets what any new file of theirs gets,
// whatever the umask. Through a symbolic link, the file it points to is replaced.
TEST(AtomicFile, WritesWithTheAskedPermissionsAndReplacesALinksTarget) {
    ScratchDir dir;
    // The umask belongs to the whole process, so the old one is put back as soon as the files are
    // written. With 027, a new file gets 0666 without those bits, which is 0640.
    const mode_t before = ::umask(027);
    EXPECT_EQ(files::newFileMode(), 0640u);
    // With no mode passed, the file gets 0600, however much more the umask would allow.
    ASSERT_TRUE(files::writeAtomically(dir / "store.json", "{}"));
    ASSERT_TRUE(files::writeAtomically(dir / "saved.png", "png", nullptr, files::newFileMode()));
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "store.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "saved.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The link's target is relative, so it has to be resolved against the folder of the link, not
    // the current directory.
    fs::create_symlink("saved.png", dir / "link.png");
    ASSERT_TRUE(files::writeAtomically(dir / "link.png", "new", nullptr, 0644));
    // Renaming a temporary file over the link's own name would have turned the link into a regular
    // file and left saved.png with its old content.
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(contents(dir / "saved.png"), "new");

    // A folder that isn't there: false with the cause, and nothing left behind.
    std::error_code error;
    EXPECT_FALSE(files::writeAtomically(dir / "missing" / "a.txt", "x", &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // The three entries are store.json, saved.png and link.png. The missing folder isn't created,
    // so a caller that needs one has to make it first.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}
