// The PDF editor, the annotation editor, the calendar, the recorder and the scanner in window
// processes of their own, started from the built program, on an X server of the test's own: the
// process maps poppler (SANE) and the test's doesn't; the windows follow the program's appearance
// as it changes; a window closed as a window manager closes it ends its process, and the next open
// starts one afresh; what a window says or keeps reaches the program, and comes back to the next
// process; a stop signal ends a process as a close does, a recording under way finished. The lines
// between the two keep every byte of what they carry.
#include <signal.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/AppDelegate.hpp"
#include "app/Toast.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/windows/WindowModules.hpp"
#include "app/windows/WindowProcesses.hpp"
#include "app/windows/WindowWire.hpp"
#include "base/ModuleNames.hpp"
#include "pdfedit/PdfBytes.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ScratchDir;

TEST(WindowWireTest, EveryByteOfEveryFieldArrivesAsItLeft) {
    const QList<QList<QByteArray>> messages = {
        {"open", "1", "editor", "", "/tmp/a b/naïve résumé.pdf"},
        {"keep", "calendar", "line one\nline two\ttabbed \\ and a backslash"},
        {"reveal", QByteArray("/tmp/not-utf8-\xff\xfe.pdf")},
        {"toast", "\\n is not a line end, \\\\t is not a tab"},
        {"kept", "", ""},
        {"opened", "12"},
        {"idle", "12"},
        {"quit", "3", "1"},
        {"unsaved", "1"},
        {"close"},
    };
    QByteArray stream;
    for (const auto& fields : messages) stream += wire::line(fields);
    // However the pipe cuts what it carries, the same messages come out.
    for (qsizetype cut : {qsizetype(1), qsizetype(3), qsizetype(7), stream.size()}) {
        QByteArray buffer;
        QList<QList<QByteArray>> heard;
        for (qsizetype at = 0; at < stream.size(); at += cut) {
            buffer += stream.mid(at, cut);
            for (const QByteArray& line : wire::takeLines(buffer)) heard.append(wire::fields(line));
        }
        EXPECT_TRUE(buffer.isEmpty());
        EXPECT_EQ(heard, messages) << "cut every " << cut << " bytes";
    }
}

const std::string& display() {
    static quorvant::testing::VirtualDisplay x;
    return x.display();
}

// The file names of the libraries `pid` maps that start with one of `prefixes`.
std::set<std::string> mapped(long long pid, std::initializer_list<const char*> prefixes) {
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string name = line.substr(slash + 1);
        for (const char* prefix : prefixes) {
            if (name.rfind(prefix, 0) == 0) found.insert(name);
        }
    }
    return found;
}

constexpr std::initializer_list<const char*> kDocumentLibraries = {"libpoppler", "libqpdf"};

// The X server as a window manager sees it.
class Screen {
  public:
    Screen() : c_(xcb_connect(display().c_str(), nullptr)) {}
    ~Screen() { xcb_disconnect(c_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The largest window on view that the process `pid` made; 0 when none.
    xcb_window_t windowOf(long long pid) {
        const std::vector<xcb_window_t> all = windowsOf(pid);
        return all.empty() ? 0 : all.front();
    }

    // The windows on view that the process `pid` made, the largest first.
    std::vector<xcb_window_t> windowsOf(long long pid) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr);
        if (!tree) return {};
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        std::vector<std::pair<int, xcb_window_t>> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            auto* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (!viewable) continue;
            auto* p = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = p && xcb_get_property_value_length(p) == 4 &&
                              *static_cast<const uint32_t*>(xcb_get_property_value(p)) == pid;
            free(p);
            if (!ours) continue;
            auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
            const int area = g ? g->width * g->height : 0;
            free(g);
            found.emplace_back(-area, w);
        }
        free(tree);
        std::sort(found.begin(), found.end());
        std::vector<xcb_window_t> windows;
        for (const auto& [area, w] : found) windows.push_back(w);
        return windows;
    }

    // The title `window` gives the window manager (_NET_WM_NAME).
    std::string title(xcb_window_t window) {
        auto* p = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
            nullptr);
        std::string name;
        if (p)
            name.assign(static_cast<const char*>(xcb_get_property_value(p)),
                        static_cast<std::size_t>(xcb_get_property_value_length(p)));
        free(p);
        return name;
    }

    // Asks `window` to close, as a window manager does for its close button.
    void close(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    }

    xcb_connection_t* c_;
};

