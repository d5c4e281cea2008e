/*
 * Sends files and a symbolic link to the Trash of a fake home, then checks the moved items and the
 * records written beside them. FakeHome has to exist before the first trashItem call, since it
 * points HOME and XDG_DATA_HOME into a scratch folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "FilesTestSupport.hpp"
#include "platform/trash/Trash.hpp"

using namespace quorvant;
using namespace quorvant::testing;

TEST(Trash, MovesItemsWithRecordsAndNeverReplaces) {
    FakeHome home;
    ScratchDir dir;
    const Path first = dir.write("a b%.txt", "1");
    EXPECT_EQ(trash::trashItem(first), home.trash() / "files" / "a b%.txt");
    const Path second = dir.write("a b%.txt", "2");
    EXPECT_EQ(trash::trashItem(second), home.trash() / "files" / "a b%.txt.2");
    EXPECT_EQ(readAll(home.trash() / "files" / "a b%.txt"), "1");
    EXPECT_EQ(readAll(home.trash() / "files" / "a b%.txt.2"), "2");
    const std::string record = readAll(home.trash() / "info" / "a b%.txt.trashinfo");
    // The recorded path is percent-encoded: the space becomes %20 and the percent sign %25, while
    // slashes stay.
    EXPECT_EQ(record.substr(0, record.find("DeletionDate=")),
              "[Trash Info]\nPath=" + dir.path().string() + "/a%20b%25.txt\n");
    // 13 characters of "DeletionDate=", 19 of date and time to the second, and one newline.
    EXPECT_EQ(record.size(), record.find("DeletionDate=") + 13 + 19 + 1);
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST(Trash, MovesALinkItselfAndRefusesMissingItems) {
    FakeHome home;
    ScratchDir dir;
    const Path target = dir.write("target", "keep me");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
    trash::trashItem(dir / "link");
    EXPECT_EQ(readAll(target), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(home.trash() / "files" / "link"));
    EXPECT_EQ(errorMessage([&] { trash::trashItem(dir / "missing"); }),
              "Couldn\u2019t move \u201cmissing\u201d to the Trash: No such file or directory.");
    // A refused move must leave no record without an item.
    EXPECT_FALSE(std::filesystem::exists(home.trash() / "info" / "missing.trashinfo"));
}
