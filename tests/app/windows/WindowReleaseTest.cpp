// The heavier windows loaded in this process from their real modules, offscreen, as a window
// process loads its one: each window, closed, is freed with its model, and its module says so
// (window_released) only once nothing it started is at work, after which the next open makes it
// afresh with what the window kept: the scanner with SANE and what the person chose, the PDF
// editor and the annotation editor each opened, used and closed twice, the calendar with its month,
// the recorder with the FFmpeg and pocketsphinx modules it loads.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Controls.hpp"
#include "app/scanner/ScannerModel.hpp"
#include "app/shelf/InkWidgets.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"

using namespace quorvant;
using namespace quorvant::app;

namespace {

// SANE keeps the list of its configuration folders in a block it never frees, reachable only while
// the library is mapped: kept mapped here, the leak checker doesn't count it lost when the library
// goes at exit.
[[maybe_unused]] const void* const pinnedSane = ::dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
// SANE unloads its backends when it exits; kept mapped, the leak checker can name the test
// backend in a leak report, so its known leak is matched by the suppressions.
[[maybe_unused]] const void* const pinnedTestBackend =
    ::dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);

// SANE keeps the configuration folder it read first for the life of the process, so every test
// shares one and writes its own backend list into it.
const std::filesystem::path& saneFolder() {
    static const quorvant::testing::ScratchDir folder;
    return folder.path();
}

// The file a window module is loaded from.
std::string moduleFile(const char* module) {
    return "libquorvant-" + std::string(module) + ".so";
}

// How many times a module said a window of it was freed since the last look.
int& releases() {
    static int count = 0;
    return count;
}

// Whether a module says, within `ms`, that a window of it was freed; what it said is taken.
bool released(int ms = 20000) {
    const bool said = QTest::qWaitFor([] { return releases() > 0; }, ms);
    releases() = 0;
    return said;
}

// The window modules with `host` lent, counting what they say they freed; nothing counted yet.
WindowModules& modulesWithHost(const quorvant_window_host_t& host = {}) {
    WindowModules& modules = WindowModules::shared();
    modules.setHost(host);
    modules.onReleased = [] { ++releases(); };
    releases() = 0;
    return modules;
}

// Whether a file whose name contains `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

std::set<QWidget*> visibleWindows() {
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.insert(w);
    return out;
}

// The top-level window that showed since `before`.
QWidget* newWindow(const std::set<QWidget*>& before) {
    for (QWidget* w : visibleWindows())
        if (!before.count(w)) return w;
    return nullptr;
}

bool isTopLevel(QWidget* widget) {
    return QApplication::topLevelWidgets().contains(widget);
}

TEST(WindowReleaseTest, TheClosedScannerIsFreedAndOpensAgain) {
    quorvant::testing::ensureApp();
    // SANE with no backend: nothing to find, nothing slow.
    std::ofstream(saneFolder() / "dll.conf") << "";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", saneFolder().string());
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::string file = moduleFile(kAppScannerModule);
    WindowModules& modules = modulesWithHost();

    // Twice: the window is made afresh after it was freed, and freed again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        EXPECT_TRUE(isTopLevel(window));

        window->close();
        EXPECT_TRUE(released());
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppScannerModule, "scanner"), nullptr);
        EXPECT_TRUE(modules.loaded(kAppScannerModule));
    }
    // Past the scanner's check for an empty list and its next look: nothing of the freed window
    // was left to run then.
    QTest::qWait(ScannerModel::kNoScannerCheckMs + 1000);
    EXPECT_EQ(releases(), 0);
    EXPECT_EQ(modules.find(kAppScannerModule, "scanner"), nullptr);
}

// The picker of the window whose selection is `id` now.
design::Picker* pickerShowing(QWidget* window, const QString& id) {
    for (auto* child : window->findChildren<QAbstractButton*>()) {
        auto* picker = dynamic_cast<design::Picker*>(child);
        if (picker && picker->selection() == id) return picker;
    }
    return nullptr;
}