// The mean lightness of the window's top band, where its toolbar is.
int toolbarLightness(xcb_window_t window, const QString& screenshot) {
    QTest::qWait(800);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    QDir().mkpath(QUORVANT_SCREENS_DIR);
    shot.save(QStringLiteral(QUORVANT_SCREENS_DIR "/") + screenshot);
    return testing::meanLightness(shot.copy(0, 0, shot.width(), std::min(40, shot.height())));
}

class WindowProcessTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (display().empty()) return;
        ::setenv("DISPLAY", display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        quorvant::testing::ensureApp();
        WindowModules& modules = WindowModules::shared();
        quorvant_window_host_t host{};
        host.toast = [](void*, const char* message) { toasts().push_back(message); };
        modules.setHost(host);
        modules.runApart(QStringLiteral(QUORVANT_BIN));
        modules.onKeep = [](const std::string& name, const std::string& text) {
            kept()[name] = text;
        };
    }
    void SetUp() override {
        if (display().empty()) GTEST_SKIP() << "no X server could be started";
        toasts().clear();
        design::ColorScheme::apply(design::Appearance::light);
    }
    void TearDown() override { WindowModules::shared().closeAll(); }

    static std::vector<std::string>& toasts() {
        static std::vector<std::string> said;
        return said;
    }
    static std::map<std::string, std::string>& kept() {
        static std::map<std::string, std::string> k;
        return k;
    }
    static long long processOf(const char* module) {
        return WindowModules::shared().processOf(module);
    }
    // The window of `module`'s process once it is on view.
    xcb_window_t shown(const char* module) {
        xcb_window_t window = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return processOf(module) && (window = screen_.windowOf(processOf(module))); },
            60000))
            << "process " << processOf(module)
            << ", notices: " << ::testing::PrintToString(toasts());
        return window;
    }

    ScratchDir dir_;
    Screen screen_;
};

// A one-page letter in Helvetica, written into `folder`; its path.
std::string letterPdf(const ScratchDir& folder) {
    const std::string pdf = (folder / "letter.pdf").string();
    QFile out(QString::fromStdString(pdf));
    if (!out.open(QIODevice::WriteOnly)) return pdf;
    const QByteArray text = "BT /F1 24 Tf 72 700 Td (A letter to be edited) Tj ET";
    out.write(testing::pdfOf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 "
         "0 R >> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text +
             "\nendstream"}));
    return pdf;
}

TEST_F(WindowProcessTest, PdfEditorRunsApartFollowsTheAppearanceAndEndsWhenClosed) {
    const std::string pdf = letterPdf(dir_);
    WindowModules& modules = WindowModules::shared();
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)}), nullptr);
    const xcb_window_t window = shown(kAppPdfeditModule);
    ASSERT_NE(window, 0u);
    const long long editor = processOf(kAppPdfeditModule);
    EXPECT_NE(editor, static_cast<long long>(::getpid()));
    EXPECT_FALSE(mapped(editor, {"libpoppler"}).empty());
    EXPECT_TRUE(mapped(::getpid(), kDocumentLibraries).empty());

    // Opened again, the same process opens its second window.
    modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)});
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowsOf(editor).size() == 2; }, 30000));
    EXPECT_EQ(processOf(kAppPdfeditModule), editor);
    screen_.close(screen_.windowsOf(editor).back());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowsOf(editor).size() == 1; }, 30000));
    EXPECT_EQ(processOf(kAppPdfeditModule), editor);

    // A live switch reaches the window in the other process.
    const int light = toolbarLightness(window, "window-process-pdfedit-light.png");
    design::ColorScheme::apply(design::Appearance::dark);
    const int dark = toolbarLightness(window, "window-process-pdfedit-dark.png");
    EXPECT_GT(light, 180);
    EXPECT_LT(dark, 90);

    // Closed as a window manager closes it: the process ends, and with it what it mapped.
    screen_.close(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return processOf(kAppPdfeditModule) == 0; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(editor), 0) != 0; }, 30000));
    EXPECT_TRUE(mapped(::getpid(), kDocumentLibraries).empty());

    // Closed and opened again at once: the open is not lost to the process that is ending.
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)}), nullptr);
    const xcb_window_t second = shown(kAppPdfeditModule);
    ASSERT_NE(second, 0u);
    screen_.close(second);
    modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)});
    QTest::qWait(3000);
    EXPECT_NE(shown(kAppPdfeditModule), 0u);
    EXPECT_EQ(screen_.windowsOf(processOf(kAppPdfeditModule)).size(), 1u);
}

