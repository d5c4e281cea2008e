// The heavier windows give back what they held once closed, offscreen: the scanner's window goes
// with its model and SANE, and its module is unloaded until the next open, which loads it again
// with what the person chose. The PDF editor's and the annotation editor's modules go the same
// way, each opened, used and closed twice in one process.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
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
#include "app/design/Controls.hpp"
#include "app/scanner/ScannerModel.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"

using namespace quorvant;
using namespace quorvant::app;

namespace {

// SANE keeps the list of its configuration folders in a block it never frees, reachable only while
// the library is mapped: kept mapped here, the leak checker doesn't count it lost when the module
// that brought SANE is unloaded.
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

TEST(WindowReleaseTest, TheClosedScannerGoesWithItsModule) {
    quorvant::testing::ensureApp();
    // SANE with no backend: nothing to find, nothing slow.
    std::ofstream(saneFolder() / "dll.conf") << "";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", saneFolder().string());
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::string file = "libquorvant-" + std::string(kAppScannerModule) + ".so";
    WindowModules& modules = WindowModules::shared();
    modules.setHost({});
    ASSERT_FALSE(mapped(file));

    // Twice: the module loads again after it was unloaded, and goes again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        EXPECT_TRUE(isTopLevel(window));

        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppScannerModule); }));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppScannerModule, "scanner"), nullptr);
        EXPECT_FALSE(mapped(file));
    }
    // Past the scanner's check for an empty list and its next look: nothing of the module was
    // left to run then.
    QTest::qWait(ScannerModel::kNoScannerCheckMs + 1000);
    EXPECT_FALSE(mapped(file));
}

// The picker of the window whose selection is `id` now.
design::Picker* pickerShowing(QWidget* window, const QString& id) {
    for (auto* child : window->findChildren<QAbstractButton*>()) {
        auto* picker = dynamic_cast<design::Picker*>(child);
        if (picker && picker->selection() == id) return picker;
    }
    return nullptr;
}

TEST(WindowReleaseTest, TheScannerKeepsItsChoicesAcrossAnUnload) {
    quorvant::testing::ensureApp();
    std::ofstream(saneFolder() / "dll.conf") << "test\n";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", saneFolder().string());
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    WindowModules& modules = WindowModules::shared();
    modules.setHost({});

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppScannerModule); }, 20000));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppScannerModule); }, 20000));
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
// notice panel, or the file manager's answer, would outlive its module.
quorvant_window_host_t hostWithNotices() {
    quorvant_window_host_t host{};
    host.toast = [](void*, const char* message) { notices().emplace_back(message ? message : ""); };
    host.reveal = [](void*, const char* path) { revealed().emplace_back(path ? path : ""); };
    return host;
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

// A picture of `window` as it shows now, among the build's screenshots.
void saveScreen(QWidget* window, const char* name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    window->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/") + QString::fromUtf8(name));
}

QAbstractButton* buttonNamed(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

QLineEdit* fieldWithPlaceholder(QWidget* window, const QString& placeholder) {
    for (auto* field : window->findChildren<QLineEdit*>())
        if (field->placeholderText() == placeholder) return field;
    return nullptr;
}

TEST(WindowReleaseTest, TheClosedPdfEditorGoesWithItsModule) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::filesystem::path pdf = home.path() / "menu.pdf";
    writeTextPdf(pdf);
    ASSERT_TRUE(output("qpdf --check '" + pdf.string() + "' >/dev/null"));
    const std::string file = "libquorvant-" + std::string(kAppPdfeditModule) + ".so";
    WindowModules& modules = WindowModules::shared();
    modules.setHost(hostWithNotices());
    notices().clear();
    ASSERT_FALSE(mapped(file));

    // Twice: loaded again after it was unloaded, the editor reads, draws and finds as before.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf.string())}), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), "menu.pdf[*]");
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
        whenDialog([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_TRUE(files);
            files->selectFile(QString::fromStdString(copy.string()));
            static_cast<QDialog*>(files)->accept();
        });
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
        if (round == 1) saveScreen(window, "pdfedit-loaded-again.png");

        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppPdfeditModule); }, 20000));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppPdfeditModule, "editor"), nullptr);
        EXPECT_FALSE(mapped(file));
        // Kept for the life of the process on purpose: GObject types of poppler's GLib face.
        EXPECT_TRUE(mapped("libpoppler-glib"));
    }
    EXPECT_EQ(notices(), (std::vector<std::string>{"Saved copy-0.pdf", "Saved copy-1.pdf"}));
}