TEST(WindowReleaseTest, TheScannerKeepsItsChoicesForItsNextWindow) {
    quorvant::testing::ensureApp();
    std::ofstream(saneFolder() / "dll.conf") << "test\n";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", saneFolder().string());
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    WindowModules& modules = modulesWithHost();

    std::set<QWidget*> before = visibleWindows();
    ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
    QPointer<QWidget> window = newWindow(before);
    ASSERT_TRUE(window);
    // Found: the first test scanner is selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickerShowing(window, "test:0"); }, 20000));
    // Chosen as the person would, on the window's pickers; none of these is a default.
    pickerShowing(window, "test:0")->setSelection("test:1");
    for (const auto& [from, to] : {std::pair{"flatbed", "feeder"}, std::pair{"300", "150"},
                                   std::pair{"color", "gray"}, std::pair{"pdf", "png"}}) {
        ASSERT_TRUE(pickerShowing(window, from)) << from;
        pickerShowing(window, from)->setSelection(to);
    }

    window->close();
    ASSERT_TRUE(released());
    ASSERT_TRUE(window.isNull());

    before = visibleWindows();
    ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
    window = newWindow(before);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickerShowing(window, "test:1"); }, 20000));
    for (const char* id : {"feeder", "150", "gray", "png"})
        EXPECT_TRUE(pickerShowing(window, id)) << id;
    EXPECT_FALSE(pickerShowing(window, "test:0"));

    window->close();
    EXPECT_TRUE(released());
}

// The program's notices the windows showed, in order.
std::vector<std::string>& notices() {
    static std::vector<std::string> said;
    return said;
}

// The files the windows asked the program to show in the file manager.
std::vector<std::string>& revealed() {
    static std::vector<std::string> shown;
    return shown;
}

// A host that lends the program's notice and file manager, as the program does: a window's own
// notice panel, or the file manager's answer, would outlive its window process.
quorvant_window_host_t hostWithNotices() {
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) { notices().emplace_back(message ? message : ""); };
    host.reveal = [](void*, const char* path) { revealed().emplace_back(path ? path : ""); };
    return host;
}

// The window modules, with a host that lends the program's notices; none said yet.
WindowModules& modulesWithNotices() {
    WindowModules& modules = modulesWithHost(hostWithNotices());
    notices().clear();
    return modules;
}

// Runs `act` on the next modal dialog from inside the event loop it runs, once it has shown and
// `afterMs` have passed.
void whenDialog(std::function<void(QWidget*)> act, int afterMs = 0) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto shownAt = std::make_shared<qint64>(-1);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, act, shownAt, clock, afterMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (*shownAt < 0) *shownAt = clock->elapsed();
        if (clock->elapsed() - *shownAt < afterMs) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Answers the next save dialog with `file`. The dialog leaves its name field as it is while the
// field has the focus, which it takes once the dialog is active, and may put its proposed name
// back as it reads its folder: the file is chosen, the field without the focus, until the choice
// has held for a few looks.
void saveAsInTheDialog(const std::filesystem::path& file) {
    whenDialog([file](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_TRUE(files);
        const QStringList wanted{QString::fromStdString(file.string())};
        for (int held = 0, tries = 0; held < 3 && tries < 200; ++tries) {
            if (files->selectedFiles() != wanted) {
                if (QWidget* focused = files->focusWidget()) focused->clearFocus();
                files->selectFile(wanted.front());
                held = 0;
            } else {
                ++held;
            }
            QTest::qWait(50);
        }
        EXPECT_EQ(files->selectedFiles(), wanted);
        static_cast<QDialog*>(files)->accept();
    });
}

// What a program prints for `command`, or nothing when it fails.
std::optional<std::string> output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return text;
}

// A GLib warning in the image library's domain, as one of its threads would log it: the handler
// it reaches must still be there.
void glibWarning() {
    using Log = void (*)(const char*, int, const char*, ...);
    auto log = reinterpret_cast<Log>(::dlsym(RTLD_DEFAULT, "g_log"));
    ASSERT_NE(log, nullptr);
    log("VIPS", 1 << 4 /* G_LOG_LEVEL_WARNING */, "%s", "a warning after the module went");
}

// One page with a line of text in a standard font.
void writeTextPdf(const std::filesystem::path& file) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Caf\351 menu) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    std::string pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 6\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); ++i) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "%010zu 00000 n \n", pdf.size());
        xref += offset;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t at = pdf.size();
    pdf +=
        xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    std::ofstream(file, std::ios::binary) << pdf;
}