TEST_F(WindowProcessTest, AnnotationEditorSaysWhyThroughTheProgramAndEnds) {
    const std::string bad = (dir_ / "not a picture.png").string();
    std::ofstream(bad) << "plain text";
    ASSERT_NE(WindowModules::shared().open(kAppAnnotateModule, "editor", {}, {Path(bad)}), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts().empty(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return processOf(kAppAnnotateModule) == 0; }, 30000));
    ASSERT_FALSE(toasts().empty());
    EXPECT_FALSE(toasts().front().empty());
}

// SANE's configuration, for the scanner's processes: the backends listed in `folder`'s dll.conf.
testing::ScopedEnv saneFolder(const ScratchDir& folder, const char* backends) {
    std::ofstream(folder / "dll.conf") << backends;
    return testing::ScopedEnv("SANE_CONFIG_DIR", folder.path().string());
}

// Each names itself to the window manager, rather than after the program.
TEST_F(WindowProcessTest, WindowsKeepWhatTheyShowedWithTheProgram) {
    const testing::ScopedEnv sane = saneFolder(dir_, "");
    struct Case {
        const char* module;
        const char* name;
        const char* title;
    };
    for (const auto& [module, name, title] :
         {Case{kAppCalendarModule, "calendar", "Calendar and world clock"},
          Case{kAppRecorderModule, "recorder", "Recorder"},
          Case{kAppScannerModule, "scanner", "Scanner"}}) {
        SCOPED_TRACE(module);
        kept().clear();
        ASSERT_NE(WindowModules::shared().open(module, name), nullptr);
        const xcb_window_t window = shown(module);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(screen_.title(window), title);
        screen_.close(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return processOf(module) == 0; }, 30000));
        ASSERT_EQ(kept().size(), 1u);
        EXPECT_FALSE(kept().begin()->second.empty());
    }
}

// The scanner runs apart with SANE, which the program never maps; the choices the program kept
// from one of its processes are the next one's, and come back from it as they went.
TEST_F(WindowProcessTest, ScannerRunsApartAndItsChoicesGoToTheNextProcess) {
    // No backend: SANE's test backend leaks a string that the leak checker of the window process
    // can no longer name once SANE has unloaded it.
    const testing::ScopedEnv sane = saneFolder(dir_, "");
    WindowModules& modules = WindowModules::shared();
    const std::string choices = "source=feeder\nresolution=150\ncolor=gray\nformat=png\n";
    modules.keep("scanner", choices);
    kept().clear();
    ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
    const xcb_window_t window = shown(kAppScannerModule);
    ASSERT_NE(window, 0u);
    const long long scanner = processOf(kAppScannerModule);
    EXPECT_FALSE(mapped(scanner, {"libsane"}).empty());
    EXPECT_TRUE(mapped(::getpid(), {"libsane"}).empty());
    // Past the look for scanners, which finds none.
    QTest::qWait(3000);
    toolbarLightness(window, "window-process-scanner.png");

    screen_.close(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return processOf(kAppScannerModule) == 0; }, 30000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(scanner), 0) != 0; }, 30000));
    ASSERT_EQ(kept().count("scanner"), 1u);
    for (const char* line : {"source=feeder\n", "resolution=150\n", "color=gray\n", "format=png\n"})
        EXPECT_NE(kept()["scanner"].find(line), std::string::npos) << kept()["scanner"];
}

