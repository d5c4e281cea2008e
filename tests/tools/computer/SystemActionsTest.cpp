// System actions that need no desktop: the eject sentence, the Trash, and restarting the
// panel or Files with stand-ins for the desktops' programs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CaseTable.hpp"
#include "TestSupport.hpp"
#include "platform/shell/Shell.hpp"
#include "tools/computer/SystemActions.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::ScratchDir;

namespace {

// Checks system actions by their effects on things the tests control. A scratch folder in
// XDG_DATA_HOME takes the place of the user's Trash, and small shell scripts on a PATH of their
// own take the place of panels and file managers. The tool chooses a program by
// XDG_CURRENT_DESKTOP, and each script adds a line to a record that the tests compare with the
// expected runs. These variables belong to the whole process, so the cases must run one after
// another, each set of scripts gone before the next is made.
TEST(SystemActions, EjectSentences) {
    struct Case {
        const char* name;
        std::vector<std::string> ejected, failed;
        const char* text;
    };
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
    // The link lies in the Trash but points at the folder with me.txt. Emptying has to remove the
    // link itself; deleting through it would take the file outside along.
    std::filesystem::create_directory_symlink(outside / "keep", home / "Trash/files/link");
    // Must be set before the command runs, or the tool would look for the home Trash in the user's
    // own data folder.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    SystemActions tool;
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "trash", {}, ToolContext{}).text(),
              "Trash emptied.");
    // is_empty throws for a path that doesn't exist, so this also requires that the two folders
    // themselves are kept and only their contents go.
    EXPECT_TRUE(std::filesystem::is_empty(home / "Trash/files"));
    EXPECT_TRUE(std::filesystem::is_empty(home / "Trash/info"));
    EXPECT_TRUE(std::filesystem::exists(kept));
    unsetenv("XDG_DATA_HOME");
}