// A picture of `window` as it shows now, among the build's screenshots; rows made since the last
// change are laid out first.
void saveScreen(QWidget* window, const char* name) {
    QTest::qWait(200);
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    EXPECT_TRUE(
        window->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/") + QString::fromUtf8(name)));
}

// The button of `window` a person knows by `name`.
QAbstractButton* buttonNamed(QWidget* window, const QString& name) {
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->accessibleName() == name || button->text() == name) return button;
    return nullptr;
}

QLineEdit* fieldWithPlaceholder(QWidget* window, const QString& placeholder) {
    for (auto* field : window->findChildren<QLineEdit*>())
        if (field->placeholderText() == placeholder) return field;
    return nullptr;
}

TEST(WindowReleaseTest, TheClosedPdfEditorIsFreedAndOpensAgain) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::filesystem::path pdf = home.path() / "menu.pdf";
    writeTextPdf(pdf);
    ASSERT_TRUE(output("qpdf --check '" + pdf.string() + "' >/dev/null"));
    const std::string file = moduleFile(kAppPdfeditModule);
    WindowModules& modules = modulesWithNotices();

    // Twice: made afresh after it was freed, the editor reads, draws and finds as before.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf.string())}), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), "menu.pdf[*] \u2014 PDF editor");
        // A find with an accent starts the text readers; the window is closed while they may
        // still be at work.
        QLineEdit* find = fieldWithPlaceholder(window, "Find in document");
        ASSERT_TRUE(find);
        QTest::keyClicks(find, "caf");
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                           QString::fromUtf8("\u00e9"));
        QApplication::sendEvent(find, &accented);
        EXPECT_EQ(find->text(), QString::fromUtf8("caf\u00e9"));
        QTest::qWait(50);
        // A copy saved through the save dialog; the program shows it in the file manager.
        const std::filesystem::path copy = home.path() / ("copy-" + std::to_string(round) + ".pdf");
        saveAsInTheDialog(copy);
        QAbstractButton* save = buttonNamed(window, QString::fromUtf8("Save as\u2026"));
        ASSERT_TRUE(save);
        save->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(copy); }, 20000));
        EXPECT_TRUE(output("qpdf --check '" + copy.string() + "' >/dev/null"));
        const auto text = output("pdftotext '" + copy.string() + "' -");
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("Caf\u00e9 menu"), std::string::npos) << *text;
        EXPECT_EQ(revealed(), std::vector<std::string>{copy.string()});
        revealed().clear();
        if (round == 1) saveScreen(window, "pdfedit-opened-again.png");

        window->close();
        EXPECT_TRUE(released());
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppPdfeditModule, "editor"), nullptr);
    }
    EXPECT_EQ(notices(), (std::vector<std::string>{"Saved copy-0.pdf", "Saved copy-1.pdf"}));
}

TEST(WindowReleaseTest, APdfEditorDialogHoldsItsEditors) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::filesystem::path pdf = home.path() / "one.pdf";
    writeTextPdf(pdf);
    WindowModules& modules = modulesWithNotices();

    std::set<QWidget*> before = visibleWindows();
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf.string())}), nullptr);
    QPointer<QWidget> window = newWindow(before);
    ASSERT_TRUE(window);
    // Closed, and at once the open dialog: the release that follows the close runs inside the
    // dialog's event loop, under the module's own call, and leaves the editors to it.
    window->close();
    bool heldDuringDialog = false;
    whenDialog(
        [&](QWidget* dialog) {
            heldDuringDialog = releases() == 0 && modules.find(kAppPdfeditModule, "editor");
            dialog->close();
        },
        300);
    EXPECT_EQ(modules.open(kAppPdfeditModule, "editor"), nullptr);
    EXPECT_TRUE(heldDuringDialog);
    // Cancelled: nothing opened, and the editors go.
    EXPECT_TRUE(released());
    EXPECT_EQ(modules.find(kAppPdfeditModule, "editor"), nullptr);
    // A file that doesn't open says so through the program's notice, and leaves nothing behind.
    notices().clear();
    const std::filesystem::path broken = home.path() / "broken.pdf";
    std::ofstream(broken) << "%PDF-1.4 not really";
    EXPECT_EQ(modules.open(kAppPdfeditModule, "editor", {}, {Path(broken.string())}), nullptr);
    EXPECT_EQ(notices(), std::vector<std::string>{"Couldn\u2019t open broken.pdf"});
    EXPECT_TRUE(released());
    EXPECT_EQ(modules.find(kAppPdfeditModule, "editor"), nullptr);
}

