// System actions that need no desktop: the eject sentence, the Trash, the unavailable ones.
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "TestSupport.hpp"
#include "tools/computer/SystemActions.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::ScratchDir;

namespace {

TEST(SystemActions, EjectSentences) {
    struct Case {
        const char* name;
        std::vector<std::string> ejected, failed;
        const char* text;
    };
    // The last row shows how the two sentences combine: the ejected one comes first, then one
    // space, then the one about busy disks. Only when both lists are empty does the text say there
    // was nothing to eject.
    const Case cases[] = {
        {"none", {}, {}, "No ejectable disks."},
        {"two", {"A", "B"}, {}, "Ejected A, B."},
        {"busy", {}, {"C"}, "Couldn\u2019t eject C \u2014 something is using it."},
        {"both", {"A"}, {"C"}, "Ejected A. Couldn\u2019t eject C \u2014 something is using it."},
    };
    forEachCase(cases, [](const Case& c) {
        EXPECT_EQ(SystemActions::ejectSentence(c.ejected, c.failed), c.text);
    });
}

TEST(SystemActions, EmptiesTheHomeTrashWithoutFollowingLinks) {
    ScratchDir home, outside;
    auto kept = outside.write("keep/me.txt", "mine");
    home.write("Trash/files/old.txt", "old");
    home.write("Trash/files/folder/deep.txt", "deep");
    home.write("Trash/info/old.txt.trashinfo", "[Trash Info]\n");
    // The link lies inside the Trash and points at a folder outside it. A removal that went
    // through the link would delete me.txt; the link itself must go and its target stay.
    std::filesystem::create_directory_symlink(outside / "keep", home / "Trash/files/link");
    // Must come before perform, so that the Trash being emptied is the scratch one. The variable
    // holds for the whole process, hence the unsetenv at the end.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    SystemActions tool;
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "trash", {}, ToolContext{}).text(),
              "Trash emptied.");
    // is_empty throws for a path that doesn't exist, so these two lines also require that the
    // files and info folders themselves survive.
    EXPECT_TRUE(std::filesystem::is_empty(home / "Trash/files"));
    EXPECT_TRUE(std::filesystem::is_empty(home / "Trash/info"));
    EXPECT_TRUE(std::filesystem::exists(kept));
    unsetenv("XDG_DATA_HOME");
}

TEST(SystemActions, WhatLinuxDesktopsCannotDo) {
    SystemActions tool;
    struct Case {
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"dock", "Restarting the panel isn\u2019t possible on Linux desktops."},
        {"finder", "Restarting Files isn\u2019t possible on Linux desktops."},
    };
    forEachCase(cases, &Case::mode, [&](const Case& c) {
        try {
            tool.perform(ToolInput::makeNone(), c.mode, {}, ToolContext{});
            ADD_FAILURE();
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            // Wrapping what() in a string compares the characters; two const char pointers would
            // be compared by address.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    });
    EXPECT_THROW(tool.perform(ToolInput::makeNone(), "reboot", {}, ToolContext{}), ToolError);
    EXPECT_TRUE(isDestructiveMode(tool, "trash"));
    EXPECT_TRUE(isDestructiveMode(tool, "sleep"));
    EXPECT_FALSE(isDestructiveMode(tool, "lock"));
}

}  // namespace