// Stand-ins for the desktops' programs, found through PATH only: each records its name and
// arguments, one line a run, in the file $RECORD; with "--stay" it keeps running.
class DesktopPrograms {
  public:
    DesktopPrograms() {
        std::filesystem::create_directory(dir_ / "bin");
        for (const char* name :
             {"plasmashell", "xfce4-panel", "mate-panel", "cinnamon", "lxqt-panel", "nautilus",
              "dolphin", "thunar", "nemo", "caja", "pcmanfm-qt"}) {
            const auto script = dir_.write(std::string("bin/") + name,
                                           "#!/bin/sh\necho \"${0##*/} $*\" >> \"$RECORD\"\n"
                                           "if [ \"$1\" = --stay ]; then while :; do /bin/sleep 1; "
                                           "done; fi\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        // Read before PATH is replaced, as the destructor needs the former value.
        if (const char* path = std::getenv("PATH")) oldPath_ = path;
        setenv("PATH", (dir_.path() / "bin").c_str(), 1);
        setenv("RECORD", record().c_str(), 1);
    }
    // Only PATH gets its old value back; the other two variables are removed whatever they held
    // before. The scratch folder is a member and goes after this body, so PATH no longer points at
    // it by then.
    ~DesktopPrograms() {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("RECORD");
    }
    std::filesystem::path record() const { return dir_ / "record"; }
    void remove(const std::string& name) const { std::filesystem::remove(dir_ / "bin" / name); }
    // The record once it has `lines` lines: programs started on their own write in their time.
    std::vector<std::string> waitForRecord(std::size_t lines) const {
        std::vector<std::string> out;
        // At most 500 tries of 20 ms, about ten seconds. On running out it returns what is there,
        // so the caller's comparison shows the difference. A record not yet created reads as no
        // lines, and each try reads the file afresh from the start.
        for (int tries = 0; tries < 500; ++tries) {
            out.clear();
            std::ifstream in(record());
            for (std::string line; std::getline(in, line);) out.push_back(line);
            if (out.size() >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return out;
    }

  private:
    ScratchDir dir_;
    std::string oldPath_;
};

TEST(SystemActions, RestartsTheRunningDesktopsPanelAndFiles) {
    struct Case {
        const char* desktop;
        const char* mode;
        std::vector<std::string> runs;
    };
    // Two runs mean the program is first asked to quit and then started: "thunar -q", then "thunar
    // ". Dolphin and pcmanfm-qt show one run, the start alone. "ubuntu:GNOME" is a list of names
    // separated by a colon, and both "MATE" and "mate" are understood.
    const Case cases[] = {
        {"KDE", "dock", {"plasmashell --replace"}},
        {"XFCE", "dock", {"xfce4-panel -r"}},
        {"MATE", "dock", {"mate-panel --replace"}},
        {"X-Cinnamon", "dock", {"cinnamon --replace"}},
        {"LXQt", "dock", {"lxqt-panel "}},
        {"ubuntu:GNOME", "finder", {"nautilus -q", "nautilus "}},
        {"KDE", "finder", {"dolphin "}},
        {"XFCE", "finder", {"thunar -q", "thunar "}},
        {"X-Cinnamon", "finder", {"nemo -q", "nemo "}},
        {"mate", "finder", {"caja -q", "caja "}},
        {"LXQt", "finder", {"pcmanfm-qt "}},
    };
    SystemActions tool;
    auto name = [](const Case& c) { return std::string(c.desktop) + " " + c.mode; };
    forEachCase(cases, name, [&](const Case& c) {
        // Made anew for each case, so that every case begins with an empty record.
        DesktopPrograms programs;
        setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        EXPECT_EQ(tool.perform(ToolInput::makeNone(), c.mode, {}, ToolContext{}).text(),
                  std::string(c.mode) == "dock" ? "Panel restarted." : "Files restarted.");
        EXPECT_EQ(programs.waitForRecord(c.runs.size()), c.runs);
    });
}

// The processes of that name, not yet ended (zombies count as ended).
std::vector<int> running(const std::string& name) {
    std::vector<int> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries of /proc that are no process, and processes that ended meanwhile, give no line
        // and are passed over.
        if (!std::getline(stat, line)) continue;
        // The name stands in parentheses and may contain some itself, hence the first opening and
        // the last closing one. In "812 (dolphin) S 1" they are at 4 and 12, the name is the 7
        // characters from 5, and the state letter is at 12 + 2. The kernel cuts this name to 15
        // characters, so a longer one would never match.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size())
            continue;
        if (line.substr(open + 1, close - open - 1) == name && line[close + 2] != 'Z')
            out.push_back(std::stoi(line.substr(0, open)));
    }
    return out;
}

// A file manager without a way to ask it to quit is ended by name and started again.
TEST(SystemActions, EndsTheRunningFileManagerBeforeStartingItAgain) {
    DesktopPrograms programs;
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    Shell::startDetached(*Shell::find("dolphin"), {"--stay"});
    // Waiting for the line makes sure the script is really running under its own name before /proc
    // is searched.
    ASSERT_EQ(programs.waitForRecord(1), std::vector<std::string>{"dolphin --stay"});
    const std::vector<int> before = running("dolphin");
    // Must stop the test here, since front() is used below. It also means that no other dolphin
    // may be running on the machine.
    ASSERT_EQ(before.size(), 1u);
    SystemActions tool;
    EXPECT_EQ(tool.perform(ToolInput::makeNone(), "finder", {}, ToolContext{}).text(),
              "Files restarted.");
    // The one that stayed has ended before the new one was started.
    const std::vector<int> after = running("dolphin");
    // Looks for the old process id instead of counting, because the newly started dolphin may or
    // may not still be running at this moment.
    EXPECT_EQ(std::count(after.begin(), after.end(), before.front()), 0);
    EXPECT_EQ(programs.waitForRecord(2), (std::vector<std::string>{"dolphin --stay", "dolphin "}));
    // A failed run must not leave the stand-in running.
    if (std::count(after.begin(), after.end(), before.front()) != 0)
        ::kill(before.front(), SIGTERM);
}

TEST(SystemActions, SaysWhatTheDesktopCannotRestart) {
    struct Case {
        const char* desktop;
        const char* mode;
        const char* missing;  // a program taken off PATH
        const char* message;
    };
    const Case cases[] = {
        {"ubuntu:GNOME", "dock", "",
         "GNOME\u2019s panel can\u2019t be restarted by another program."},
        {"sway", "dock", "", "Restarting the panel isn\u2019t possible on \u201csway\u201d."},
        {"", "finder", "", "Restarting Files isn\u2019t possible on this desktop."},
        {"KDE", "dock", "plasmashell", "KDE\u2019s panel, plasmashell, isn\u2019t installed."},
        {"XFCE", "finder", "thunar", "Xfce\u2019s file manager, thunar, isn\u2019t installed."},
    };
    SystemActions tool;
    auto name = [](const Case& c) { return std::string(c.desktop) + " " + c.mode; };
    forEachCase(cases, name, [&](const Case& c) {
        DesktopPrograms programs;
        if (*c.missing) programs.remove(c.missing);
        setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        try {
            tool.perform(ToolInput::makeNone(), c.mode, {}, ToolContext{});
            ADD_FAILURE();
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The scripts create the record on their first run, so without the file none of them has
        // run up to here.
        EXPECT_FALSE(std::filesystem::exists(programs.record()));
    });
}

TEST(SystemActions, UnknownModesAndDestructiveOnes) {
    SystemActions tool;
    EXPECT_THROW(tool.perform(ToolInput::makeNone(), "reboot", {}, ToolContext{}), ToolError);
    EXPECT_TRUE(isDestructiveMode(tool, "trash"));
    // Sleep is marked destructive just as emptying the Trash is, while locking is not. These
    // checks ask only for the marking and run nothing.
    EXPECT_TRUE(isDestructiveMode(tool, "sleep"));
    EXPECT_FALSE(isDestructiveMode(tool, "lock"));
}

}  // namespace