TEST(WindowReleaseTest, TheClosedAnnotationEditorIsFreedAndOpensAgain) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    // A JPEG: read through the image layer (libvips), not Qt's PNG reader.
    const std::filesystem::path picture = home.path() / "photo.jpg";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "JPG"));
    const std::string file = moduleFile(kAppAnnotateModule);
    WindowModules& modules = modulesWithNotices();

    // Twice: libvips, started once for the process, works again for the editor made afresh.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppAnnotateModule, "editor", {}, {Path(picture.string())}),
                  nullptr);
        EXPECT_TRUE(mapped(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return newWindow(before) != nullptr; }, 20000));
        QPointer<QWidget> window = newWindow(before);
        EXPECT_EQ(window->windowTitle(), "photo.jpg[*] \u2014 annotation editor");
        if (round == 1) saveScreen(window, "annotate-opened-again.png");

        // Saved as a JPEG through libvips, by the save dialog.
        const std::filesystem::path saved =
            home.path() / ("edited-" + std::to_string(round) + ".jpg");
        saveAsInTheDialog(saved);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(saved); }, 20000));
        EXPECT_EQ(output("vipsheader -f width '" + saved.string() + "'"), "64\n");
        EXPECT_EQ(output("vipsheader -f height '" + saved.string() + "'"), "48\n");

        window->close();
        EXPECT_TRUE(released());
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppAnnotateModule, "editor"), nullptr);
        // The library's warnings reach the program's quiet handlers.
        glibWarning();
    }
    EXPECT_TRUE(notices().empty()) << notices().front();

    // A picture that can't be read: the program's notice, and the editors go again.
    const std::filesystem::path broken = home.path() / "broken.jpg";
    std::ofstream(broken) << "not a picture";
    modules.open(kAppAnnotateModule, "editor", {}, {Path(broken.string())});
    EXPECT_TRUE(released());
    EXPECT_EQ(notices(), std::vector<std::string>{"Couldn\u2019t open broken.jpg"});
    EXPECT_EQ(modules.find(kAppAnnotateModule, "editor"), nullptr);
}

// The scratch home and private session bus a window of the user's services runs with: nothing
// of the person's own calendars or settings is read or written.
struct PrivateSession {
    // GLib's shared connection to the session bus, opened by Evolution Data Server's libraries,
    // ends the process when its bus goes away; this bus goes first, so the connection is told not
    // to.
    ~PrivateSession() {
        void* gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* gobject = ::dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gio || !gobject) return;
        using BusGet = void* (*)(int type, void* cancellable, void** error);
        using ExitOnClose = void (*)(void* connection, int exit);
        using Unref = void (*)(void* object);
        const auto get = reinterpret_cast<BusGet>(::dlsym(gio, "g_bus_get_sync"));
        const auto exitOnClose =
            reinterpret_cast<ExitOnClose>(::dlsym(gio, "g_dbus_connection_set_exit_on_close"));
        const auto unref = reinterpret_cast<Unref>(::dlsym(gobject, "g_object_unref"));
        constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
        if (void* connection =
                get && exitOnClose && unref ? get(kSessionBus, nullptr, nullptr) : nullptr) {
            exitOnClose(connection, 0);
            unref(connection);
        }
        ::dlclose(gobject);
        ::dlclose(gio);
    }
    quorvant::testing::ScratchDir home;
    quorvant::testing::ScopedEnv user{"HOME", home.path().string()};
    quorvant::testing::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / ".config").string()};
    quorvant::testing::ScopedEnv data{"XDG_DATA_HOME", (home.path() / ".local/share").string()};
    quorvant::testing::ScopedEnv cache{"XDG_CACHE_HOME", (home.path() / ".cache").string()};
    quorvant::testing::SessionBus bus{home.path()};
    quorvant::testing::ScopedEnv address{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
};

