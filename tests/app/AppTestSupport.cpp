#include "AppTestSupport.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/RunThread.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/FileRows.hpp"
#include "base/LeakCheckOptions.hpp"

extern char** environ;

namespace quorvant::testing {

namespace {

// The tests' application object is never destroyed, so the work it would wait for on its way out
// is waited for here, before the process ends under a worker still reading a file.
class FinishBackgroundWork : public ::testing::Environment {
  public:
    void TearDown() override {
        app::FilePictures::finishAll();
        app::RunThread::joinDropped();
    }
};

[[maybe_unused]] ::testing::Environment* const finishBackgroundWork =
    ::testing::AddGlobalTestEnvironment(new FinishBackgroundWork);

}  // namespace

QApplication& ensureApp() {
    static QApplication* app = [] {
        // A test that waits for a window system or a bus forever must not hold up the run.
        ::alarm(300);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        design::Typeface::registerFonts();
        return a;
    }();
    return *app;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

int meanLightness(const QImage& image) {
    if (image.isNull() || image.width() * image.height() == 0) return -1;
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightness();
    return static_cast<int>(sum / (static_cast<long long>(image.width()) * image.height()));
}

int scrollBarLightness(const QWidget& root) {
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : root.findChildren<QScrollBar*>())
        if (b->isVisible() && b->orientation() == Qt::Vertical) bar = b;
    EXPECT_TRUE(bar) << "no vertical scroll bar shows";
    return bar ? meanLightness(bar->grab().toImage()) : -1;
}

int spawnQuietly(char* const argv[]) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

SessionBus::SessionBus(const std::filesystem::path& folder)
    : socket_(folder / "bus"), address_("unix:path=" + socket_.string()) {
    std::string address = "--address=" + address_;
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                    address.data(), const_cast<char*>("--nofork"), nullptr};
    pid_ = spawnQuietly(argv);
    for (int i = 0; i < 500 && pid_ > 0 && !std::filesystem::exists(socket_); ++i) ::usleep(10000);
}

SessionBus::~SessionBus() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool SessionBus::running() const {
    return pid_ > 0 && std::filesystem::exists(socket_);
}

PrivatePulse::PrivatePulse(const std::filesystem::path& folder)
    : socket_(folder / "pulse-native"), server_("PULSE_SERVER", "unix:" + socket_.string()) {
    std::string protocol =
        "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1";
    char* argv[] = {const_cast<char*>("pulseaudio"),
                    const_cast<char*>("--daemonize=no"),
                    const_cast<char*>("-n"),
                    const_cast<char*>("--exit-idle-time=-1"),
                    const_cast<char*>("--disable-shm=yes"),
                    const_cast<char*>("-L"),
                    protocol.data(),
                    const_cast<char*>("-L"),
                    const_cast<char*>("module-null-sink sink_name=quorvant_null"),
                    const_cast<char*>("-L"),
                    const_cast<char*>("module-sine-source source_name=quorvant_sine"),
                    nullptr};
    const ScopedEnv place("XDG_RUNTIME_DIR", folder.string());
    pid_ = spawnQuietly(argv);
    for (int i = 0; i < 400 && pid_ > 0; ++i) {
        if (std::system("pactl info >/dev/null 2>&1") == 0) break;
        ::usleep(25000);
    }
    ready_ = pid_ > 0 && std::system(
                             "pactl set-default-source quorvant_sine >/dev/null 2>&1 && "
                             "pactl set-default-sink quorvant_null >/dev/null 2>&1") == 0;
}

PrivatePulse::~PrivatePulse() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace quorvant::testing

// fontconfig keeps its caches until the process ends; those are not our leaks. SANE's test
// backend drops its reader's buffer when a scan is cancelled in the middle of a page.
extern "C" const char* __lsan_default_suppressions() {
    // Qt Multimedia's connection to the sound server (the recorder's camera) keeps a few blocks of
    // PulseAudio's until the process ends.
    return "leak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libsane-test.so\nleak:libpulse.so\n"
           "leak:libpulsecommon\n"
           // GLib keeps small blocks of its own (type data, per-thread data of the threads that
           // Evolution Data Server's calendar calls start) until the process ends.
           "leak:libglib-2.0.so\n";
}

extern "C" const char* __lsan_default_options() {
    return quorvant::kLeakCheckOptions;
}
