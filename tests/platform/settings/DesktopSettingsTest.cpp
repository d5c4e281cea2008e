// The desktop settings layer over schemas the test compiles itself, with GLib's file backend
// standing in for the settings service: a toggle is kept across processes, and a missing schema
// or key is a reason, never an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TestSupport.hpp"
#include "platform/settings/DesktopSettings.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

std::string schema(const std::string& id, const std::string& key, const std::string& type,
                   const std::string& value) {
    std::string keys;
    if (!key.empty())
        keys = "<key name=\"" + key + "\" type=\"" + type + "\"><default>" + value +
               "</default></key>";
    return "<schema id=\"" + id + "\" path=\"/" + id + "/\">" + keys + "</schema>";
}

class DesktopSettingsTest : public ::testing::Test {
  protected:
    // Compiles the given schemas into a folder of their own.
    void compile(const std::string& schemas) {
        const auto file =
            schemas_.write("test.gschema.xml", "<schemalist>" + schemas + "</schemalist>");
        const std::string command =
            "glib-compile-schemas " + schemas_.path().string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << file;
    }

    // Runs `work` in a child process whose GLib sees only the compiled schemas, no module of
    // GIO's (so no dconf) and `backend`; returns what the child wrote.
    std::string inChild(const char* backend, const std::function<std::string()>& work) {
        int fds[2];
        if (::pipe(fds) != 0) return "pipe failed";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            ::setenv("GSETTINGS_SCHEMA_DIR", schemas_.path().c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (empty_ / "share").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
            ::setenv("HOME", home_.path().c_str(), 1);
            ::setenv("GIO_MODULE_DIR", empty_.path().c_str(), 1);
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            if (backend) {
                ::setenv("GSETTINGS_BACKEND", backend, 1);
            } else {
                ::unsetenv("GSETTINGS_BACKEND");
            }
            const std::string out = work();
            const ssize_t written = ::write(fds[1], out.data(), out.size());
            ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
        }
        ::close(fds[1]);
        std::string out;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " [child ended badly]";
        return out;
    }

    static std::string said(const settings::Outcome& o) {
        return o.ok ? std::string(o.value ? "on" : "off") : "error: " + o.error;
    }

    ScratchDir schemas_, empty_, home_;
};

std::string keyfile(const ScratchDir& home) {
    std::ifstream in(home / "config" / "glib-2.0" / "settings" / "keyfile");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(DesktopSettingsTest, TogglesAreKeptAndFlipBack) {
    compile(schema("org.gnome.desktop.interface", "color-scheme", "s", "'default'") +
            schema("org.gtk.Settings.FileChooser", "show-hidden", "b", "false"));
    auto both = [] {
        return said(settings::toggleDarkMode()) + " " + said(settings::toggleHiddenFiles());
    };
    EXPECT_EQ(inChild("keyfile", both), "on on");
    const std::string kept = keyfile(home_);
    EXPECT_NE(kept.find("color-scheme='prefer-dark'"), std::string::npos) << kept;
    EXPECT_NE(kept.find("show-hidden=true"), std::string::npos) << kept;
    // A later run reads what the first one saved.
    EXPECT_EQ(inChild("keyfile", both), "off off");
}

TEST_F(DesktopSettingsTest, GtkFoursChooserComesFirst) {
    compile(schema("org.gtk.gtk4.Settings.FileChooser", "show-hidden", "b", "true") +
            schema("org.gtk.Settings.FileChooser", "show-hidden", "b", "false"));
    EXPECT_EQ(inChild("keyfile", [] { return said(settings::toggleHiddenFiles()); }), "off");
    const std::string kept = keyfile(home_);
    EXPECT_NE(kept.find("[org.gtk.gtk4.Settings.FileChooser]"), std::string::npos) << kept;
}

TEST_F(DesktopSettingsTest, MissingSchemasAndKeysAreReasons) {
    auto both = [] {
        return said(settings::toggleDarkMode()) + "|" + said(settings::toggleHiddenFiles());
    };
    const std::string reasons =
        "error: Switching dark mode needs the desktop\u2019s interface settings "
        "(gsettings-desktop-schemas).|error: Showing hidden files needs GTK\u2019s file "
        "chooser settings.";
    // No schema at all, then an older desktop: the interface schema without the colour scheme,
    // GTK's without the key.
    for (const std::string& schemas :
         {std::string(), schema("org.gnome.desktop.interface", "gtk-theme", "s", "'Adwaita'") +
                             schema("org.gtk.Settings.FileChooser", "", "", "")}) {
        compile(schemas);
        EXPECT_EQ(inChild("keyfile", both), reasons) << schemas;
    }

    // Asked for by name, GLib's memory backend keeps nothing, and that is what the person wants.
    compile(schema("org.gnome.desktop.interface", "color-scheme", "s", "'default'") +
            schema("org.gtk.Settings.FileChooser", "show-hidden", "b", "false"));
    EXPECT_EQ(inChild("memory", both), "on|on");
}