// The texts `window` shows in its own text widgets, for finding the month's title.
QStringList inkTexts(QWidget* window) {
    QStringList texts;
    for (auto* child : window->findChildren<QWidget*>()) {
        if (auto* ink = dynamic_cast<InkText*>(child)) texts << ink->text();
    }
    return texts;
}

// The window goes with its model once the reads it started came back; the month shown comes back
// with the next window.
TEST(WindowReleaseTest, TheClosedCalendarIsFreedAndKeepsItsMonth) {
    quorvant::testing::ensureApp();
    const PrivateSession session;
    const std::string file = moduleFile(kAppCalendarModule);
    WindowModules& modules = modulesWithHost();

    QString shownTitle;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppCalendarModule, "calendar"), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        QAbstractButton* next = buttonNamed(window, QStringLiteral("Next month"));
        ASSERT_TRUE(next);
        const QStringList texts = inkTexts(window);
        if (round == 0) {
            // Three months on, a title no other text of the window shows.
            for (int i = 0; i < 3; ++i) next->click();
            const QStringList later = inkTexts(window);
            for (const QString& text : later)
                if (!texts.contains(text)) shownTitle = text;
            ASSERT_FALSE(shownTitle.isEmpty());
            saveScreen(window, "calendar-before-close.png");
        } else {
            EXPECT_TRUE(texts.contains(shownTitle)) << texts.join(u'|').toStdString();
            if (round == 1) saveScreen(window, "calendar-opened-again.png");
        }
        // The access check and the day's read run while the window shows; the last round
        // closes at once, with them under way.
        if (round < 2) QTest::qWait(300);

        window->close();
        EXPECT_TRUE(released(30000));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppCalendarModule, "calendar"), nullptr);
    }
}

// The placeholders of the text areas `window` shows: the mode's own words.
QStringList shownPlaceholders(QWidget* window) {
    QStringList texts;
    for (auto* editor : window->findChildren<QPlainTextEdit*>())
        if (editor->isVisible()) texts << editor->placeholderText();
    return texts;
}

// Records in `mode` for a moment through the window's own Record button, and closes the window
// while it records.
void recordThenClose(QWidget* window, const std::string& loadedLibrary) {
    QAbstractButton* record = buttonNamed(window, QStringLiteral("Record"));
    ASSERT_TRUE(record);
    record->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->text() == QStringLiteral("Stop"); }, 20000));
    EXPECT_TRUE(mapped(loadedLibrary));
    QTest::qWait(1200);
    window->close();
}

