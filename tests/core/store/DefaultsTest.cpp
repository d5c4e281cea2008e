// The settings file: values survive a restart, another process's keys survive a write, an
// unreadable file is kept aside, and a failed write keeps the old file.
#include <gtest/gtest.h>

#include <algorithm>

#include "FileOverride.hpp"
#include "TestSupport.hpp"
#include "core/store/AtomicFile.hpp"
#include "core/store/Defaults.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Keeps just the bytes of what readWhole returns, so checks built on it compare file content and
// nothing else.
std::string contents(const fs::path& p) {
    return files::readWhole(p).bytes;
}

}  // namespace

TEST(Defaults, ValuesSurviveARestartAndRemovalIsWritten) {
    ScratchDir dir;
    const fs::path file = dir / "Quorvant" / "defaults.json";
    {
        // The inner scope ends this object's life before the file is loaded again below, which
        // stands in for a restart.
        Defaults d(file);
        EXPECT_FALSE(d.value("toolbox.modes"));
        EXPECT_FALSE(fs::exists(file));  // loading writes nothing
        Json modes = Json::emptyObject();
        modes.set("case", "upper");
        EXPECT_TRUE(d.set("toolbox.modes", modes));
        EXPECT_TRUE(d.set("toolbox.tool", "case"));
        EXPECT_EQ(d.string("toolbox.tool"), "case");
    }
    Defaults again(file);
    ASSERT_TRUE(again.value("toolbox.modes"));
    EXPECT_EQ(*again.value("toolbox.modes")->find("case")->string(), "upper");
    EXPECT_TRUE(again.remove("toolbox.tool"));
    // A new Defaults reads the file afresh, so this proves the removal reached the disk and not
    // just the memory of `again`.
    EXPECT_FALSE(Defaults(file).value("toolbox.tool"));
    // The mask drops the file type bits; what remains must be exactly 0600, read and write for the
    // owner.
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Defaults, AWriteKeepsKeysAnotherProcessWroteMeanwhile) {
    ScratchDir dir;
    const fs::path file = dir / "defaults.json";
    Defaults mine(file);
    // Both objects load before either writes, so `mine` starts without knowing toolbox.recent. If
    // set() wrote out just its own copy, the key stored by `theirs` would be lost.
    Defaults theirs(file);
    EXPECT_TRUE(theirs.set("toolbox.recent", Json::emptyArray()));
    EXPECT_TRUE(mine.set("toolbox.tool", "uuid"));
    Defaults reread(file);
    EXPECT_TRUE(reread.value("toolbox.recent"));
    EXPECT_EQ(reread.string("toolbox.tool"), "uuid");
    // The write also brings the other process's key into the memory of `mine`, without a reload.
    EXPECT_TRUE(mine.value("toolbox.recent"));
}

TEST(Defaults, AnUnreadableFileIsKeptAsideNeverOverwritten) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The binary case passes its length, 6, because the bytes contain a NUL at which a plain C
    // string would end.
    const std::vector<Case> cases = {
        {"not JSON", "{\"toolbox.tool\": "},
        {"not an object", "[1, 2]"},
        {"binary", std::string("\x89PNG\0\x01", 6)},
    };
    for (const auto& t : cases) {
        ScratchDir dir;
        const fs::path file = dir / "defaults.json";
        ASSERT_TRUE(files::writeAtomically(file, t.bytes));
        Defaults d(file);
        EXPECT_FALSE(d.value("toolbox.tool")) << t.name;
        // Loading alone must already have put the bytes aside; the check after set() shows that
        // the write leaves that copy unchanged.
        EXPECT_EQ(contents(dir / "defaults.unreadable.json"), t.bytes) << t.name;
        EXPECT_TRUE(d.set("toolbox.tool", "case")) << t.name;
        EXPECT_EQ(contents(dir / "defaults.unreadable.json"), t.bytes) << t.name;
        EXPECT_EQ(Defaults(file).string("toolbox.tool"), "case") << t.name;
    }
}

TEST(Defaults, AFailedWriteKeepsTheOldFileAndTheValueInMemory) {
    ScratchDir dir;
    const fs::path file = dir / "ro" / "defaults.json";
    {
        Defaults d(file);
        ASSERT_TRUE(d.set("toolbox.tool", "case"));
    }
    const std::string before = contents(file);
    // Takes write permission from the folder, not the file: an atomic write has to create and
    // rename entries in the folder. Read and execute stay, so the file can still be loaded and
    // listed.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    Defaults d(file);
    {
        // Permission bits don't stop a superuser, so the write that has to be refused is made
        // while this object is alive.
        quorvant::testing::WithoutFileOverride asAnyUser;
        EXPECT_FALSE(d.set("toolbox.tool", "uuid"));
    }
    EXPECT_EQ(d.string("toolbox.tool"), "uuid");
    // Entries can't be deleted from a folder without write permission, so it is given back before
    // the test ends.
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(contents(file), before);
    // Nothing half-written is left beside it.
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir / "ro")) left.push_back(e.path().filename());
    // directory_iterator gives no fixed order, so the names are sorted; the dot puts the lock file
    // first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{".defaults.json.lock", "defaults.json"}));
}