// A window process started straight from the program's executable, as the program starts one, with
// the test speaking the wire itself.
class DirectProcess {
  public:
    explicit DirectProcess(const char* module) {
        process_.setProgram(QStringLiteral(QUORVANT_BIN));
        process_.setArguments({QStringLiteral("--window-process"), QString::fromLatin1(module)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        process_.waitForStarted(10000);
    }
    ~DirectProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    QProcess& process() { return process_; }
    long long pid() const { return process_.processId(); }
    void say(const QList<QByteArray>& fields) { process_.write(wire::line(fields)); }
    // Whether it said a line that starts with `fields`, within `ms`.
    bool said(const QList<QByteArray>& fields, int ms = 30000) {
        return QTest::qWaitFor(
            [&] {
                heard_ += process_.readAllStandardOutput();
                for (const QByteArray& line : QByteArray(heard_).split('\n')) {
                    if (wire::fields(line).mid(0, fields.size()) == fields) return true;
                }
                return false;
            },
            ms);
    }

  private:
    QProcess process_;
    QByteArray heard_;
};

// The recordings written into `folder`: its files named `.m4a`.
std::vector<std::filesystem::path> memosIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> memos;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".m4a") memos.push_back(entry.path());
    return memos;
}

// The seconds of the first sound stream of `file` as FFmpeg's own prober reads them; -1 when it
// can't read one.
double soundSeconds(const std::filesystem::path& file) {
    const testing::ProgramRun probe = testing::runProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=duration", "-of", "csv=p=0", file.string()});
    if (probe.code != 0 || probe.out.empty()) return -1;
    try {
        return std::stod(probe.out);
    } catch (const std::exception&) {
        return -1;
    }
}

// A stop signal (a logout, Ctrl+C in the terminal the program was started from) ends a window
// process the way "close" ends it: its windows closed, what they keep said to the program, a
// recording under way finished into a file that plays, and the exit a shell expects, 128 + the
// signal, rather than death by the signal.
TEST_F(WindowProcessTest, AStopSignalEndsAWindowProcessAsCloseDoes) {
    const std::string pdf = letterPdf(dir_);
    // A home of the test's own, whose Downloads folder takes the recordings, and a sound server
    // with a sine wave as the microphone.
    const std::filesystem::path home = dir_ / "home";
    std::filesystem::create_directories(home / ".config");
    const testing::ScopedEnv user("HOME", home.string());
    const testing::ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").string());
    const testing::PrivatePulse pulse(dir_.path());
    ASSERT_TRUE(pulse.ready()) << "the sound server didn't start";
    struct Case {
        const char* module;
        const char* window;
        const char* mode;
        std::vector<std::string> files;
        bool keeps;
        // Whether a voice memo is recording when the signal comes.
        bool records;
    };
    for (const Case& c : {Case{kAppPdfeditModule, "editor", "", {pdf}, false, false},
                          Case{kAppRecorderModule, "recorder", "", {}, true, false},
                          Case{kAppRecorderModule, "recorder", "voice", {}, true, true}}) {
        SCOPED_TRACE(std::string(c.module) + " " + c.mode);
        DirectProcess child(c.module);
        ASSERT_GT(child.pid(), 0);
        QList<QByteArray> open{"open", "1", c.window, c.mode};
        for (const std::string& file : c.files) open.append(QByteArray::fromStdString(file));
        child.say({"appearance", "0"});
        child.say(open);
        EXPECT_TRUE(child.said({"opened", "1"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowOf(child.pid()) != 0; }, 60000));
        if (c.records) {
            // Ctrl+Return records; the memo's file is there from the start, and takes a moment
            // of sound before the signal.
            const std::string id = std::to_string(screen_.windowOf(child.pid()));
            testing::runProgram("/usr/bin/xdotool", {"windowfocus", "--sync", id});
            testing::runProgram("/usr/bin/xdotool", {"key", "--window", id, "ctrl+Return"});
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return memosIn(home / "Downloads").size() == 1; }, 30000));
            QTest::qWait(1500);
        }
        ::kill(static_cast<pid_t>(child.pid()), SIGTERM);
        ASSERT_TRUE(child.process().waitForFinished(30000));
        EXPECT_EQ(child.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.process().exitCode(), 128 + SIGTERM);
        if (c.keeps) EXPECT_TRUE(child.said({"keep"}, 1000));
        if (c.records) {
            const std::vector<std::filesystem::path> memos = memosIn(home / "Downloads");
            ASSERT_EQ(memos.size(), 1u);
            EXPECT_GT(soundSeconds(memos.front()), 0.5) << memos.front();
        }
    }
}