// A recording under way when the window closes ends, complete, before the window is freed; the
// next window opens in the last mode.
TEST(WindowReleaseTest, TheClosedRecorderEndsItsRecordingFirst) {
    quorvant::testing::ensureApp();
    const PrivateSession session;
    const quorvant::testing::PrivatePulse pulse(session.home.path());
    ASSERT_TRUE(pulse.ready()) << "the sound server didn't start";
    WindowModules& modules = modulesWithHost();
    const auto reopen = [&](const QString& mode) -> QPointer<QWidget> {
        const std::set<QWidget*> before = visibleWindows();
        if (!modules.open(kAppRecorderModule, "recorder", mode)) return nullptr;
        return newWindow(before);
    };
    const auto gone = [&](QPointer<QWidget>& window) {
        EXPECT_TRUE(released(30000));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(modules.find(kAppRecorderModule, "recorder"), nullptr);
    };

    // A voice memo: FFmpeg writes it through the recording module.
    QPointer<QWidget> window = reopen(QStringLiteral("voice"));
    ASSERT_TRUE(window);
    recordThenClose(window, "libquorvant-recording");
    gone(window);
    const std::filesystem::path downloads = session.home.path() / "Downloads";
    std::vector<std::filesystem::path> memos;
    for (const auto& entry : std::filesystem::directory_iterator(downloads))
        if (entry.path().extension() == ".m4a") memos.push_back(entry.path());
    ASSERT_EQ(memos.size(), 1u);
    // Complete: its container read by FFmpeg's own prober, with a second of sound in it.
    const std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                              memos.front().string() + "' > '" +
                              (session.home.path() / "probe.txt").string() + "'";
    ASSERT_EQ(std::system(probe.c_str()), 0);
    double seconds = 0;
    std::ifstream(session.home.path() / "probe.txt") >> seconds;
    EXPECT_GT(seconds, 0.8);

    // Opened again with no mode: the voice memo's mode, and its file to show.
    window = reopen(QString());
    ASSERT_TRUE(window);
    QAbstractButton* show = buttonNamed(window, QStringLiteral("Show file"));
    ASSERT_TRUE(show);
    EXPECT_TRUE(show->isVisible());
    EXPECT_TRUE(shownPlaceholders(window).isEmpty());
    saveScreen(window, "recorder-voice-opened-again.png");
    window->close();
    gone(window);

    // Dictation: pocketsphinx through the speech module.
    window = reopen(QStringLiteral("dictation"));
    ASSERT_TRUE(window);
    recordThenClose(window, "libpocketsphinx");
    gone(window);

    // Opened with no mode: the last one, which shows its transcript's area.
    window = reopen(QString());
    ASSERT_TRUE(window);
    EXPECT_TRUE(shownPlaceholders(window).contains(QStringLiteral("Start talking\u2026")));
    saveScreen(window, "recorder-opened-again.png");
    window->close();
    gone(window);

    // The camera's mode: Qt Multimedia set up, freed and set up again. Its preview is painted
    // by the processor: no OpenGL driver, which could never be unloaded, comes with it.
    const char* const drivers[] = {"libGLX_", "libEGL_", "libgallium",
                                   "swrast",  "libLLVM", "_dri.so"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window = reopen(round == 0 ? QStringLiteral("webcam") : QString());
        ASSERT_TRUE(window);
        QTest::qWait(500);
        if (round == 1) saveScreen(window, "recorder-webcam-opened-again.png");
        window->close();
        gone(window);
        for (const char* driver : drivers) EXPECT_FALSE(mapped(driver)) << driver;
    }
}

// The changes a person makes in a window, through its widgets: an arrow dragged across the
// annotation editor's picture, a box drawn on the PDF editor's page.
void changeAnnotation(QWidget* window) {
    QWidget* canvas = window->childAt(window->rect().center());
    ASSERT_TRUE(canvas);
    const QPoint from = canvas->rect().center() - QPoint(60, 30);
    const QPoint to = canvas->rect().center() + QPoint(60, 30);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
}

void changePdf(QWidget* window) {
    QWidget* page = window->childAt(window->rect().center());
    ASSERT_TRUE(page);
    QTest::keyClick(page, Qt::Key_R);
    const QPoint from = page->rect().center() - QPoint(80, 40);
    const QPoint to = page->rect().center() + QPoint(80, 40);
    QTest::mousePress(page, Qt::LeftButton, {}, from);
    QTest::mouseMove(page, (from + to) / 2);
    QTest::mouseMove(page, to);
    QTest::mouseRelease(page, Qt::LeftButton, {}, to);
}

// Answers the next question with its button `answer`, choosing `copy` in the save dialog after
// "Save as…"; what it asked goes to `asked`, and its picture to `screenshot` when one is named.
void answerQuestion(std::vector<QString>& asked, const QString& answer,
                    const std::filesystem::path& copy, const char* screenshot = nullptr) {
    whenDialog([&asked, answer, copy, screenshot](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        ASSERT_TRUE(box);
        asked.push_back(box->text());
        if (screenshot) saveScreen(box, screenshot);
        if (answer == QString::fromUtf8("Save as\u2026")) saveAsInTheDialog(copy);
        QAbstractButton* button = buttonNamed(box, answer);
        ASSERT_TRUE(button) << answer.toStdString();
        button->click();
    });
}

