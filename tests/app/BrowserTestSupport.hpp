// A desktop of the test's own for the browser router: XDG data, configuration and system data
// folders in a scratch folder, holding three stand-in browsers whose program writes each link it
// is given into a file, and this program's desktop entry. Made once per process, before the
// desktop database is first read (GIO reads the folders once), so the real user's default
// browser is never touched.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.hpp"

namespace quorvant::testing {

class DesktopHome {
  public:
    static constexpr const char* kKeys[] = {"alpha", "beta", "gamma"};

    DesktopHome() {
        namespace fs = std::filesystem;
        for (const char* sub : {"data/applications", "config", "system", "home", "logs", "bin"})
            fs::create_directories(dir_ / sub);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir_ / "system").c_str(), 1);
        ::setenv("HOME", (dir_ / "home").c_str(), 1);
        const char* names[] = {"Alpha Browser", "Beta Browser", "Gamma Browser"};
        for (int i = 0; i < 3; ++i) {
            const std::string key = kKeys[i];
            const fs::path program = dir_ / ("logs/" + key + ".sh");
            std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'"
                                   << (dir_ / ("logs/" + key + ".log")).string() << "'\n";
            fs::permissions(program, fs::perms::owner_all);
            std::ofstream(dir_ / ("data/applications/" + key + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << names[i]
                << "\nExec=" << program.string()
                << " %u\nIcon=web-browser\nMimeType=x-scheme-handler/http;"
                   "x-scheme-handler/https;text/html;\n";
        }
        // The desktop takes an entry whose program is not on the PATH for uninstalled.
        const fs::path self = dir_ / "bin/quorvant";
        std::ofstream(self) << "#!/bin/sh\n";
        fs::permissions(self, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", ((dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(),
                 1);
        fs::copy_file(QUORVANT_DATA_DIR "/quorvant.desktop",
                      dir_ / "data/applications/quorvant.desktop",
                      fs::copy_options::overwrite_existing);
        // GIO finds a program's link types through the folder's index, as a package's
        // installation leaves it.
        const std::string index =
            "update-desktop-database '" + (dir_ / "data/applications").string() + "'";
        if (std::system(index.c_str()) != 0) std::abort();
    }

    const std::filesystem::path& path() const { return dir_.path(); }

    // The links the browser "alpha", "beta" or "gamma" was given, waiting up to `ms` for
    // `count` of them (its program runs on its own).
    std::vector<std::string> opened(const std::string& key, std::size_t count = 1,
                                    int ms = 5000) const {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::string> lines;
        do {
            QCoreApplication::processEvents();
            lines.clear();
            std::ifstream in(dir_ / ("logs/" + key + ".log"));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            QThread::msleep(10);
        } while (clock.elapsed() < ms);
        return lines;
    }

    // Whether the browser was given the link, waiting up to `ms` for it.
    bool received(const std::string& key, const std::string& url, int ms = 5000) const {
        QElapsedTimer clock;
        clock.start();
        do {
            for (const auto& line : opened(key, 0, 0))
                if (line == url) return true;
            QThread::msleep(10);
        } while (clock.elapsed() < ms);
        return false;
    }

  private:
    ScratchDir dir_;
};

inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A picture of the widget in the build folder's screens.
inline void shot(QWidget* w, const QString& name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    settle();
    w->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/%1.png").arg(name));
}

inline DesktopHome& desktopHome() {
    static DesktopHome home;
    return home;
}

}  // namespace quorvant::testing