// Whether the process `pid` has gone (and was reaped), within `ms`.
bool goneWithin(long long pid, int ms) {
    return QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, ms);
}

// Draws a box on the PDF editor's page as a person would: the rectangle tool, then a drag.
void drawABox(xcb_window_t editor) {
    const std::string id = std::to_string(editor);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"windowfocus", "--sync", id},
          {"key", "--window", id, "r"},
          {"mousemove", "--window", id, "500", "300", "mousedown", "1"},
          {"mousemove", "--window", id, "600", "400", "mouseup", "1"}}) {
        testing::runProgram("/usr/bin/xdotool", args);
        QTest::qWait(200);
    }
}

// Asked to quit, a window process closes its windows as the person would: one with unsaved changes
// comes forward with its question, and a cancel keeps it open and says so.
TEST_F(WindowProcessTest, AQuitAsksAboutUnsavedChangesInTheProcess) {
    DirectProcess child(kAppPdfeditModule);
    child.say({"open", "1", "editor", "", QByteArray::fromStdString(letterPdf(dir_))});
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowOf(child.pid()) != 0; }, 60000));
    const xcb_window_t editor = screen_.windowOf(child.pid());

    // A box drawn on the page: the quit brings the question forward, and closing the question
    // as a window manager does is a cancel, which keeps the window.
    drawABox(editor);
    child.say({"quit", "6"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowsOf(child.pid()).size() == 2; }, 30000));
    if (screen_.windowsOf(child.pid()).size() == 2) {
        const xcb_window_t question = screen_.windowsOf(child.pid()).back();
        toolbarLightness(question, "window-process-quit-asks.png");
        screen_.close(question);
    }
    EXPECT_TRUE(child.said({"quit", "6", "0"}));
    EXPECT_EQ(screen_.windowOf(child.pid()), editor);

    child.say({"close"});
    EXPECT_TRUE(child.process().waitForFinished(30000));
}

// A quit of windows without unsaved changes closes them at once and says so; then, idle, the
// process is told to end.
TEST_F(WindowProcessTest, AQuitOfCleanWindowsClosesThemAtOnce) {
    DirectProcess child(kAppPdfeditModule);
    child.say({"open", "1", "editor", "", QByteArray::fromStdString(letterPdf(dir_))});
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowOf(child.pid()) != 0; }, 60000));
    child.say({"quit", "7"});
    EXPECT_TRUE(child.said({"quit", "7", "1"}));
    EXPECT_TRUE(child.said({"idle", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowOf(child.pid()) == 0; }, 10000));
    child.say({"close"});
    EXPECT_TRUE(child.process().waitForFinished(30000));
    EXPECT_EQ(child.process().exitCode(), 0);
}

// A window process that ends without being asked (killed, crashed) is named in a notice, and an
// open it had not handled yet goes to a process afresh instead of being lost.
TEST_F(WindowProcessTest, AProcessThatEndsUnaskedIsToldOfAndItsOpenSentAgain) {
    const std::string pdf = letterPdf(dir_);
    WindowModules& modules = WindowModules::shared();
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)}), nullptr);
    ASSERT_NE(shown(kAppPdfeditModule), 0u);
    // The window is on view a moment before the process says its open is handled; killed in
    // between, the open would rightly be sent again. A box drawn on its page is lost with it, and
    // the notice says so.
    QTest::qWait(1000);
    const long long first = processOf(kAppPdfeditModule);
    const xcb_window_t window = screen_.windowOf(first);
    drawABox(window);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen_.title(window).find('*') != std::string::npos; }, 10000));
    // What the process said of it meanwhile is read.
    QTest::qWait(300);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts().empty(); }, 30000));
    EXPECT_EQ(processOf(kAppPdfeditModule), 0);
    EXPECT_EQ(toasts(), std::vector<std::string>{"The PDF editor closed unexpectedly. Its unsaved "
                                                 "changes couldn\u2019t be kept."});

    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)}), nullptr);
    ASSERT_NE(shown(kAppPdfeditModule), 0u);
    const long long second = processOf(kAppPdfeditModule);
    // Its first open handled, it stops before it can read the next one, and dies.
    QTest::qWait(500);
    ::kill(static_cast<pid_t>(second), SIGSTOP);
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)}), nullptr);
    QTest::qWait(300);
    ::kill(static_cast<pid_t>(second), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const long long now = processOf(kAppPdfeditModule);
            return now != 0 && now != second && screen_.windowOf(now) != 0;
        },
        60000));
    EXPECT_EQ(toasts().size(), 2u);
    EXPECT_EQ(screen_.windowsOf(processOf(kAppPdfeditModule)).size(), 1u);
}

