/*
 * Finds what an installed desktop application has left in the user's home, reports the space it
 * takes and, in remove mode, moves it to the Trash. An application is given as its desktop entry;
 * leftovers derives an id from that file's name and a display name from its contents, then
 * compares both with the names directly inside the XDG folders and the home's dot items. perform
 * adds the entry itself and perhaps its program, measures the lot, and runs its refusal checks
 * before the first move. The helpers build normalised absolute paths, because the guards compare
 * paths as text.
 */
#include "tools/files/Uninstaller.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/Strings.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/trash/Trash.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/files/DesktopEntry.hpp"
#include "tools/files/FolderTool.hpp"

namespace quorvant {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDesktopSuffix = ".desktop";

// An XDG base folder: the variable when it holds an absolute path, else its default in the home.
Path xdgFolder(const char* variable, const Path& home, const char* fallback) {
    // An unset, empty or relative value falls back to the default, as the XDG specification asks.
    // Normalising lets these paths be compared as text in holdsKept.
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return Path(value).lexically_normal();
    return (home / fallback).lexically_normal();
}

// The places leftovers are looked for. autostart lies inside config and varApp inside home, so a
// search of the outer folder meets the inner one as an entry; keptFolders lists them for that
// reason.
struct Folders {
    Path config, cache, data, state, varApp, autostart, home;
};

Folders folders(const Path& home) {
    Folders f;
    f.home = home.lexically_normal();
    f.config = xdgFolder("XDG_CONFIG_HOME", f.home, ".config");
    f.cache = xdgFolder("XDG_CACHE_HOME", f.home, ".cache");
    f.data = xdgFolder("XDG_DATA_HOME", f.home, ".local/share");
    f.state = xdgFolder("XDG_STATE_HOME", f.home, ".local/state");
    f.varApp = f.home / ".var" / "app";
    f.autostart = f.config / "autostart";
    return f;
}

// The desktop-file id without its ".desktop" ending.
std::string identifier(const Path& app) {
    // "org.example.Pad.desktop" becomes "org.example.Pad". A name without the ending, or one that
    // is nothing but the ending, is returned unchanged.
    std::string name = app.filename().string();
    if (name.size() > kDesktopSuffix.size() &&
        asciiLower(name.substr(name.size() - kDesktopSuffix.size())) == kDesktopSuffix)
        name.resize(name.size() - kDesktopSuffix.size());
    return name;
}

// The names in a folder, one level, hidden ones included, in the order the listing gives them.
std::vector<std::string> names(const Path& folder) {
    std::vector<std::string> out;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that doesn't exist or can't be read yields no names, so callers needn't check for
    // it first.
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(dir);
    return out;
}

// The lower-cased ids of the other applications installed for the user or the system.
std::vector<std::string> installedIdentifiers(const Folders& f) {
    std::vector<Path> dirs = {f.data / "applications"};
    const char* systemDirs = std::getenv("XDG_DATA_DIRS");
    // These are the specification's defaults for an unset or empty variable.
    std::string list = systemDirs && *systemDirs ? systemDirs : "/usr/local/share:/usr/share";
    // Splits at colons, with the end of the string standing in for a last colon. For "/a:/b" the
    // pieces start at 0 and 3, then at is 6, past the size of 5, and the loop ends. Empty and
    // relative pieces are skipped.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t colon = std::min(list.find(':', at), list.size());
        const std::string one = list.substr(at, colon - at);
        if (!one.empty() && one[0] == '/') dirs.push_back(Path(one) / "applications");
        at = colon + 1;
    }
    std::vector<std::string> ids;
    for (const Path& d : dirs)
        for (const std::string& n : names(d))
            if (n.size() > kDesktopSuffix.size() &&
                n.compare(n.size() - kDesktopSuffix.size(), kDesktopSuffix.size(),
                          kDesktopSuffix) == 0)
                ids.push_back(unicode::toLower(identifier(n)));
    return ids;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether `item` is one of `kept` or holds one of them: the searched folders themselves, the
// Trash and the applications folder never count as anybody's leftovers.
bool holdsKept(const Path& item, const std::vector<Path>& kept) {
    const std::string p = item.string();
    for (const Path& k : kept) {
        const std::string s = k.string();
        // The added slash limits the match to whole path components. With data in
        // "/home/u/.local/share", the item "/home/u/.local" holds a kept folder and is refused, so
        // an application called "Local" can't take the user's data with it.
        if (s == p || startsWith(s, p + "/")) return true;
    }
    return false;
}

// The searched folders and two more that can sit among their entries. A new search root in
// leftovers belongs here too, or a name match could offer the root itself for removal.
std::vector<Path> keptFolders(const Folders& f) {
    std::vector<Path> kept = {f.home,
                              f.config,
                              f.cache,
                              f.data,
                              f.state,
                              f.varApp,
                              f.autostart,
                              f.data / "applications",
                              trash::homeTrash().lexically_normal()};
    return kept;
}

// Whether `path` lies inside the home (by its real location, links resolved).
bool insideHome(const Path& path, const Path& home) {
    std::error_code ec;
    // Resolves links first, so a path in the home that leads elsewhere counts by where it really
    // lies.
    const Path real = fs::weakly_canonical(path, ec);
    const Path realHome = fs::weakly_canonical(home, ec);
    if (ec) return false;
    // With the slash, "/home/u2/x" isn't taken to be inside "/home/u", and the home isn't inside
    // itself.
    return startsWith(real.string(), realHome.string() + "/");
}

// The program the entry starts, as an absolute path (bare names found on PATH); empty when none.
Path programPath(const DesktopEntry& entry) {
    const std::string program = entry.program();
    if (program.empty()) return {};
    if (program[0] == '/') return Path(program);
    // A relative path with a slash has no known starting folder, so it counts as no program.
    if (program.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t colon = std::min(list.find(':', at), list.size());
        const Path candidate = Path(list.substr(at, colon - at)) / program;
        // The first executable match in PATH order wins, as in a shell. An empty or relative PATH
        // entry makes a relative candidate, which is passed over.
        if (candidate.is_absolute() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = colon + 1;
    }
    return {};
}

// Whether a process of ours or anybody's runs the program at `program`.
bool running(const Path& program) {
    std::error_code ec;
    // The links under /proc name the resolved file, so the program has to be resolved as well
    // before the two can be equal.
    const Path real = fs::canonical(program, ec);
    if (ec) return false;
    for (const std::string& pid : names("/proc")) {
        // Process folders have all-digit names; "self", "meminfo" and the like are skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // The link can't be read for a process that has just ended or that we may not inspect;
        // such a process counts as not matching.
        const Path exe = fs::read_symlink(Path("/proc") / pid / "exe", ec);
        if (!ec && exe == real) return true;
    }
    return false;
}

// "/home/u/.cache/pad" shows as "~/.cache/pad". Paths outside the home, or any path when the home
// is "/", are shown in full.
std::string abbreviated(const Path& item, const Path& home) {
    const std::string p = item.string(), h = home.lexically_normal().string();
    if (h.empty() || h == "/" || !startsWith(p, h + "/")) return p;
    std::string shown = "~";
    shown.append(p, h.size(), std::string::npos);
    return shown;
}

std::string uninstallPreview(std::string_view mode, const Params&) {
    if (mode == "scan") return "Sketchpad.app → app + caches, preferences, logs (list only)";
    return "Sketchpad.app → app and every leftover moved to Trash";
}

}  // namespace

// perform compares the mode with "remove" alone, so any other id lists without moving anything.
Uninstaller::Uninstaller()
    : Tool({.id = Uninstaller::kId,
            .title = "App uninstaller",
            .symbol = "trash",
            .category = ToolCategory::mac,
            .summary = "Find an app\u2019s leftovers \u2014 caches, preferences, containers, "
                       "support files, launch agents \u2014 and move them to the Trash with it.",
            .keywords = {"uninstall", "remove app", "leftovers", "delete app", "clean up"},
            .modes = {{"scan", "Find leftovers"}, {"remove", "Move all to Trash"}},
            .inputKind = InputKind::files({FileType::application()}, true),
            .actsOnComputer = true,
            .preview = uninstallPreview}) {}

// Searches without changing anything, one level deep in each root; a matching folder is returned
// as a whole. A file that can't be read as a desktop entry gives an empty list rather than a guess
// from its name.
std::vector<Path> Uninstaller::leftovers(const Path& app, const Path& home) {
    std::vector<Path> found;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(app);
    if (!entry) return found;
    const std::string id = identifier(app);
    const std::string name = entry->name.empty() ? id : entry->name;
    const std::string il = unicode::toLower(id), nl = unicode::toLower(name);
    // The display name without spaces, so "Sketch Pad" also finds a folder called "sketchpad".
    std::string ns;
    for (char c : nl)
        if (c != ' ') ns.push_back(c);
    // Short display names coincide too easily with unrelated folders, so under 4 characters the id
    // alone decides.
    const bool byName = unicode::scalarCount(name) >= 4;

    const Folders f = folders(home);
    const std::vector<Path> kept = keptFolders(f);
    // Other applications whose id this one's is a prefix of keep their own entries.
    std::vector<std::string> others;
    for (const std::string& other : installedIdentifiers(f))
        if (!il.empty() && startsWith(other, il + ".")) others.push_back(other);

    // Ignores case, and tests the other applications first so that their claim wins over any match
    // below.
    const auto matches = [&](std::string_view shown) {
        const std::string el = unicode::toLower(shown);
        for (const std::string& other : others)
            if (el == other || startsWith(el, other + ".")) return false;
        const bool byId =
            !il.empty() && (el == il || startsWith(el, il + ".") || endsWith(el, "." + il));
        return byId || (byName && (el == nl || el == ns));
    };
    // The home comes last and under a stricter rule: only dot names are considered, compared
    // without their dot, so ".sketchpad" can match but a visible folder "Sketchpad" can't.
    for (const Path& root : {f.config, f.cache, f.data, f.state, f.varApp, f.autostart, f.home}) {
        const bool dotOnly = root == f.home;
        for (const std::string& e : names(root)) {
            if (dotOnly && (e.size() < 2 || e[0] != '.')) continue;
            if (!matches(dotOnly ? std::string_view(e).substr(1) : std::string_view(e))) continue;
            const Path item = root / e;
            if (holdsKept(item, kept)) continue;
            // Two XDG variables may name the same folder. A repeated item would be counted twice,
            // and its second move would find it gone.
            if (std::find(found.begin(), found.end(), item) == found.end()) found.push_back(item);
        }
    }
    return found;
}

ToolResult Uninstaller::perform(const ToolInput& input, const std::string& mode, const Params&,
                                const ToolContext& context) const {
    const char* homeVariable = std::getenv("HOME");
    // Without a usable HOME the search runs from "/". insideHome then looks for the prefix "//",
    // which no resolved path has, so remove mode refuses.
    const Path home = homeVariable && homeVariable[0] == '/' ? Path(homeVariable) : Path("/");
    std::vector<std::string> lines;
    for (const Path& app : input.files()) {
        context.checkCancelled();
        // Both the search and the entry read need the desktop file in place, so they come before
        // any move.
        const std::vector<Path> found = leftovers(app, home);
        const std::optional<DesktopEntry> entry = DesktopEntry::read(app);
        // The application: its desktop entry, and the program it starts when that is the user's
        // own file in the home (an AppImage, say).
        std::vector<Path> parts = {app};
        const Path program = entry ? programPath(*entry) : Path();
        std::error_code ec;
        // A program elsewhere, such as in /usr/bin, is neither measured nor moved, but the running
        // check below still uses its path.
        if (!program.empty() && insideHome(program, home) && fs::is_regular_file(program, ec))
            parts.push_back(program);
        std::int64_t total = 0;
        // Measured before the move, when the items are still at these paths.
        for (const Path& p : parts) total += FolderTool::size(p, context.stop);
        for (const Path& p : found) total += FolderTool::size(p, context.stop);
        lines.push_back(app.filename().string() + " \u2014 " + locale::formatByteCount(total) +
                        " total");
        if (found.empty()) lines.push_back("  No leftovers found.");
        for (const Path& p : found) lines.push_back("  " + abbreviated(p, home));
        // The refusals all come before this application's first move, so a refused one is left
        // whole.
        if (mode == "remove") {
            const std::string shown = identifier(app);
            // Only what the user installed in the home is moved; packages have their own remover.
            if (!insideHome(app, home))
                throw ToolError::invalidInput(
                    shown + " is installed for all users; remove it with the package manager.");
            // Covers an entry marked as Flatpak and one that merely starts the flatpak launcher,
            // by bare name or full path.
            if (entry && (entry->flatpak || Path(entry->program()).filename() == "flatpak"))
                throw ToolError::invalidInput(
                    shown + " is a Flatpak; remove it with \u201cflatpak uninstall\u201d.");
            if (entry && (entry->snap || startsWith(program.string(), "/snap/")))
                throw ToolError::invalidInput(
                    shown + " is a Snap; remove it with \u201csnap remove\u201d.");
            if (!program.empty() && running(program))
                throw ToolError::invalidInput("Quit " + shown + " first.");
            int failed = 0;
            std::vector<Path> items = parts;
            items.insert(items.end(), found.begin(), found.end());
            // Moves the entry first, then the program, then the leftovers. An item that fails is
            // counted and the rest still go, so the result can be partial.
            for (const Path& item : items) {
                try {
                    trash::trashItem(item);
                } catch (const ToolError&) {
                    ++failed;
                }
            }
            if (failed > 0)
                lines.push_back("  " + std::to_string(failed) +
                                " items couldn\u2019t be moved (may need admin rights).");
            else
                lines.push_back("  Moved to Trash. Empty the Trash to free the space.");
        }
        lines.push_back("");
    }
    std::string text = join(lines, "\n");
    // Each application ends with an empty line as a separator, which leaves a line break at the
    // very end. The emptiness tests guard back() and front(), as the text may shrink to nothing
    // within a pass.
    while (!text.empty() && (text.back() == '\n' || text.front() == '\n')) {
        if (text.back() == '\n') text.pop_back();
        if (!text.empty() && text.front() == '\n') text.erase(0, 1);
    }
    return ToolResult::makeText(std::move(text));
}

}  // namespace quorvant
