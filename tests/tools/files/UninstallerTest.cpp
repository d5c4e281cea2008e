/*
 * Lays out fake homes with desktop entries, programs and settings folders, then checks which paths
 * the uninstaller takes for leftovers, what a scan prints, and what a removal moves to the Trash
 * or refuses to touch. Tests that use files create an AppHome first, because it redirects the
 * environment that decides where home, the applications and the Trash are. The last test needs no
 * home and parses desktop entry text directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "FileOverride.hpp"
#include "FilesTestSupport.hpp"
#include "tools/files/DesktopEntry.hpp"
#include "tools/files/Uninstaller.hpp"

using namespace quorvant;
using namespace quorvant::testing;
namespace fs = std::filesystem;

namespace {

// A whole fake home: HOME and every XDG folder (system applications too) inside a scratch
// folder, so nothing here reaches the real home or its Trash.
class AppHome {
  public:
    AppHome() {
        // All the variables are saved before the first one changes, an unset one as nullopt.
        // Unsetting the config, cache and state variables afterwards leaves their XDG defaults
        // below HOME: .config, .cache and .local/state.
        for (const char* v : kVariables) saved_.emplace_back(v, get(v));
        ::setenv("HOME", home().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XDG_STATE_HOME");
        ::setenv("XDG_DATA_HOME", (home() / ".local/share").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir_ / "system").c_str(), 1);
        fs::create_directories(home() / ".local/share/applications");
        fs::create_directories(dir_ / "system/applications");
    }
    // Runs before dir_ is destroyed, so the environment no longer points into the scratch folder
    // when that goes.
    ~AppHome() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    Path home() const { return dir_ / "home"; }
    Path trash() const { return home() / ".local/share/Trash"; }
    Path system() const { return dir_ / "system"; }
    // A desktop entry in the user's applications folder.
    Path app(const std::string& id, const std::string& body) const {
        // The group header is added here, so body holds only the keys.
        return write(".local/share/applications/" + id + ".desktop", "[Desktop Entry]\n" + body);
    }
    Path write(const std::string& relative, const std::string& contents = "x") const {
        const Path p = home() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }
    Path folder(const std::string& relative) const {
        fs::create_directories(home() / relative);
        return home() / relative;
    }

  private:
    // A variable the constructor changes must be listed here, or it stays changed for the tests
    // that follow in the same process.
    static constexpr const char* kVariables[] = {"HOME",           "XDG_CONFIG_HOME",
                                                 "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                                 "XDG_STATE_HOME", "XDG_DATA_DIRS"};
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    ScratchDir dir_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::string run(const std::vector<Path>& apps, const std::string& mode) {
    Uninstaller tool;
    return runTool(tool, apps, mode).text();
}

std::vector<std::string> relative(const std::vector<Path>& paths, const Path& home) {
    std::vector<std::string> out;
    // Works on the path text alone and keeps the order, so the expected lists below also fix the
    // order of the results.
    for (const Path& p : paths) out.push_back(p.lexically_relative(home).string());
    return out;
}

}  // namespace

TEST(Uninstaller, LeftoversByIdentifierAndName) {
    AppHome h;
    const Path app = h.app("org.example.SampleEditor", "Name=Sample Editor\nExec=sample %U\n");
    h.folder(".config/Sample Editor");
    h.folder(".config/Other");
    h.folder(".cache/ORG.EXAMPLE.SAMPLEEDITOR");                // other capitals
    h.write(".local/share/org.example.SampleEditor.db");        // prefix rule
    h.folder(".local/state/flatpak.org.example.SampleEditor");  // suffix rule
    h.folder(".var/app/org.example.SampleEditor");
    h.write(".config/autostart/org.example.SampleEditor.desktop");
    h.folder(".sampleeditor");  // dot entry, name without spaces
    h.folder("sampleeditor");   // not hidden: the home's own files
    const std::vector<std::string> found =
        relative(Uninstaller::leftovers(app, h.home()), h.home());
    // The order is that of the places searched, not of the alphabet: the autostart entry comes
    // after .var/app although it lies in .config. Neither .config/Other nor the visible
    // sampleeditor folder is taken.
    EXPECT_EQ(found, (std::vector<std::string>{
                         ".config/Sample Editor", ".cache/ORG.EXAMPLE.SAMPLEEDITOR",
                         ".local/share/org.example.SampleEditor.db",
                         ".local/state/flatpak.org.example.SampleEditor",
                         ".var/app/org.example.SampleEditor",
                         ".config/autostart/org.example.SampleEditor.desktop", ".sampleeditor"}));
    // A missing file and a file without a [Desktop Entry] group both give an empty list, not an
    // error.
    EXPECT_TRUE(Uninstaller::leftovers(h.home() / "missing.desktop", h.home()).empty());
    EXPECT_TRUE(Uninstaller::leftovers(h.write("plain.desktop", "no group"), h.home()).empty());
}

TEST(Uninstaller, ShortNamesMatchByIdentifierOnly) {
    AppHome h;
    const Path app = h.app("net.vim.Vim", "Name=Vim\n");
    // Equals the name apart from capitals, yet stays: a name as short as Vim could belong to
    // something else. The identifier still matches in other capitals.
    h.folder(".config/vim");
    h.folder(".cache/net.vim.vim");
    EXPECT_EQ(relative(Uninstaller::leftovers(app, h.home()), h.home()),
              std::vector<std::string>{".cache/net.vim.vim"});
}

TEST(Uninstaller, OtherApplicationsAndTheSearchedFoldersAreNeverTaken) {
    AppHome h;
    // Another installed application whose id begins with this one's keeps its entries.
    const Path app = h.app("org.example.Editor", "Name=Editor\n");
    h.app("org.example.Editor.Plugin", "Name=Plugin\n");
    // Viewer is installed in the system folder and Plugin in the user's, so both places must be
    // consulted. Viewer.cache fits Editor's prefix too, but belongs to the longer id; settings
    // fits no other installed id and goes to Editor.
    std::ofstream(h.system() / "applications/org.example.Editor.Viewer.desktop")
        << "[Desktop Entry]\nName=Viewer\n";
    h.folder(".config/org.example.Editor");
    h.folder(".config/org.example.Editor.Plugin");
    h.folder(".cache/org.example.Editor.Viewer.cache");
    h.folder(".cache/org.example.Editor.settings");
    EXPECT_EQ(relative(Uninstaller::leftovers(app, h.home()), h.home()),
              (std::vector<std::string>{".config/org.example.Editor",
                                        ".cache/org.example.Editor.settings"}));
    // Applications named like the folders searched, or the Trash, never take those folders.
    h.folder(".local/share/Trash/files");
    // A name like Config resembles .config itself, and taking that folder would remove the
    // settings of every application in it.
    for (const char* name : {"Config", "Cache", "Local", "Trash", "Applications", "Autostart"}) {
        const Path named = h.app(std::string("x.") + name, std::string("Name=") + name + "\n");
        EXPECT_EQ(Uninstaller::leftovers(named, h.home()), std::vector<Path>{}) << name;
    }
}

TEST(Uninstaller, ScanReportsSizesAndBlocks) {
    AppHome h;
    const Path tiny = h.app("org.example.Tiny", "Name=Tiny Tool\n");
    // The program's path contains a space, so Exec has to quote it.
    const Path big =
        h.app("org.example.Big",
              "Name=Big\nExec=\"" + (h.home() / "Apps/Big App.AppImage").string() + "\" %U\n");
    h.write("Apps/Big App.AppImage", std::string(300'000, 'a'));
    h.write(".cache/org.example.Big/blob", std::string(200'000, 'b'));
    const std::string text = run({tiny, big}, "scan");
    // The nested find locates the second newline, so the first two lines are compared. The entry
    // of a few dozen bytes is reported as 4 KB, the space it takes on disk.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)),
              "org.example.Tiny.desktop \u2014 4 KB total\n  No leftovers found.");
    // Program and blob make 500,000 bytes, and the entry and block rounding add a little. Only the
    // leading 5 is checked, because the rest depends on allocation.
    EXPECT_NE(text.find("\n\norg.example.Big.desktop \u2014 5"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind('\n')), "\n  ~/.cache/org.example.Big");
    EXPECT_EQ(run({}, "scan"), "");
    EXPECT_TRUE(fs::exists(big));
}

TEST(Uninstaller, RemoveMovesTheAppItsProgramAndLeftoversToTheTrash) {
    AppHome h;
    const Path program = h.write("Apps/Foo.AppImage", "binary");
    const Path app = h.app("org.example.Foo", "Name=Foo Bar\nExec=" + program.string() + "\n");
    h.folder(".config/org.example.Foo");
    h.folder(".foobar");
    const std::string text = run({app}, "remove");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1),
              "  Moved to Trash. Empty the Trash to free the space.");
    for (const Path& gone :
         {app, program, h.home() / ".config/org.example.Foo", h.home() / ".foobar"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    // The set is exact, so nothing else may have been moved. Items lie side by side under their
    // own names, without the folders they came from.
    EXPECT_EQ(namesIn(h.trash() / "files"),
              (std::set<std::string>{"org.example.Foo.desktop", "Foo.AppImage", "org.example.Foo",
                                     ".foobar"}));
}

TEST(Uninstaller, RemoveRefusesWhatItMayNotMove) {
    AppHome h;
    // Installed for all users, a Flatpak, a Snap: nothing of them moves.
    const Path system = h.system() / "applications/org.example.System.desktop";
    std::ofstream(system) << "[Desktop Entry]\nName=System\n";
    // The command in Exec marks this one as a Flatpak; the next is known as a Snap by its
    // X-SnapInstanceName key.
    const Path flatpak = h.app("org.example.Flat", "Name=Flat\nExec=/usr/bin/flatpak run x\n");
    const Path snap = h.app("org.example.Snap", "Name=Snap\nX-SnapInstanceName=snap\n");
    const std::pair<Path, std::string> cases[] = {
        {system,
         "org.example.System is installed for all users; remove it with the package manager."},
        {flatpak, "org.example.Flat is a Flatpak; remove it with \u201cflatpak uninstall\u201d."},
        {snap, "org.example.Snap is a Snap; remove it with \u201csnap remove\u201d."}};
    for (const auto& [app, message] : cases) {
        EXPECT_EQ(errorMessage([&] { run({app}, "remove"); }), message);
        EXPECT_TRUE(fs::exists(app));
    }
    // Not even the Trash's files folder exists, so each refusal came before anything was moved.
    EXPECT_FALSE(fs::exists(h.trash() / "files"));

    // A running program: the user is asked to quit it first.
    const Path program = h.home() / "Apps/sleeper";
    fs::create_directories(program.parent_path());
    // A private copy of sleep gives the process an executable inside the fake home, which can be
    // removed later in the test.
    fs::copy_file("/bin/sleep", program);
    const Path running = h.app("org.example.Sleeper", "Exec=" + program.string() + " 30\n");
    const pid_t pid = startProgram(program.string(), {"30"});
    // Waits until /proc shows the child running the copy, since only then can the refusal be
    // expected. It gives up after 100 × 10 ms, one second.
    for (int i = 0; i < 100 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe") != program;
         ++i)
        ::usleep(10'000);
    EXPECT_EQ(errorMessage([&] { run({running}, "remove"); }), "Quit org.example.Sleeper first.");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The refusal left the program in place. The child has been killed and reaped by now, so the
    // same request goes through.
    EXPECT_TRUE(fs::exists(program));
    EXPECT_NE(run({running}, "remove").find("Moved to Trash"), std::string::npos);
}

TEST(Uninstaller, ItemsThatCannotMoveAreCounted) {
    AppHome h;
    const Path app = h.app("org.example.Stuck", "Name=Stuck\n");
    h.folder(".cache/org.example.Stuck.a");
    h.folder(".cache/org.example.Stuck.b");
    h.folder(".cache/org.example.Stuck.c");
    // Moving an entry out of a folder needs write permission on that folder, so the three items in
    // .cache are stuck while the desktop entry can still go.
    fs::permissions(h.home() / ".cache", fs::perms::owner_read | fs::perms::owner_exec);
    std::string text;
    {
        // A process that may override permission bits, as root may, would move the items anyway,
        // so the removal runs inside this scope.
        WithoutFileOverride plainUser;
        text = run({app}, "remove");
    }
    // Write permission comes back before the home goes away, since the entries in .cache can't be
    // deleted without it.
    fs::permissions(h.home() / ".cache", fs::perms::owner_all);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1),
              "  3 items couldn\u2019t be moved (may need admin rights).");
    // The application itself is moved even though its leftovers could not be.
    EXPECT_FALSE(fs::exists(app));
}

TEST(DesktopEntry, ReadsItsOwnGroupOnly) {
    const auto e = DesktopEntry::parse(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nName = Spaced\\sName \nName[de]=Nein\n"
        "Exec=\"/home/u/My Apps/app\" --flag\nX-Flatpak=org.x\n[Desktop Action new]\nName=No\n");
    ASSERT_TRUE(e);
    // Names in other groups and the translated Name[de] are passed over, spaces around the key and
    // value are dropped, and the escape \s becomes a space.
    EXPECT_EQ(e->name, "Spaced Name");
    EXPECT_EQ(e->program(), "/home/u/My Apps/app");
    // The X-Flatpak key is enough, without flatpak in Exec.
    EXPECT_TRUE(e->flatpak);
    EXPECT_FALSE(e->snap);
    EXPECT_FALSE(DesktopEntry::parse("Name=x\n"));
    // A quote that never closes gives an empty program, not a partial path.
    EXPECT_EQ(DesktopEntry::parse("[Desktop Entry]\nExec=\"unterminated")->program(), "");
    EXPECT_EQ(DesktopEntry::parse("[Desktop Entry]\nExec=  /bin/app  %U")->program(), "/bin/app");
}