// A window process that can't be started is named in a notice, and nothing opens in its stead.
// Last: a set of window processes of its own takes the appearance's news while it lives.
TEST_F(WindowProcessTest, AWindowProcessThatCantStartIsNamedInANotice) {
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) { toasts().push_back(message); };
    const std::map<std::string, std::string> keepsakes;
    WindowProcesses processes(QString::fromStdString((dir_ / "no-such-program").string()), host,
                              keepsakes);
    EXPECT_FALSE(processes.open(kAppScannerModule, "scanner", {}, {}));
    EXPECT_EQ(processes.processId(kAppScannerModule), 0);
    EXPECT_EQ(toasts(), std::vector<std::string>{"The scanner couldn\u2019t be opened."});
}

// A window process that doesn't answer (it hangs, or was stopped) is named in a notice and ended,
// told to (SIGTERM) and then killed, so that neither an open nor a quit waits on it for good.
TEST_F(WindowProcessTest, AProcessThatDoesntAnswerIsToldOfAndEnded) {
    // A stand-in that answers the first ping, then never reads what the program says again and
    // shrugs off SIGTERM.
    const std::filesystem::path deaf = dir_ / "deaf-window-process";
    std::ofstream(deaf) << "#!/bin/sh\ntrap '' TERM\n"
                           "while IFS= read -r line; do case \"$line\" in ping*) "
                           "printf 'pong\\t1\\n'; break;; esac; done\n"
                           "while :; do sleep 1; done\n";
    std::filesystem::permissions(deaf, std::filesystem::perms::owner_all);
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) { toasts().push_back(message); };
    const std::map<std::string, std::string> keepsakes;
    WindowProcesses processes(QString::fromStdString(deaf.string()), host, keepsakes);

    // An open it never handles.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(processes.open(kAppScannerModule, "scanner", {}, {}));
    const long long scanner = processes.processId(kAppScannerModule);
    ASSERT_GT(scanner, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts().empty(); }, 20000));
    EXPECT_GE(clock.elapsed(), WindowProcesses::kPatienceMs);
    EXPECT_EQ(toasts(), std::vector<std::string>{"The scanner isn\u2019t answering."});
    EXPECT_EQ(processes.processId(kAppScannerModule), 0);
    EXPECT_TRUE(goneWithin(scanner, 10000));

    // A quit it never answers: it ends all the same.
    toasts().clear();
    ASSERT_TRUE(processes.open(kAppCalendarModule, "calendar", {}, {}));
    const long long calendar = processes.processId(kAppCalendarModule);
    std::optional<bool> allClosed;
    processes.closeAsking([&](bool all) { allClosed = all; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return allClosed.has_value(); }, 20000));
    EXPECT_EQ(allClosed, true);
    EXPECT_EQ(toasts(), std::vector<std::string>{"The calendar isn\u2019t answering."});
    EXPECT_TRUE(goneWithin(calendar, 10000));

    // The real window process, stopped while it shows a window, doesn't hold up a quit either.
    toasts().clear();
    WindowModules& modules = WindowModules::shared();
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(letterPdf(dir_))}), nullptr);
    ASSERT_NE(shown(kAppPdfeditModule), 0u);
    const long long editor = processOf(kAppPdfeditModule);
    ::kill(static_cast<pid_t>(editor), SIGSTOP);
    allClosed.reset();
    modules.closeAsking([&](bool all) { allClosed = all; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return allClosed.has_value(); }, 20000));
    EXPECT_EQ(allClosed, true);
    EXPECT_EQ(toasts(), std::vector<std::string>{"The PDF editor isn\u2019t answering."});
    EXPECT_TRUE(goneWithin(editor, 10000));
}

