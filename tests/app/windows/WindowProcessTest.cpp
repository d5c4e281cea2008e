// The PDF editor, the annotation editor, the calendar and the recorder in window processes of their
// own, started from the built program, on an X server of the test's own: the process maps poppler
// and the test's doesn't; the windows follow the program's appearance as it changes; a window
// closed as a window manager closes it ends its process, and the next open starts one afresh; what
// a window says or keeps reaches the program. The lines between the two keep every byte of what
// they carry.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/windows/WindowModules.hpp"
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
        modules.runApart(
            {kAppPdfeditModule, kAppAnnotateModule, kAppCalendarModule, kAppRecorderModule},
            QStringLiteral(QUORVANT_BIN));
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
            60000));
        return window;
    }

    ScratchDir dir_;
    Screen screen_;
};

TEST_F(WindowProcessTest, PdfEditorRunsApartFollowsTheAppearanceAndEndsWhenClosed) {
    const std::string pdf = (dir_ / "letter.pdf").string();
    {
        QFile out(QString::fromStdString(pdf));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray text = "BT /F1 24 Tf 72 700 Td (A letter to be edited) Tj ET";
        out.write(testing::pdfOf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 "
             "0 R >> >> /Contents 5 0 R >>",
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
             "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text +
                 "\nendstream"}));
    }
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

TEST_F(WindowProcessTest, CalendarAndRecorderKeepWhatTheyShowedWithTheProgram) {
    for (const auto& [module, name] :
         {std::pair{kAppCalendarModule, "calendar"}, std::pair{kAppRecorderModule, "recorder"}}) {
        SCOPED_TRACE(module);
        kept().clear();
        ASSERT_NE(WindowModules::shared().open(module, name), nullptr);
        const xcb_window_t window = shown(module);
        ASSERT_NE(window, 0u);
        screen_.close(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return processOf(module) == 0; }, 30000));
        ASSERT_EQ(kept().size(), 1u);
        EXPECT_FALSE(kept().begin()->second.empty());
    }
}

}  // namespace
}  // namespace quorvant::app