// A window with unsaved work asks "Save changes to a copy?" whether its own close button closes it
// or a quit does, its title marked unsaved until then: "Save as…" writes a copy another program
// reads and lets the window go, "Discard" lets it go with nothing written, "Cancel" keeps it (and
// a quit with it). The annotation editor and the PDF editor alike; with both changed, a quit asks
// about each in turn.
TEST(WindowReleaseTest, UnsavedWorkAsksBeforeItsWindowGoes) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::filesystem::path picture = home.path() / "shot.png";
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    const std::filesystem::path pdf = home.path() / "menu.pdf";
    writeTextPdf(pdf);
    WindowModules& modules = modulesWithNotices();

    struct Kind {
        const char* module;
        std::filesystem::path file;
        void (*change)(QWidget*);
        // How another program checks a copy: its command with the file's name appended.
        const char* check;
        const char* suffix;
    };
    const Kind kinds[] = {
        {kAppAnnotateModule, picture, changeAnnotation, "vipsheader -f width ", ".png"},
        {kAppPdfeditModule, pdf, changePdf, "qpdf --check ", ".pdf"},
    };
    const QString saveAs = QString::fromUtf8("Save as\u2026");
    const QString discard = QStringLiteral("Discard"), cancel = QStringLiteral("Cancel");
    // Opens a window of `kind` and changes what it shows.
    const auto changedWindow = [&](const Kind& kind) -> QPointer<QWidget> {
        const std::set<QWidget*> before = visibleWindows();
        if (!modules.open(kind.module, "editor", {}, {Path(kind.file.string())})) return nullptr;
        QTest::qWaitFor([&] { return newWindow(before) != nullptr; }, 20000);
        QPointer<QWidget> window = newWindow(before);
        if (!window) return nullptr;
        QTest::qWait(200);
        EXPECT_FALSE(window->isWindowModified());
        kind.change(window);
        EXPECT_TRUE(window->isWindowModified());
        return window;
    };
    int round = 0;
    for (const Kind& kind : kinds) {
        for (const bool quit : {false, true}) {
            for (const QString& answer : {saveAs, discard, cancel}) {
                SCOPED_TRACE(std::string(kind.module) + (quit ? " quit " : " close ") +
                             answer.toStdString());
                const std::filesystem::path copy =
                    home.path() / ("copy-" + std::to_string(++round) + kind.suffix);
                QPointer<QWidget> window = changedWindow(kind);
                ASSERT_TRUE(window);
                // The annotation editor's question, light and dark, as the person sees it.
                const bool dark = kind.module == kAppAnnotateModule && quit && answer == cancel;
                const char* screenshot = kind.module != kAppAnnotateModule || answer != cancel
                                             ? nullptr
                                         : dark ? "annotate-asks-dark.png"
                                                : "annotate-asks-light.png";
                if (dark) design::ColorScheme::apply(design::Appearance::dark);
                std::vector<QString> asked;
                answerQuestion(asked, answer, copy, screenshot);
                std::optional<bool> allClosed;
                if (quit) {
                    modules.closeAsking([&](bool all) { allClosed = all; });
                } else {
                    window->close();
                }
                design::ColorScheme::apply(design::Appearance::light);
                EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Save changes to a copy?")});
                if (quit) EXPECT_EQ(allClosed, answer != cancel);
                if (answer == cancel) {
                    // Kept as it was, its work still unsaved; let go with nothing written.
                    ASSERT_TRUE(window);
                    EXPECT_TRUE(window->isVisible());
                    EXPECT_TRUE(window->isWindowModified());
                    answerQuestion(asked, discard, copy);
                    window->close();
                }
                EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
                EXPECT_EQ(std::filesystem::exists(copy), answer == saveAs);
                if (answer == saveAs)
                    EXPECT_TRUE(output(std::string(kind.check) + "'" + copy.string() + "'"));
                EXPECT_TRUE(released());
            }
        }
    }

    // Both changed: a quit asks about each, one after the other, and a discard of both ends it.
    QPointer<QWidget> annotation = changedWindow(kinds[0]);
    QPointer<QWidget> document = changedWindow(kinds[1]);
    ASSERT_TRUE(annotation && document);
    std::vector<QString> asked;
    whenDialog([&asked, discard](QWidget* question) {
        asked.push_back(static_cast<QMessageBox*>(question)->text());
        answerQuestion(asked, discard, {});
        buttonNamed(question, discard)->click();
    });
    std::optional<bool> allClosed;
    modules.closeAsking([&](bool all) { allClosed = all; });
    EXPECT_EQ(allClosed, true);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return annotation.isNull() && document.isNull(); }, 20000));
}

}  // namespace