// Quit from the tray while two window processes don't answer (they were stopped), one of them a PDF
// editor holding a box drawn on its page: within a few seconds one notice names both windows and
// says that the PDF editor's unsaved changes couldn't be kept, and stays on screen while the tray
// icon does; the program ends only once those processes have gone, with nothing left to wait for
// as it goes, and the other windows went with it. A second Quit, once the notice shows, ends
// everything at once, and the other windows end too.
TEST_F(WindowProcessTest, AQuitThatMeetsAWindowNotAnsweringNamesItAndLeavesNothing) {
    const std::filesystem::path home = dir_ / "home";
    std::filesystem::create_directories(home / ".config");
    const testing::ScopedEnv user("HOME", home.string());
    const testing::ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").string());
    const testing::ScopedEnv data("XDG_DATA_HOME", (home / ".local/share").string());
    const QString notice = QStringLiteral(
        "The calendar and the PDF editor aren\u2019t answering. The PDF editor\u2019s unsaved "
        "changes couldn\u2019t be kept.");
    const std::string pdf = letterPdf(dir_);
    for (const bool quitAgain : {false, true}) {
        SCOPED_TRACE(quitAgain ? "quit twice" : "quit once");
        auto delegate = std::make_unique<AppDelegate>();
        delegate->launch();
        WindowModules& modules = WindowModules::shared();
        ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf)}), nullptr);
        const xcb_window_t editorWindow = shown(kAppPdfeditModule);
        ASSERT_NE(editorWindow, 0u);
        // Drawn on before the other windows come over it.
        drawABox(editorWindow);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return screen_.title(editorWindow).find('*') != std::string::npos; }, 10000));
        ASSERT_NE(modules.open(kAppCalendarModule, "calendar"), nullptr);
        ASSERT_NE(modules.open(kAppRecorderModule, "recorder"), nullptr);
        ASSERT_NE(shown(kAppCalendarModule), 0u);
        ASSERT_NE(shown(kAppRecorderModule), 0u);
        const long long calendar = processOf(kAppCalendarModule);
        const long long recorder = processOf(kAppRecorderModule);
        const long long editor = processOf(kAppPdfeditModule);
        QTest::qWait(500);
        ::kill(static_cast<pid_t>(calendar), SIGSTOP);
        ::kill(static_cast<pid_t>(editor), SIGSTOP);

        // What the person sees, every 50 ms until the program's event loop ends.
        QElapsedTimer clock;
        qint64 noticeAt = -1, secondQuitAt = -1;
        bool iconThroughout = true;
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (noticeAt < 0 && Toast::message() == notice && Toast::panel()->isVisible()) {
                noticeAt = clock.elapsed();
                // The screen with the notice where it shows: a translucent window is drawn in by
                // itself, as a grab of the screen leaves it undefined.
                QWidget* toast = Toast::panel();
                QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
                QPainter(&shot).drawPixmap(toast->pos(), toast->grab());
                QDir().mkpath(QUORVANT_SCREENS_DIR);
                shot.save(QStringLiteral(QUORVANT_SCREENS_DIR "/quit-not-answering-notice.png"));
            }
            if (!delegate->statusItem() || !delegate->statusItem()->isVisible())
                iconThroughout = false;
            if (quitAgain && noticeAt >= 0 && secondQuitAt < 0 &&
                clock.elapsed() >= noticeAt + 200) {
                secondQuitAt = clock.elapsed();
                delegate->perform("terminate");
            }
        });
        look.start();
        QTimer::singleShot(0, [&] {
            clock.start();
            delegate->perform("terminate");
        });
        // Should the program never end by itself.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::quit(); });
        giveUp.start(60000);
        QApplication::exec();
        const qint64 endedAt = clock.elapsed();
        look.stop();
        giveUp.stop();
        const bool calendarGoneAtEnd = ::kill(static_cast<pid_t>(calendar), 0) != 0 &&
                                       ::kill(static_cast<pid_t>(editor), 0) != 0;
        QElapsedTimer going;
        going.start();
        delegate.reset();
        const qint64 goingMs = going.elapsed();
        const bool calendarGoneAfter = ::kill(static_cast<pid_t>(calendar), 0) != 0 &&
                                       ::kill(static_cast<pid_t>(editor), 0) != 0;
        ::kill(static_cast<pid_t>(calendar), SIGKILL);
        ::kill(static_cast<pid_t>(editor), SIGKILL);

        ASSERT_GE(noticeAt, 0) << "no notice named the calendar and the PDF editor";
        // Both found at once, not one after the other.
        EXPECT_LE(noticeAt, WindowProcesses::kPatienceMs + 3000);
        EXPECT_TRUE(iconThroughout);
        // Without waiting on the process that didn't answer (its SIGTERM, then SIGKILL, 6.5 s).
        EXPECT_LT(goingMs, 3000) << "the program waited on its way out";
        EXPECT_TRUE(calendarGoneAfter);
        if (quitAgain) {
            EXPECT_LT(endedAt - secondQuitAt, 500) << "the second Quit did not end it at once";
        } else {
            EXPECT_TRUE(calendarGoneAtEnd) << "the program ended before the calendar's process";
            EXPECT_GE(endedAt - noticeAt, 1000) << "the notice had no time on screen";
        }
        // After a second Quit the recorder, left to close on its own, does so.
        EXPECT_TRUE(goneWithin(recorder, 10000));
    }
    // The notices of the other tests go to their list again.
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) { toasts().push_back(message); };
    WindowModules::shared().setHost(host);
}

