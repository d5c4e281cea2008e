/*
 * Carries out one desktop action per call, chosen by comparing the mode string with a chain of
 * tests. Locking, sleeping and the screen saver go out as D-Bus calls, whose replies are checked
 * before a success sentence is returned; the other modes are handed to platform helpers. Each
 * branch ends in a sentence or an exception, so at most one action runs. The input, parameters and
 * context are ignored, which means an action that has begun is not interrupted from here.
 */
#include "tools/computer/SystemActions.hpp"

#include "platform/screen/Screen.hpp"
#include "platform/settings/DesktopSettings.hpp"
#include "platform/trash/Trash.hpp"
#include "tools/computer/DesktopRestart.hpp"

namespace quorvant {

namespace {

// The separator goes in front of a name once there is text before it, so one name stands alone and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// A service's refusal fails the action with the service's own words.
void require(const dbus::Reply& reply) {
    if (!reply.ok) throw ToolError::failed(reply.error);
}

// logind serves the whole machine and is therefore reached on the system bus; the screen saver
// call below uses the session bus, as it concerns the user's own desktop.
dbus::Reply login1(const std::string& method, const std::vector<dbus::Arg>& args) {
    return dbus::call(dbus::Bus::system, "org.freedesktop.login1", "/org/freedesktop/login1",
                      "org.freedesktop.login1.Manager", method, args);
}

}  // namespace

// The mode ids must match the strings tested in perform: one that is listed here without a branch
// there ends in unknownMode.
SystemActions::SystemActions()
    : Tool({.id = SystemActions::kId,
            .title = "System actions",
            .symbol = "gearshape",
            .category = ToolCategory::mac,
            .summary =
                "Screen off, lock, screen saver, dark mode, hidden files, empty Trash, eject "
                "disks, restart the panel or Files.",
            .keywords = {"screen off", "display sleep", "lock screen", "screensaver", "dark mode",
                         "light mode", "appearance", "hidden files", "show dotfiles", "empty trash",
                         "eject", "unmount", "restart the panel", "relaunch files", "sleep"},
            .modes = {{"displayoff", "Turn screen off"},
                      {"lock", "Lock screen"},
                      {"saver", "Start screen saver"},
                      {"dark", "Toggle dark mode"},
                      {"hidden", "Toggle hidden files"},
                      {"trash", "Empty Trash"},
                      {"eject", "Eject all disks"},
                      {"dock", "Restart the panel"},
                      {"finder", "Restart Files"},
                      {"sleep", "Sleep now"}},
            .inputKind = InputKind::none(),
            .modeTitlesStandalone = true,
            .runsLive = false,
            .actsOnComputer = true}) {}

std::string SystemActions::ejectSentence(const std::vector<std::string>& ejected,
                                         const std::vector<std::string>& failed) {
    // With A and B ejected and C busy, the result is "Ejected A, B. Couldn’t eject C — something
    // is using it."
    std::string out;
    if (!ejected.empty()) out = "Ejected " + joined(ejected) + ".";
    if (!failed.empty()) {
        if (!out.empty()) out += " ";
        out += "Couldn\u2019t eject " + joined(failed) + " \u2014 something is using it.";
    }
    // Two empty lists mean that nothing was there to eject, which is an answer and not an error.
    return out.empty() ? "No ejectable disks." : out;
}

ToolResult SystemActions::perform(const ToolInput&, const std::string& mode, const Params&,
                                  const ToolContext&) const {
    if (mode == "displayoff") {
        // The three outcomes either return or throw, so none of them falls through to the next
        // mode's test.
        switch (screen::displayOff()) {
            case screen::Outcome::done:
                return ToolResult::makeText("Display off.");
            case screen::Outcome::noX11:
                throw ToolError::unavailable("Turning the screen off needs an X11 session.");
            case screen::Outcome::refused:
                throw ToolError::failed("The display didn\u2019t accept being turned off.");
        }
    }
    if (mode == "lock") {
        // "auto" is the caller's own session, or the seat's graphical one.
        require(login1("LockSession", {std::string("auto")}));
        return ToolResult::makeText("Locked.");
    }
    if (mode == "saver") {
        require(dbus::call(dbus::Bus::session, "org.freedesktop.ScreenSaver",
                           "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                           "SetActive", {true}));
        return ToolResult::makeText("Screen saver started.");
    }
    if (mode == "dark") {
        // The sentence follows the value that the toggle hands back, true meaning dark, so the
        // setting isn't read a second time. Hidden files work the same way.
        auto r = settings::toggleDarkMode();
        if (!r.ok) throw ToolError::unavailable(r.error);
        return ToolResult::makeText(r.value ? "Dark mode on." : "Light mode on.");
    }
    if (mode == "hidden") {
        auto r = settings::toggleHiddenFiles();
        if (!r.ok) throw ToolError::unavailable(r.error);
        return ToolResult::makeText(r.value ? "Hidden files shown." : "Hidden files hidden.");
    }
    if (mode == "trash") {
        trash::emptyTrash();
        return ToolResult::makeText("Trash emptied.");
    }
    if (mode == "eject") {
        // Disks that were busy don't fail the action: they are named in the sentence beside the
        // ejected ones. An exception is kept for a result that is not ok as a whole.
        auto result = dbus::ejectRemovable();
        if (!result.ok) throw ToolError::failed(result.error);
        return ToolResult::makeText(ejectSentence(result.ejected, result.failed));
    }
    // The restart helpers word their own result, so it is passed on as it comes.
    if (mode == "dock") return ToolResult::makeText(desktop::restartPanel());
    if (mode == "finder") return ToolResult::makeText(desktop::restartFiles());
    if (mode == "sleep") {
        // False tells logind not to ask the person for authorisation interactively; a refusal then
        // comes back as an error reply, which require turns into the tool's failure.
        require(login1("Suspend", {false}));
        return ToolResult::makeText("Sleeping.");
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