TEST(WindowReleaseTest, APdfEditorDialogHoldsItsModule) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::filesystem::path pdf = home.path() / "one.pdf";
    writeTextPdf(pdf);
    const std::string file = "libquorvant-" + std::string(kAppPdfeditModule) + ".so";
    WindowModules& modules = WindowModules::shared();
    modules.setHost(hostWithNotices());

    std::set<QWidget*> before = visibleWindows();
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(pdf.string())}), nullptr);
    QPointer<QWidget> window = newWindow(before);
    ASSERT_TRUE(window);
    // Closed, and at once the open dialog: the release that follows the close runs inside the
    // dialog's event loop, under the module's own call.
    window->close();
    bool heldDuringDialog = false;
    whenDialog(
        [&](QWidget* dialog) {
            heldDuringDialog = modules.loaded(kAppPdfeditModule) && mapped(file);
            dialog->close();
        },
        300);
    EXPECT_EQ(modules.open(kAppPdfeditModule, "editor"), nullptr);
    EXPECT_TRUE(heldDuringDialog);
    // Cancelled: nothing opened, and the module goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppPdfeditModule); }, 20000));
    EXPECT_FALSE(mapped(file));
    // A file that doesn't open says so through the program's notice, and leaves nothing behind.
    notices().clear();
    const std::filesystem::path broken = home.path() / "broken.pdf";
    std::ofstream(broken) << "%PDF-1.4 not really";
    EXPECT_EQ(modules.open(kAppPdfeditModule, "editor", {}, {Path(broken.string())}), nullptr);
    EXPECT_EQ(notices(), std::vector<std::string>{"Couldn\u2019t open broken.pdf"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppPdfeditModule); }, 20000));
    EXPECT_FALSE(mapped(file));
}

TEST(WindowReleaseTest, TheClosedAnnotationEditorGoesWithItsModule) {
    quorvant::testing::ensureApp();
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    // A JPEG: read through the image layer (libvips), not Qt's PNG reader.
    const std::filesystem::path picture = home.path() / "photo.jpg";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "JPG"));
    const std::string file = "libquorvant-" + std::string(kAppAnnotateModule) + ".so";
    WindowModules& modules = WindowModules::shared();
    modules.setHost(hostWithNotices());
    notices().clear();
    ASSERT_FALSE(mapped(file));

    // Twice: libvips, which stays, works again for the module loaded again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppAnnotateModule, "editor", {}, {Path(picture.string())}),
                  nullptr);
        EXPECT_TRUE(mapped(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return newWindow(before) != nullptr; }, 20000));
        QPointer<QWidget> window = newWindow(before);
        EXPECT_EQ(window->windowTitle(), "photo.jpg");
        if (round == 1) saveScreen(window, "annotate-loaded-again.png");

        // Saved as a JPEG through libvips, by the save dialog.
        const std::filesystem::path saved =
            home.path() / ("edited-" + std::to_string(round) + ".jpg");
        whenDialog([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_TRUE(files);
            files->selectFile(QString::fromStdString(saved.string()));
            static_cast<QDialog*>(files)->accept();
        });
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(saved); }, 20000));
        EXPECT_EQ(output("vipsheader -f width '" + saved.string() + "'"), "64\n");
        EXPECT_EQ(output("vipsheader -f height '" + saved.string() + "'"), "48\n");

        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppAnnotateModule); }, 20000));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppAnnotateModule, "editor"), nullptr);
        EXPECT_FALSE(mapped(file));
        // The library's warnings still reach the program's quiet handlers.
        glibWarning();
    }
    EXPECT_TRUE(notices().empty()) << notices().front();

    // A picture that can't be read: the program's notice, and the module goes again.
    const std::filesystem::path broken = home.path() / "broken.jpg";
    std::ofstream(broken) << "not a picture";
    modules.open(kAppAnnotateModule, "editor", {}, {Path(broken.string())});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppAnnotateModule); }, 20000));
    EXPECT_EQ(notices(), std::vector<std::string>{"Couldn\u2019t open broken.jpg"});
    EXPECT_FALSE(mapped(file));
}

}  // namespace