// A process slow to start, as on a busy machine, isn't taken for one that hangs: its first answer
// may take longer than the few seconds a running one has.
TEST_F(WindowProcessTest, AProcessSlowToStartIsWaitedFor) {
    const std::filesystem::path slow = dir_ / "slow-window-process";
    std::ofstream(slow) << "#!/bin/sh\nsleep " << WindowProcesses::kPatienceMs / 1000 + 3
                        << "\n"
                           "while IFS= read -r line; do set -- $line; case \"$1\" in\n"
                           "  ping) printf 'pong\\t%s\\n' \"$2\";;\n"
                           "  open) printf 'opened\\t%s\\n' \"$2\";;\n"
                           "  close) exit 0;;\n"
                           "esac; done\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) { toasts().push_back(message); };
    const std::map<std::string, std::string> keepsakes;
    WindowProcesses processes(QString::fromStdString(slow.string()), host, keepsakes);

    ASSERT_TRUE(processes.open(kAppScannerModule, "scanner", {}, {}));
    const long long scanner = processes.processId(kAppScannerModule);
    ASSERT_GT(scanner, 0);
    QTest::qWait(WindowProcesses::kPatienceMs + 5000);
    EXPECT_EQ(toasts(), std::vector<std::string>{});
    EXPECT_EQ(processes.processId(kAppScannerModule), scanner);
    // Told to close once it answers, it ends as any other does.
    processes.closeAll();
    EXPECT_TRUE(goneWithin(scanner, 10000));
}

// A question waiting on the person is no hang: the process answers meanwhile, however long the
// person takes. A second quit stops waiting at once, and drops nothing unasked: the process goes on
// asking on its own, and ends once the person has answered.
TEST_F(WindowProcessTest, AQuestionWaitingOnThePersonIsNoHangAndASecondQuitLeavesItAsking) {
    WindowModules& modules = WindowModules::shared();
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(letterPdf(dir_))}), nullptr);
    const xcb_window_t editor = shown(kAppPdfeditModule);
    ASSERT_NE(editor, 0u);
    const long long pid = processOf(kAppPdfeditModule);
    drawABox(editor);
    std::optional<bool> allClosed;
    modules.closeAsking([&](bool all) { allClosed = all; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowsOf(pid).size() == 2; }, 30000));
    QTest::qWait(WindowProcesses::kPatienceMs + 2000);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(allClosed.has_value());
    EXPECT_EQ(processOf(kAppPdfeditModule), pid);

    modules.letGo();
    EXPECT_EQ(processOf(kAppPdfeditModule), 0);
    QTest::qWait(1500);
    EXPECT_FALSE(allClosed.has_value());
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
    ASSERT_EQ(screen_.windowsOf(pid).size(), 2u);
    // The person cancels: the window stays with its box, in a process that no program waits on.
    screen_.close(screen_.windowsOf(pid).back());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_.windowsOf(pid).size() == 1; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
    EXPECT_EQ(screen_.windowOf(pid), editor);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace
}  // namespace quorvant::app
