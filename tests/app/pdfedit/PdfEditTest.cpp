// The PDF editor with its real widgets, offscreen, on PDFs written by the test: three pages of
// text, one form field, the third page turned by 90 degrees, and a copy locked with qpdf.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/Toast.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/pdfedit/DocumentText.hpp"
#include "app/pdfedit/EditDocument.hpp"
#include "app/pdfedit/EditingPdfView.hpp"
#include "app/pdfedit/PdfBytes.hpp"
#include "app/pdfedit/PdfEditTool.hpp"
#include "app/pdfedit/PdfEditorModel.hpp"
#include "app/pdfedit/PdfEditorView.hpp"
#include "app/pdfedit/PdfEditorWindows.hpp"
#include "app/pdfedit/SignaturePad.hpp"
#include "app/windows/BuiltInWindows.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"
#include "core/bridge/AppBridge.hpp"
#include "platform/fonts/FontConfig.hpp"

using namespace quorvant;
using namespace quorvant::app;
using namespace quorvant::app::pdfedit;

namespace {

using quorvant::testing::pdfOf;

// A small PDF by hand: Helvetica text, a text field "name" on page 1, /Rotate 90 on page 3.
QByteArray reportPdf() {
    const auto lines = [](const char* page) {
        QByteArray s = "BT /F1 14 Tf 72 700 Td 20 TL ";
        for (const char* word : {"one", "two", "three", "four"})
            s += QByteArray("(Line ") + word + " of the " + page + " page) Tj T* ";
        return s + "ET";
    };
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 4 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
        ">> /Contents 8 0 R /Annots [7 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
        ">> /Contents 9 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Resources << /Font << "
        "/F1 4 0 R >> >> /Contents 10 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 500 300 524] /P 3 0 R "
        "/DA (/Helv 12 Tf 0 g) /F 4 /V () >>",
    };
    for (const char* page : {"first", "second", "third"}) {
        const QByteArray content = lines(page);
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    return pdfOf(objects);
}

// Twelve pages, each with a word and its number ("Alpha 1" …), "Café" on pages 3 and 9, page 4
// smaller than the rest; each page dictionary carries its number as /QPage, which qpdf shows.
QByteArray twelvePagePdf() {
    const std::vector<QByteArray> words = {"Alpha",   "Bravo",   "Caf\351", "Delta",
                                           "Echo",    "Foxtrot", "Golf",    "Hotel",
                                           "Caf\351", "Juliett", "Kilo",    "Lima"};
    const int n = static_cast<int>(words.size());
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                       "/Encoding /WinAnsiEncoding >>"};
    QByteArray kids;
    for (int i = 0; i < n; ++i) {
        const int pageObject = 4 + 2 * i;
        kids += QByteArray::number(pageObject) + " 0 R ";
        const QByteArray box = i == 3 ? "[0 0 500 700]" : "[0 0 612 792]";
        // Page 6 has a box of the file's own, without a name (/NM).
        const QByteArray annots =
            i == 5 ? " /Annots [" + QByteArray::number(4 + 2 * n) + " 0 R]" : QByteArray();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /QPage " +
                          QByteArray::number(i + 1) + annots +
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          QByteArray::number(pageObject + 1) + " 0 R >>");
        const QByteArray content = "BT /F1 24 Tf 72 600 Td (" + words[static_cast<std::size_t>(i)] +
                                   " " + QByteArray::number(i + 1) + ") Tj ET";
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>";
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] >>");
    return pdfOf(objects);
}

QString run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

void waitUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; !done() && waited < ms; waited += 10) QTest::qWait(10);
}

// The matches of `text`, waited for.
const std::vector<PdfEditorModel::Match>& searchFor(PdfEditorModel& model, const QString& text) {
    model.setSearchText(text);
    model.search();
    waitUntil([&] { return !model.searching(); });
    return model.matches();
}

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
          Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A press at `from`, moves in steps to `to`, a release there.
void drag(QWidget* w, QPointF from, QPointF to, int steps = 8) {
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        send(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton,
             Qt::NoButton);
    send(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void click(QWidget* w, QPointF at) {
    drag(w, at, at, 0);
}

void doubleClick(QWidget* w, QPointF at) {
    click(w, at);
    send(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void key(QWidget* w, int code, Qt::KeyboardModifiers mods = {}, const QString& text = {},
         quint32 nativeMods = 0) {
    QKeyEvent event(QEvent::KeyPress, code, mods, 0, 0, nativeMods, text);
    QApplication::sendEvent(w, &event);
}

void letter(QWidget* w, char c) {
    key(w, Qt::Key_A + (c - 'a'), {}, QString(QLatin1Char(c)));
}

// Answers the next modal alert: draws `strokes` on its signature pad (if any), then clicks the
// button with `label`.
void answerAlert(std::vector<std::vector<QPointF>> strokes, QString label) {
    QTimer::singleShot(0, [strokes = std::move(strokes), label] {
        QWidget* modal = nullptr;
        waitUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
        ASSERT_NE(modal, nullptr);
        if (auto* pad = modal->findChild<SignaturePad*>()) {
            for (const auto& stroke : strokes) {
                send(pad, QEvent::MouseButtonPress, stroke.front(), Qt::LeftButton);
                for (const QPointF& p : stroke)
                    send(pad, QEvent::MouseMove, p, Qt::LeftButton, Qt::NoButton);
                send(pad, QEvent::MouseButtonRelease, stroke.back(), Qt::NoButton);
            }
        }
        for (auto* button : modal->findChildren<QPushButton*>()) {
            if (button->text() == label) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
    });
}

// Writes `bytes` to `path`, over what was there; the path.
QString written(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    return path;
}

struct Files;
QString unwritableFolder(const Files& files);

// A temporary folder holding one PDF, `file`.
struct PdfInFolder {
    PdfInFolder(const char* name, const QByteArray& bytes) {
        quorvant::testing::ensureApp();
        file = written(dir.filePath(QString::fromUtf8(name)), bytes);
    }
    QTemporaryDir dir;
    QString file;
};

struct Files : PdfInFolder {
    Files() : PdfInFolder("report.pdf", reportPdf()) {}
    const QString& original = file;
};

// The folder's PDF locked with the password "secret" (owner "owner", AES-256) by qpdf, beside it;
// empty when qpdf failed.
QString lockedCopy(const Files& files) {
    const QString locked = files.dir.filePath(QStringLiteral("locked.pdf"));
    int code = -1;
    run(QStringLiteral("qpdf"),
        {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
         QStringLiteral("256"), QStringLiteral("--"), files.original, locked},
        &code);
    return code == 0 ? locked : QString();
}

// A folder no copy can be written into: read-only, or, for root (who writes anywhere), a path
// whose parent is a file.
QString unwritableFolder(const Files& files) {
    const QString folder = files.dir.filePath(QStringLiteral("ro"));
    if (::geteuid() == 0) {
        QFile f(folder);
        f.open(QIODevice::WriteOnly);
        return folder;
    }
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    return folder;
}

// A window on report.pdf with the save dialog answered by `saveTo` and the password asked for,
// if any, by `pw`.
struct Editor {
    explicit Editor(const QString& file, std::function<std::optional<QString>()> saveTo = {},
                    std::optional<QString> pw = {})
        : password(std::move(pw)) {
        PdfEditorWindows::Prompts prompts;
        prompts.editor.savePath = [this](QWidget*, const QString& suggested) {
            suggestions.push_back(suggested);
            return saveAnswer ? saveAnswer() : std::optional<QString>{};
        };
        prompts.editor.reveal = [this](const QString& f) { revealed.push_back(f); };
        prompts.closePrompt = [this](QWidget*) {
            ++closePrompts;
            return closeAnswer;
        };
        prompts.password = [this](QWidget*) { return password; };
        saveAnswer = std::move(saveTo);
        windows = std::make_unique<PdfEditorWindows>(prompts);
        window = windows->open(file);
        if (window) {
            model = &window->model();
            view = window->surface();
            window->resize(1100, 800);
            waitUntil([this] { return view->renderedAll(); });
        }
    }
    QWidget* surface() const { return view->viewport(); }
    QPointF at(int page, QPointF p) const { return view->fromPage(page, p); }
    int count(int page, const QString& type) const {
        int n = 0;
        for (const auto& m : view->document().marks(page)) n += m->type == type;
        return n;
    }
    std::shared_ptr<Mark> last(int page, const QString& type) const {
        std::shared_ptr<Mark> found;
        for (const auto& m : view->document().marks(page))
            if (m->type == type) found = m;
        return found;
    }

    std::unique_ptr<PdfEditorWindows> windows;
    PdfEditorWindow* window = nullptr;
    PdfEditorModel* model = nullptr;
    EditingPdfView* view = nullptr;
    std::vector<QString> suggestions, revealed;
    std::function<std::optional<QString>()> saveAnswer;
    PdfEditorWindows::CloseChoice closeAnswer = PdfEditorWindows::CloseChoice::cancel;
    int closePrompts = 0;
    std::optional<QString> password;
};

}  // namespace

TEST(PdfEditTools, TableOfTools) {
    EXPECT_EQ(tooltip(PDFEditTool::box), QStringLiteral("Draw box (R)"));
    EXPECT_EQ(tooltip(PDFEditTool::pen), QStringLiteral("Draw (P)"));
    EXPECT_EQ(tooltip(PDFEditTool::select), QStringLiteral("Select, move and fill forms (V)"));
    EXPECT_FALSE(toolFromRaw(QStringLiteral("Select")));
    EXPECT_FALSE(toolFromRaw(QString()));
    QString keys;
    for (PDFEditTool t : allTools) {
        EXPECT_EQ(toolFromRaw(rawValue(t)), t);
        keys += key(t);
    }
    EXPECT_EQ(keys, QStringLiteral("vhuktnrps"));
}

namespace {

// A red box on the first page, 50 × 40 pt at 100, 300, added as the box tool would.
std::shared_ptr<Mark> addRedBox(Editor& e) {
    auto box = std::make_shared<Mark>();
    box->type = QStringLiteral("Square");
    box->bounds = QRectF(100, 300, 50, 40);
    box->color = Qt::red;
    box->lineWidth = 2;
    e.view->added(0, box, QStringLiteral("Box"));
    return box;
}

}  // namespace

TEST(PdfEditSurface, HitMarginsAndTheHandleTarget) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    e.model->command(QStringLiteral("1"));
    const auto box = addRedBox(e);
    e.view->goToPage(0);
    struct Case {
        QPointF page;
        bool hits;
    };
    // 3 points outside still hits, 5 points outside does not: on every side.
    for (const Case& c : std::vector<Case>{{{97, 320}, true},
                                           {{95, 320}, false},
                                           {{153, 320}, true},
                                           {{155, 320}, false},
                                           {{125, 297}, true},
                                           {{125, 295}, false},
                                           {{125, 343}, true},
                                           {{125, 345}, false}}) {
        EXPECT_EQ(e.view->hit(e.at(0, c.page)).has_value(), c.hits)
            << c.page.x() << "," << c.page.y();
    }
    // The one added later wins where two overlap.
    auto over = std::make_shared<Mark>();
    over->type = QStringLiteral("Square");
    over->bounds = QRectF(120, 310, 50, 40);
    over->color = Qt::blue;
    e.view->added(0, over, QStringLiteral("Box"));
    EXPECT_EQ(e.view->hit(e.at(0, {130, 320}))->mark, over);

    // The handle: 18 by 18 around the outline's lower right corner, in view pixels.
    e.view->select(0, box);
    const QRectF outline = e.view->fromPage(0, box->bounds).adjusted(-3, -3, 3, 3);
    const QPointF corner(outline.right(), outline.bottom());
    for (const Case& c : std::vector<Case>{{{0, 0}, true},
                                           {{8.5, 8.5}, true},
                                           {{-8.5, -8.5}, true},
                                           {{10, 0}, false},
                                           {{0, -10}, false}}) {
        e.view->select(0, box);
        e.view->setTool(PDFEditTool::select);
        e.view->select(0, box);
        const QPointF start = corner + c.page;
        drag(e.surface(), start, start + QPointF(-300, -300));
        const QRectF b = box->bounds;
        if (c.hits) {
            // Dragged far up and left: the smallest box, its top left corner kept.
            EXPECT_EQ(b.size(), QSizeF(16, 12)) << c.page.x();
            EXPECT_DOUBLE_EQ(b.left(), 100);
            EXPECT_DOUBLE_EQ(b.bottom(), 340);
            e.model->undoStack()->undo();
            EXPECT_EQ(box->bounds, QRectF(100, 300, 50, 40));
        } else {
            EXPECT_EQ(b.size(), QSizeF(50, 40)) << c.page.x();
        }
        if (box->bounds != QRectF(100, 300, 50, 40)) {
            e.view->setBounds(box, QRectF(100, 300, 50, 40), box->bounds);
        }
    }
}

TEST(PdfEditSurface, KeysOfTheSurface) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    e.view->setFocus();
    for (PDFEditTool t : allTools) {
        if (t == PDFEditTool::sign) continue;  // asks for a signature first
        letter(e.view, key(t).toLatin1());
        EXPECT_EQ(e.model->tool(), t) << key(t).toLatin1();
    }
    struct Case {
        Qt::KeyboardModifiers mods;
        quint32 native;
        const char* why;
    };
    for (const Case& c : std::vector<Case>{{Qt::ShiftModifier, 0, "Shift"},
                                           {Qt::ControlModifier, 0, "Ctrl"},
                                           {Qt::AltModifier, 0, "Alt"},
                                           {Qt::NoModifier, 0x2, "Caps Lock"}}) {
        e.model->setTool(PDFEditTool::select);
        key(e.view, Qt::Key_R, c.mods, QStringLiteral("r"), c.native);
        EXPECT_EQ(e.model->tool(), PDFEditTool::select) << c.why;
    }
    // Escape twice with the box tool and a selection: deselect, then back to select.
    e.model->setTool(PDFEditTool::box);
    auto box = std::make_shared<Mark>();
    box->type = QStringLiteral("Square");
    box->bounds = QRectF(100, 300, 50, 40);
    e.view->added(0, box, QStringLiteral("Box"));
    e.view->select(0, box);
    key(e.view, Qt::Key_Escape);
    EXPECT_FALSE(e.view->selection());
    EXPECT_EQ(e.model->tool(), PDFEditTool::box);
    key(e.view, Qt::Key_Escape);
    EXPECT_EQ(e.model->tool(), PDFEditTool::select);
    // Shift+Right three times: three undo steps named "Move", 30 points.
    e.view->select(0, box);
    const int before = e.model->undoStack()->count();
    for (int i = 0; i < 3; ++i) key(e.view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(e.model->undoStack()->count(), before + 3);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Move"));
    EXPECT_DOUBLE_EQ(box->bounds.left(), 130);
    key(e.view, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(box->bounds.top(), 301);
    // Ctrl+Z undoes one step; Ctrl+Shift+Z redoes it; with nothing to undo it still marks.
    key(e.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(box->bounds.top(), 300);
    key(e.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(box->bounds.top(), 301);
    // Delete removes the selection; undo puts the same one back, redo takes it again.
    key(e.view, Qt::Key_Delete);
    EXPECT_EQ(e.count(0, QStringLiteral("Square")), 0);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Delete"));
    e.model->undoStack()->undo();
    EXPECT_EQ(e.last(0, QStringLiteral("Square")), box);
    EXPECT_EQ(e.model->undoStack()->redoText(), QStringLiteral("Delete"));
    e.model->undoStack()->redo();
    EXPECT_EQ(e.count(0, QStringLiteral("Square")), 0);
    // Delete without a selection deletes nothing.
    const int steps = e.model->undoStack()->count();
    key(e.view, Qt::Key_Delete);
    EXPECT_EQ(e.model->undoStack()->count(), steps);
    EXPECT_TRUE(e.model->dirty());
}

TEST(PdfEditModel, ZoomStepsAndGoToPage) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    EXPECT_EQ(e.model->pageCount(), 3);
    EXPECT_FALSE(e.model->canUndo());
    EXPECT_FALSE(e.model->dirty());
    struct Step {
        const char* key;
        int zoom;
        bool autoScales;
    };
    e.model->command(QStringLiteral("1"));
    for (const Step& s : std::vector<Step>{{"=", 125, false},
                                           {"-", 100, false},
                                           {"+", 125, false},
                                           {"1", 100, false},
                                           {"-", 80, false},
                                           {"-", 64, false}}) {
        EXPECT_TRUE(e.model->command(QString::fromLatin1(s.key)));
        EXPECT_EQ(e.model->zoom(), s.zoom) << s.key;
        EXPECT_EQ(e.view->autoScales(), s.autoScales) << s.key;
    }
    // At the maximum "=" keeps the scale and turns fitting off.
    e.model->command(QStringLiteral("0"));
    EXPECT_TRUE(e.view->autoScales());
    e.view->setScaleFactor(EditingPdfView::maxScaleFactor);
    e.view->setAutoScales(true);
    e.view->setAutoScales(false);
    e.view->setScaleFactor(EditingPdfView::maxScaleFactor);
    e.model->command(QStringLiteral("="));
    EXPECT_EQ(e.model->zoom(), 500);
    EXPECT_FALSE(e.view->autoScales());
    // Ctrl+= and Ctrl+- reach the model through the surface.
    e.model->command(QStringLiteral("1"));
    key(e.view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(e.model->zoom(), 125);
    key(e.view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(e.model->zoom(), 100);
    EXPECT_FALSE(e.model->command(QStringLiteral("q")));
    struct Go {
        int n, page;
    };
    for (const Go& g : std::vector<Go>{{0, 1}, {999, 3}, {2, 2}, {-4, 1}}) {
        e.model->goToPage(g.n);
        EXPECT_EQ(e.model->pageIndex(), g.page) << g.n;
    }
}

TEST(PdfEditWindows, TheClosePrompt) {
    Files files;
    using C = PdfEditorWindows::CloseChoice;
    struct Case {
        bool dirty;
        C answer;
        bool saveWorks;
        bool closes;
        int prompts;
    };
    for (const Case& c : std::vector<Case>{{false, C::cancel, false, true, 0},
                                           {true, C::cancel, false, false, 1},
                                           {true, C::discard, false, true, 1},
                                           {true, C::saveAs, false, false, 1},
                                           {true, C::saveAs, true, true, 1}}) {
        Editor e(files.original);
        ASSERT_TRUE(e.window);
        const QString target = files.dir.filePath(QStringLiteral("closed.pdf"));
        e.saveAnswer = [&]() -> std::optional<QString> {
            if (!c.saveWorks) return std::nullopt;
            return target;
        };
        e.closeAnswer = c.answer;
        if (c.dirty) e.model->setDirty(true);
        const bool closed = e.window->close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(e.closePrompts, c.prompts);
        EXPECT_EQ(e.windows->windows().size(), c.closes ? 0u : 1u);
        EXPECT_EQ(QFile::exists(target), c.saveWorks);
        QFile::remove(target);
    }
}

TEST(PdfEditWindows, LockedPdfOpensWithItsPasswordOnly) {
    Files files;
    const QString locked = lockedCopy(files);
    ASSERT_FALSE(locked.isEmpty());
    {
        Editor wrong(locked);  // no answer: cancelled
        EXPECT_FALSE(wrong.window);
    }
    {
        Editor e(QString{});
        e.password = QStringLiteral("wrong");
        EXPECT_FALSE(e.windows->open(locked));
        e.password = QStringLiteral("secret");
        PdfEditorWindow* w = e.windows->open(locked);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->model().pageCount(), 3);
        // Its pages change and undo like any other's, and the copy stays locked.
        w->model().goToPage(1);
        w->model().deletePages();
        EXPECT_EQ(w->model().pageCount(), 2);
        w->model().undo();
        w->model().move(1);
        EXPECT_EQ(w->model().pageIndex(), 2);
        // Find reads its pages with the password too.
        EXPECT_EQ(searchFor(w->model(), QStringLiteral("second")).size(), 4u);
        const QString copy = files.dir.filePath(QStringLiteral("locked-edited.pdf"));
        e.saveAnswer = [&]() -> std::optional<QString> { return copy; };
        ASSERT_TRUE(w->model().save());
        EXPECT_TRUE(Poppler::Document::load(copy)->isLocked());
        auto opened = Poppler::Document::load(copy, "secret", "secret");
        ASSERT_TRUE(opened && !opened->isLocked());
        EXPECT_EQ(opened->numPages(), 3);
        EXPECT_TRUE(opened->page(0)->text(QRectF()).contains(QLatin1String("second")));
    }
    // Not a PDF: a toast, no window.
    Editor e(written(files.dir.filePath(QStringLiteral("scan.pdf")), "not a pdf"));
    EXPECT_FALSE(e.window);
    EXPECT_EQ(Toast::message(), QStringLiteral("Couldn\u2019t open scan.pdf"));
}

// A form nested ten thousand levels deep (deeppdf.py) opens no window: at once, before poppler
// builds the form, a toast says why; a locked one once its password opens it. A document with
// every tree twenty levels deep opens.
TEST(PdfEditWindows, AFormNestedTooDeeplyIsRefusedAtOnce) {
    Files files;
    int code = -1;
    run(QStringLiteral("python3"),
        {QStringLiteral(QUORVANT_TESTS_DIR "/deeppdf.py"), files.dir.path()}, &code);
    ASSERT_EQ(code, 0);
    const QString deep = files.dir.filePath(QStringLiteral("fields.pdf"));
    const QString locked = files.dir.filePath(QStringLiteral("locked-fields.pdf"));
    // Its fields packed in encrypted object streams: nothing of them shows without the password.
    run(QStringLiteral("qpdf"),
        {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
         QStringLiteral("256"), QStringLiteral("--"), QStringLiteral("--object-streams=generate"),
         deep, locked},
        &code);
    ASSERT_EQ(code, 0);
    const auto start = std::chrono::steady_clock::now();
    {
        Editor e(deep);
        EXPECT_FALSE(e.window);
        EXPECT_EQ(Toast::message(),
                  QStringLiteral("\u201cfields.pdf\u201d has a form-field tree nested too deeply "
                                 "to read."));
    }
    {
        Editor e(locked, {}, QStringLiteral("secret"));
        EXPECT_FALSE(e.window);
        EXPECT_EQ(Toast::message(),
                  QStringLiteral("\u201clocked-fields.pdf\u201d has a form-field tree nested too "
                                 "deeply to read."));
    }
    // Only a hang is caught here: the look costs milliseconds, poppler's form minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    Editor e(files.dir.filePath(QStringLiteral("shallow.pdf")));
    ASSERT_TRUE(e.window);
    EXPECT_EQ(e.model->pageCount(), 1);
    EXPECT_EQ(e.count(0, QStringLiteral("Widget")), 1);
}

TEST(PdfEditSignature, PadPictureAndAlert) {
    quorvant::testing::ensureApp();
    SignaturePad pad;
    EXPECT_TRUE(pad.image().isNull());
    send(&pad, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton);
    send(&pad, QEvent::MouseMove, {250, 90}, Qt::LeftButton, Qt::NoButton);
    send(&pad, QEvent::MouseButtonRelease, {250, 90}, Qt::NoButton);
    EXPECT_EQ(pad.image().deviceIndependentSize(), QSizeF(208, 58));

    // "Clear" keeps the alert open with an empty pad; "Use" on an empty pad gives nothing.
    answerAlert({{{10, 10}, {100, 50}}}, QStringLiteral("Clear"));
    QTimer::singleShot(50, [] { answerAlert({}, QStringLiteral("Use")); });
    EXPECT_FALSE(runSignatureAlert(nullptr));
    answerAlert({{{10, 10}, {110, 60}}}, QStringLiteral("Use"));
    const auto image = runSignatureAlert(nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->deviceIndependentSize(), QSizeF(108, 58));
}

TEST(PdfEditWrite, ACopyIsWholeOrNothing) {
    Files files;
    // A write that fails halfway (the file size limit stops it) leaves the existing file as it
    // was and no temporary file behind.
    const QString folder = files.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/copy.pdf");
    {
        QFile old(target);
        old.open(QIODevice::WriteOnly);
        old.write("old");
    }
    {
        struct rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool written = PdfEditorModel::writeCopy(target, std::string(8192, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
    }
    QFile kept(target);
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("copy.pdf")});
    // A folder that cannot be written: nothing made.
    EXPECT_FALSE(PdfEditorModel::writeCopy(unwritableFolder(files) + QStringLiteral("/copy.pdf"),
                                           "%PDF-1.7"));

    // Writing over the opened file itself leaves the open document readable to the end.
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    e.saveAnswer = [&]() -> std::optional<QString> { return files.original; };
    e.model->command(QStringLiteral("1"));
    addRedBox(e);
    EXPECT_TRUE(e.model->save());
    EXPECT_TRUE(e.model->save());
    auto again = Poppler::Document::load(files.original);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->numPages(), 3);
    EXPECT_EQ(again->page(0)->annotations().size(), 2u);  // the field and the box
    EXPECT_EQ(
        QDir(files.dir.path())
            .entryList({QStringLiteral("*.pdf"), QStringLiteral(".*")}, QDir::Hidden | QDir::Files),
        QStringList{QStringLiteral("report.pdf")});
}

// The whole window as a person uses it: markup, boxes, ink, text, notes, a signature, the form
// field, then copies with and without flattening, and a copy that cannot be written.
TEST(PdfEditWindows, EditAndSaveCopies) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    e.window->show();
    e.model->command(QStringLiteral("1"));
    e.model->goToPage(1);
    waitUntil([&] { return e.view->renderedAll(); });
    QWidget* s = e.surface();
    e.view->setFocus();

    // Highlight three lines with one drag.
    letter(e.view, 'h');
    ASSERT_EQ(e.model->tool(), PDFEditTool::highlight);
    drag(s, e.at(0, {75, 704}), e.at(0, {150, 664}));
    EXPECT_EQ(e.count(0, QStringLiteral("Highlight")), 3);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Highlight text"));
    EXPECT_TRUE(e.window->isWindowModified());
    EXPECT_NEAR(e.last(0, QStringLiteral("Highlight"))->color.alphaF(), 0.45, 0.01);
    // A plain click with a markup tool adds nothing.
    click(s, e.at(0, {400, 200}));
    EXPECT_EQ(e.count(0, QStringLiteral("Highlight")), 3);

    // Boxes: 4 by 4 is kept, 3 by 3 is not.
    letter(e.view, 'r');
    drag(s, e.at(0, {300, 300}), e.at(0, {304, 296}));
    drag(s, e.at(0, {400, 300}), e.at(0, {403, 297}));
    EXPECT_EQ(e.count(0, QStringLiteral("Square")), 1);
    EXPECT_EQ(e.last(0, QStringLiteral("Square"))->bounds, QRectF(300, 296, 4, 4));
    drag(s, e.at(0, {100, 200}), e.at(0, {250, 120}));
    EXPECT_EQ(e.count(0, QStringLiteral("Square")), 2);

    // Ink; a click without movement draws nothing.
    letter(e.view, 'p');
    click(s, e.at(0, {300, 150}));
    EXPECT_EQ(e.count(0, QStringLiteral("Ink")), 0);
    drag(s, e.at(0, {300, 150}), e.at(0, {420, 210}));
    EXPECT_EQ(e.count(0, QStringLiteral("Ink")), 1);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Drawing"));

    // A text box "Hi": typed, then edited in place, then the edit undone.
    letter(e.view, 't');
    click(s, e.at(0, {320, 460}));
    ASSERT_TRUE(e.view->inlineField());
    QTest::keyClicks(e.view->inlineField(), QStringLiteral("  Hi "));
    QTest::keyClick(e.view->inlineField(), Qt::Key_Return);
    auto text = e.last(0, QStringLiteral("FreeText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contents, QStringLiteral("Hi"));
    EXPECT_EQ(text->fontColor, QColor(Qt::black));
    EXPECT_EQ(e.view->selection()->mark, text);
    const QRectF first = text->bounds;
    EXPECT_DOUBLE_EQ(first.bottom(), 460);
    letter(e.view, 'v');
    doubleClick(s, e.view->fromPage(0, text->bounds).center());
    ASSERT_TRUE(e.view->inlineField());
    e.view->inlineField()->setText(QStringLiteral("Hello there"));
    QTest::keyClick(e.view->inlineField(), Qt::Key_Return);
    EXPECT_EQ(text->contents, QStringLiteral("Hello there"));
    EXPECT_GT(text->bounds.width(), first.width());
    EXPECT_DOUBLE_EQ(text->bounds.bottom(), first.bottom());
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Edit Text"));
    key(e.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->contents, QStringLiteral("Hi"));
    EXPECT_EQ(text->bounds, first);

    // A note: 20 by 20 below and right of the click, not selected.
    letter(e.view, 'n');
    click(s, e.at(0, {500, 600}));
    ASSERT_TRUE(e.view->inlineField());
    QTest::keyClicks(e.view->inlineField(), QStringLiteral("Check"));
    QTest::keyClick(e.view->inlineField(), Qt::Key_Return);
    auto note = e.last(0, QStringLiteral("Text"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->bounds, QRectF(500, 580, 20, 20));
    EXPECT_FALSE(e.view->selection());

    // Fill the form field.
    letter(e.view, 'v');
    click(s, e.at(0, {150, 512}));
    ASSERT_TRUE(e.view->formField());
    QTest::keyClicks(e.view->formField(), QStringLiteral("Ada"));
    QTest::keyClick(e.view->formField(), Qt::Key_Return);
    EXPECT_FALSE(e.view->formField());

    // Ctrl+S: a copy beside the original with the annotations and the field's value.
    const QString edited = files.dir.filePath(QStringLiteral("report-edited.pdf"));
    e.saveAnswer = [&]() -> std::optional<QString> { return edited; };
    e.view->setFocus();
    key(e.view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(e.suggestions.size(), 1u);
    EXPECT_EQ(e.suggestions.back(), edited);
    EXPECT_FALSE(e.model->dirty());
    EXPECT_EQ(Toast::message(), QStringLiteral("Saved report-edited.pdf"));
    EXPECT_FALSE(e.window->isWindowModified());
    EXPECT_EQ(e.revealed, std::vector<QString>{edited});
    const QString json = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), edited});
    for (const char* sub : {"/Highlight", "/Square", "/Ink", "/FreeText", "/Text", "u:Ada"})
        EXPECT_TRUE(json.contains(QLatin1String(sub))) << sub;
    EXPECT_TRUE(json.contains(QLatin1String("/QuadPoints")));
    // Saved again under a name in other scripts: a whole PDF there too, readable by qpdf, with the
    // mode any new file of the user gets.
    const QString renamed = files.dir.filePath(QStringLiteral("отчёт 報告.pdf"));
    e.saveAnswer = [&]() -> std::optional<QString> { return renamed; };
    ASSERT_TRUE(e.model->save());
    int checked = -1;
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), renamed}, &checked);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(QFileInfo(renamed).permissions() & QFileDevice::WriteOther, 0);

    // Sign: the alert with strokes drawn on its pad, a click places 160 wide, drag moves it,
    // the handle resizes it to 240 wide.
    answerAlert({{{20, 100}, {120, 40}, {220, 100}}}, QStringLiteral("Use"));
    letter(e.view, 's');
    ASSERT_EQ(e.model->tool(), PDFEditTool::sign);
    ASSERT_FALSE(e.view->signature().isNull());
    click(s, e.at(1 - 1, {300, 400}));
    auto stamp = e.last(0, QStringLiteral("Stamp"));
    ASSERT_TRUE(stamp);
    EXPECT_DOUBLE_EQ(stamp->bounds.width(), 160);
    EXPECT_NEAR(stamp->bounds.center().x(), 300, 1e-6);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Signature"));
    const QRectF placed = stamp->bounds;
    drag(s, e.at(0, {300, 400}), e.at(0, {320, 380}));
    EXPECT_NEAR(stamp->bounds.left(), placed.left() + 20, 1e-6);
    EXPECT_NEAR(stamp->bounds.top(), placed.top() - 20, 1e-6);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Move"));
    const QRectF moved = stamp->bounds;
    const QRectF outline = e.view->fromPage(0, moved).adjusted(-3, -3, 3, 3);
    drag(s, outline.bottomRight(), outline.bottomRight() + QPointF(80, 0));
    EXPECT_NEAR(stamp->bounds.width(), 240, 1e-6);
    EXPECT_NEAR(stamp->bounds.height(), moved.height() * 1.5, 1e-6);
    EXPECT_NEAR(stamp->bounds.bottom(), moved.bottom(), 1e-6);

    // Shift+Right three times: three undo steps.
    const int steps = e.model->undoStack()->count();
    for (int i = 0; i < 3; ++i) key(e.view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(e.model->undoStack()->count(), steps + 3);
    EXPECT_TRUE(e.model->dirty());

    // The picture a person would judge: a page with its annotations.
    waitUntil([&] { return e.view->renderedAll(); });
    const QString screens = QStringLiteral(QUORVANT_SCREENS_DIR);
    QDir().mkpath(screens);
    e.window->grab().save(screens + QStringLiteral("/pdfedit-annotations.png"));

    // With a signature the copy is flattened: no annotations; the turned page keeps its turn,
    // its drawing put in upright as shown.
    const QString flat = files.dir.filePath(QStringLiteral("report-edited 2.pdf"));
    e.saveAnswer = [&]() -> std::optional<QString> { return flat; };
    ASSERT_TRUE(e.model->save());
    EXPECT_EQ(e.suggestions.back(), flat);
    const QString flatJson = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), flat});
    EXPECT_FALSE(flatJson.contains(QLatin1String("/Annots")));
    auto flattened = Poppler::Document::load(flat);
    ASSERT_TRUE(flattened);
    ASSERT_EQ(flattened->numPages(), 3);
    EXPECT_EQ(flattened->page(0)->pageSizeF(), QSizeF(612, 792));
    EXPECT_EQ(flattened->page(2)->pageSizeF(), QSizeF(792, 612));
    EXPECT_EQ(flattened->page(2)->orientation(), Poppler::Page::Landscape);
    EXPECT_TRUE(flattened->page(0)->text(QRectF()).contains(QLatin1String("Line one")));
    EXPECT_TRUE(run(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                     QStringLiteral("3"), flat, QStringLiteral("-")})
                    .contains(QLatin1String("Line one of the third page")));
    // The text box and the field's value are part of the page drawing now.
    const QString flatText = flattened->page(0)->text(QRectF());
    EXPECT_TRUE(flatText.contains(QLatin1String("Hi"))) << flatText.toStdString();
    EXPECT_TRUE(flatText.contains(QLatin1String("Ada"))) << flatText.toStdString();

    // Into a folder that cannot be written: the toast, no file, still marked as changed.
    key(e.view, Qt::Key_Right);
    const QString readOnly = unwritableFolder(files);
    const auto before = QDir(files.dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
    e.saveAnswer = [&]() -> std::optional<QString> { return readOnly + "/report-edited.pdf"; };
    EXPECT_FALSE(e.model->save());
    EXPECT_EQ(Toast::message(), QStringLiteral("Couldn\u2019t save the PDF."));
    EXPECT_EQ(QDir(files.dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    if (QFileInfo(readOnly).isDir()) {
        EXPECT_TRUE(QDir(readOnly)
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .isEmpty());
        ::chmod(QFile::encodeName(readOnly).constData(), 0755);
    }
    EXPECT_TRUE(e.model->dirty());
    // The original was never touched.
    QFile original(files.original);
    original.open(QIODevice::ReadOnly);
    EXPECT_EQ(original.readAll(), reportPdf());
    e.model->setDirty(false);
}

// On the page turned by 90 degrees, positions are those of the page as shown: a box lands where
// it was dragged, and the page's words are found where they are drawn.
TEST(PdfEditSurface, TheTurnedPageWorksAsShown) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    EXPECT_EQ(e.view->document().pageSize(2), QSizeF(792, 612));
    auto box = std::make_shared<Mark>();
    box->type = QStringLiteral("Square");
    box->bounds = QRectF(100, 100, 200, 100);
    box->color = QColor(255, 0, 0);
    box->lineWidth = 4;
    e.view->added(2, box, QStringLiteral("Box"));
    const QImage page = e.view->document().render(2, 1).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(792, 612));
    // The left edge of the box at x = 100, halfway up it (y = 150 from the bottom).
    const QColor edge = page.pixelColor(100, 612 - 150);
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 80);
    const QColor inside = page.pixelColor(200, 612 - 150);
    EXPECT_EQ(inside, QColor(Qt::white));
    const auto words = e.view->document().words(2);
    ASSERT_FALSE(words.empty());
    // The text runs top to bottom on the turned page: its first word is taller than wide.
    EXPECT_GT(words.front().box.height(), words.front().box.width());
}

// The window bridge opens the editor for the tool "pdfedit" and "--pdfedit FILE"; the tray row
// "Edit a PDF…" has its action. Other windows still go to the hook set before.
TEST(PdfEditWindows, TheBridgeOpensTheEditor) {
    Files files;
    quorvant::testing::ScopedEnv config("XDG_CONFIG_HOME",
                                        files.dir.filePath("config").toStdString());
    WindowModules::shared().provide(kAppPdfeditModule, quorvant_window_table_pdfedit());
    AppDelegate delegate;
    delegate.launch();
    EXPECT_EQ(delegate.window(kAppPdfeditModule, "editor"), nullptr);
    ASSERT_TRUE(AppBridge::open());
    EXPECT_TRUE(
        AppBridge::open()(AppBridge::Window::pdfEditor, "", {Path(files.original.toStdString())}));
    const auto editors = [&] {
        return static_cast<PdfEditorWindows*>(delegate.window(kAppPdfeditModule, "editor"));
    };
    waitUntil([&] { return editors() && editors()->windows().size() == 1; });
    ASSERT_NE(editors(), nullptr);
    ASSERT_EQ(editors()->windows().size(), 1u);
    EXPECT_EQ(editors()->windows().begin()->second->pageCount(), 3);
}

// "Edit a PDF…" without a file asks for one starting in the home folder, wherever the program
// was started from.
TEST(PdfEditWindows, ChoosingAFileStartsInTheHomeFolder) {
    quorvant::testing::ensureApp();
    quorvant::testing::ScratchDir home, elsewhere;
    quorvant::testing::ScopedEnv homeEnv("HOME", home.path().string());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    PdfEditorWindows windows;
    QString shownFolder;
    bool asked = false;
    std::function<void()> answer;
    answer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            asked = true;
            shownFolder = dialog->directory().canonicalPath();
            QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
            dialog->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/pdfedit-choose-file.png"));
            dialog->reject();
            return;
        }
        QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(0, answer);
    windows.choose();
    std::filesystem::current_path(before);
    EXPECT_TRUE(asked);
    EXPECT_EQ(shownFolder.toStdString(),
              QDir(QString::fromStdString(home.path().string())).canonicalPath().toStdString());
    EXPECT_TRUE(windows.windows().empty());
}

// Typing in place: empty and cancelled text leave nothing; emptying a text box deletes it
// (undoably); an unchanged edit registers nothing; the field follows zoom in height only.
TEST(PdfEditSurface, InPlaceText) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    e.model->command(QStringLiteral("1"));
    QWidget* s = e.surface();
    QUndoStack* undo = e.model->undoStack();
    e.model->setTool(PDFEditTool::text);
    click(s, e.at(0, {300, 400}));
    ASSERT_TRUE(e.view->inlineField());
    EXPECT_EQ(e.view->inlineField()->placeholderText(), QStringLiteral("Type here"));
    QTest::keyClick(e.view->inlineField(), Qt::Key_Return);
    EXPECT_EQ(e.count(0, QStringLiteral("FreeText")), 0);
    EXPECT_EQ(undo->count(), 0);

    click(s, e.at(0, {300, 400}));
    QTest::keyClicks(e.view->inlineField(), QStringLiteral("gone"));
    QTest::keyClick(e.view->inlineField(), Qt::Key_Escape);
    EXPECT_FALSE(e.view->inlineField());
    EXPECT_EQ(e.count(0, QStringLiteral("FreeText")), 0);

    // Zooming in while typing: the field grows taller, its font stays.
    click(s, e.at(0, {300, 400}));
    InlineField* field = e.view->inlineField();
    const int height = field->height();
    const int fontSize = field->font().pixelSize();
    e.model->command(QStringLiteral("="));
    EXPECT_EQ(field->height(), int(std::ceil(14 * 1.25 * 1.5) + 6));
    EXPECT_GT(field->height(), height);
    EXPECT_EQ(field->font().pixelSize(), fontSize);
    EXPECT_NEAR(field->geometry().bottom() + 1, e.at(0, {300, 400}).y(), 1.5);
    QTest::keyClicks(field, QStringLiteral("red"));
    e.model->setColor(QColor(0xFF, 0x3B, 0x30));
    QTest::keyClick(field, Qt::Key_Return);
    auto box = e.last(0, QStringLiteral("FreeText"));
    ASSERT_TRUE(box);
    // The colour was chosen after the field opened: the text takes the colour at commit.
    EXPECT_EQ(box->fontColor, QColor(0xFF, 0x3B, 0x30));
    e.model->command(QStringLiteral("1"));

    // An unchanged edit registers nothing; an emptied one deletes, and undo brings it back.
    e.model->setTool(PDFEditTool::select);
    const int steps = undo->count();
    doubleClick(s, e.view->fromPage(0, box->bounds).center());
    ASSERT_TRUE(e.view->inlineField());
    QTest::keyClick(e.view->inlineField(), Qt::Key_Return);
    EXPECT_EQ(undo->count(), steps);
    doubleClick(s, e.view->fromPage(0, box->bounds).center());
    e.view->inlineField()->clear();
    QTest::keyClick(e.view->inlineField(), Qt::Key_Return);
    EXPECT_EQ(e.count(0, QStringLiteral("FreeText")), 0);
    EXPECT_EQ(undo->undoText(), QStringLiteral("Delete"));
    undo->undo();
    EXPECT_EQ(e.last(0, QStringLiteral("FreeText")), box);

    // A note's field: the placeholder "Note"; a note of whitespace makes nothing.
    e.model->setTool(PDFEditTool::note);
    click(s, e.at(0, {100, 100}));
    EXPECT_EQ(e.view->inlineField()->placeholderText(), QStringLiteral("Note"));
    QTest::keyClicks(e.view->inlineField(), QStringLiteral("   "));
    // A press elsewhere commits the open text first.
    click(s, e.at(0, {200, 100}));
    EXPECT_EQ(e.count(0, QStringLiteral("Text")), 0);
}

// The toolbar's icon button: colours for active, disabled and hover; active wins over disabled.
TEST(PdfEditView, ToolbarIconLooks) {
    quorvant::testing::ensureApp();
    using design::Palette;
    using design::Token;
    struct Case {
        bool active, disabled, hover;
        Token back;
        bool clear;
    };
    for (const Case& c : std::vector<Case>{{true, false, false, Token::gray1000, false},
                                           {true, true, false, Token::gray1000, false},
                                           {false, false, true, Token::gray100, false},
                                           {false, false, false, Token::gray100, true},
                                           {false, true, false, Token::gray100, true}}) {
        int clicks = 0;
        ToolbarIcon icon(QStringLiteral("signature"), c.active, c.disabled,
                         QStringLiteral("Draw (P)"), [&clicks] { ++clicks; });
        EXPECT_EQ(icon.size(), QSize(30, 28));
        EXPECT_EQ(icon.toolTip(), QStringLiteral("Draw (P)"));
        if (c.hover) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&icon, &enter);
        }
        QImage shot(icon.size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        icon.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor at = shot.pixelColor(4, 14);
        if (c.clear) {
            EXPECT_EQ(at.alpha(), 0);
        } else {
            EXPECT_EQ(at.rgb(), Palette::resolve(c.back, &icon).rgb());
        }
        icon.click();
        EXPECT_EQ(clicks, c.disabled ? 0 : 1);
    }
    Divider1 divider;
    EXPECT_EQ(divider.size(), QSize(9, 20));
}

namespace {

struct TwelvePages : PdfInFolder {
    TwelvePages() : PdfInFolder("twelve.pdf", twelvePagePdf()) {}
};

// The number each page shows ("Golf 7" → 7), in document order; 0 for a page without text.
std::vector<int> pageNumbers(Editor& e) {
    std::vector<int> numbers;
    for (int i = 0; i < e.view->document().pageCount(); ++i) {
        const auto words = e.view->document().words(i);
        numbers.push_back(words.size() >= 2 ? words[1].text.toInt() : 0);
    }
    return numbers;
}

std::vector<int> numbers(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// Each page's rotation in degrees, as the document would be saved now.
std::vector<int> rotations(Editor& e) {
    std::vector<int> degrees;
    const auto bytes = e.view->document().savedWithChanges();
    if (!bytes) return degrees;
    auto doc = Poppler::Document::loadFromData(QByteArray::fromStdString(*bytes));
    for (int i = 0; doc && i < doc->numPages(); ++i) {
        switch (doc->page(i)->orientation()) {
            case Poppler::Page::Landscape:
                degrees.push_back(90);
                break;
            case Poppler::Page::UpsideDown:
                degrees.push_back(180);
                break;
            case Poppler::Page::Seascape:
                degrees.push_back(270);
                break;
            default:
                degrees.push_back(0);
        }
    }
    return degrees;
}

void selectThumbs(Editor& e, std::vector<int> rows) {
    QListView* thumbs = e.window->content()->thumbs();
    thumbs->selectionModel()->clearSelection();
    for (int row : rows)
        thumbs->selectionModel()->select(thumbs->model()->index(row, 0),
                                         QItemSelectionModel::Select);
}

QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

}  // namespace

// Delete, rotate, move and insert through the Pages menu, each one undo step.
TEST(PdfEditPages, OperationsAndTheirUndo) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    PdfEditorView* v = e.window->content();
    QMenu* pages = v->pagesMenu();
    QStringList titles;
    for (QAction* a : pages->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles.join(QLatin1Char('|')),
              QStringLiteral("Rotate right|Rotate left|-|Move page up|Move page down|Insert blank "
                             "page after|-|Delete page|-|Redraw signature"));
    // Nothing to undo or redo yet: both icons dimmed.
    EXPECT_FALSE(v->undoIcon()->isEnabled());
    EXPECT_FALSE(v->redoIcon()->isEnabled());

    // Thumbnails 5 and 2 selected (in that order): both go, and one undo puts them back.
    selectThumbs(e, {4, 1});
    EXPECT_EQ(e.model->targetPages(), (std::vector<int>{1, 4}));
    menuItem(pages, QStringLiteral("Delete page"))->trigger();
    EXPECT_EQ(e.model->pageCount(), 10);
    EXPECT_EQ(pageNumbers(e), (std::vector<int>{1, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(v->pageCountLabel()->text(), QStringLiteral("of 10"));
    EXPECT_EQ(e.window->content()->thumbs()->model()->rowCount(), 10);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Delete Pages"));
    EXPECT_TRUE(v->undoIcon()->isEnabled());
    EXPECT_TRUE(e.model->dirty());
    v->undoIcon()->click();
    EXPECT_EQ(pageNumbers(e), numbers(1, 12));
    EXPECT_FALSE(e.model->canRedo()) << "an undone deletion offers no redo";
    EXPECT_FALSE(v->redoIcon()->isEnabled());

    // With one thumbnail selected the operations act on the page shown, not on the thumbnail.
    selectThumbs(e, {7});
    e.model->goToPage(2);
    EXPECT_EQ(e.model->targetPages(), std::vector<int>{1});
    std::vector<int> upright(12, 0);
    ASSERT_EQ(rotations(e), upright);
    menuItem(pages, QStringLiteral("Rotate left"))->trigger();
    EXPECT_EQ(rotations(e)[1], 270);
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Rotate"));
    menuItem(pages, QStringLiteral("Rotate right"))->trigger();
    EXPECT_EQ(rotations(e)[1], 0);
    EXPECT_EQ(e.model->pageIndex(), 2);
    // Three pages turn in one step, back in one undo, again in one redo.
    selectThumbs(e, {9, 0, 5});
    menuItem(pages, QStringLiteral("Rotate right"))->trigger();
    std::vector<int> turned = upright;
    turned[0] = turned[5] = turned[9] = 90;
    EXPECT_EQ(rotations(e), turned);
    e.model->undo();
    EXPECT_EQ(rotations(e), upright);
    e.model->redo();
    EXPECT_EQ(rotations(e), turned);
    e.model->undo();
    EXPECT_EQ(e.model->pageCount(), 12);

    // Moving: the first page cannot go up (no step); page 2 down swaps with page 3.
    selectThumbs(e, {});
    e.model->goToPage(1);
    const int steps = e.model->undoStack()->count();
    menuItem(pages, QStringLiteral("Move page up"))->trigger();
    EXPECT_EQ(e.model->undoStack()->count(), steps);
    e.model->goToPage(12);
    menuItem(pages, QStringLiteral("Move page down"))->trigger();
    EXPECT_EQ(e.model->undoStack()->count(), steps);
    e.model->goToPage(2);
    menuItem(pages, QStringLiteral("Move page down"))->trigger();
    EXPECT_EQ(pageNumbers(e), (std::vector<int>{1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(e.model->pageIndex(), 3) << "the moved page is shown";
    EXPECT_EQ(v->pageField()->text(), QStringLiteral("3"));
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Move Page"));
    e.model->undo();
    EXPECT_EQ(pageNumbers(e), numbers(1, 12));
    e.model->redo();
    EXPECT_EQ(pageNumbers(e)[2], 2);
    e.model->undo();

    // A blank page after the smaller page 4 has its size; undo takes it away, with no redo.
    e.model->goToPage(4);
    menuItem(pages, QStringLiteral("Insert blank page after"))->trigger();
    EXPECT_EQ(e.model->pageCount(), 13);
    EXPECT_EQ(e.model->pageIndex(), 5);
    EXPECT_EQ(e.view->document().pageSize(4), QSizeF(500, 700));
    EXPECT_TRUE(e.view->document().words(4).empty());
    EXPECT_EQ(e.model->undoStack()->undoText(), QStringLiteral("Insert Page"));
    e.model->undo();
    EXPECT_EQ(pageNumbers(e), numbers(1, 12));
    EXPECT_FALSE(e.model->canRedo());

    // Steps undone above an undone deletion go with it: they named pages of the shorter
    // document.
    e.model->goToPage(1);
    menuItem(pages, QStringLiteral("Delete page"))->trigger();
    auto box = std::make_shared<Mark>();
    box->type = QStringLiteral("Square");
    box->bounds = QRectF(100, 300, 50, 40);
    e.view->added(0, box, QStringLiteral("Box"));
    e.model->undo();
    EXPECT_TRUE(e.model->canRedo());
    e.model->undo();
    EXPECT_EQ(pageNumbers(e), numbers(1, 12));
    EXPECT_FALSE(e.model->canRedo());

    // Deleting every page does nothing.
    selectThumbs(e, numbers(0, 11));
    const int before = e.model->undoStack()->count();
    e.model->deletePages();
    EXPECT_EQ(e.model->pageCount(), 12);
    EXPECT_EQ(e.model->undoStack()->count(), before);
    e.model->setDirty(false);
}

// Annotations stay with their pages through moves and reloads, and undo steps that hold them
// keep working; the saved copy has the pages in order with their rotations.
TEST(PdfEditPages, SavedCopyKeepsOrderRotationAndAnnotations) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    // A box on page 2, then page 2 moved down to 3 and page 1 turned right; page 12 deleted.
    auto box = std::make_shared<Mark>();
    box->type = QStringLiteral("Square");
    box->bounds = QRectF(100, 300, 50, 40);
    box->color = Qt::red;
    e.view->added(1, box, QStringLiteral("Box"));
    e.model->goToPage(2);
    e.model->move(1);
    EXPECT_EQ(e.last(2, QStringLiteral("Square")), box) << "the same mark, on the moved page";
    // Moving it after the reload is one undo step on the page where it is now.
    e.view->setBounds(box, QRectF(120, 300, 50, 40), box->bounds);
    e.model->undo();
    EXPECT_EQ(box->bounds, QRectF(100, 300, 50, 40));
    // The file's own box on page 6 is found again after a move too, and its move undoes.
    const auto own = e.last(5, QStringLiteral("Square"));
    ASSERT_TRUE(own);
    e.model->goToPage(6);
    e.model->move(-1);
    EXPECT_EQ(e.last(4, QStringLiteral("Square")), own);
    e.view->setBounds(own, own->bounds.translated(10, 0), own->bounds);
    e.model->undo();
    EXPECT_EQ(own->bounds, QRectF(100, 100, 100, 100));
    e.model->undo();
    EXPECT_EQ(e.last(5, QStringLiteral("Square")), own);
    e.model->goToPage(1);
    e.model->rotate(e.model->targetPages(), 90);
    e.model->goToPage(12);
    e.model->deletePages();
    EXPECT_EQ(e.model->pageCount(), 11);

    const QString copy = files.dir.filePath(QStringLiteral("twelve-edited.pdf"));
    e.saveAnswer = [&]() -> std::optional<QString> { return copy; };
    ASSERT_TRUE(e.window->content()->saveButton());
    e.window->content()->saveButton()->click();
    ASSERT_TRUE(QFileInfo::exists(copy));
    const QJsonObject json =
        QJsonDocument::fromJson(
            run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), copy}).toUtf8())
            .object();
    const QJsonArray pageList = json.value(QStringLiteral("pages")).toArray();
    ASSERT_EQ(pageList.size(), 11);
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    std::vector<int> order, rotate;
    std::vector<bool> annotated;
    for (const QJsonValue& page : pageList) {
        const QString ref = page.toObject().value(QStringLiteral("object")).toString();
        const QJsonObject dict = objects.value(QStringLiteral("obj:") + ref)
                                     .toObject()
                                     .value(QStringLiteral("value"))
                                     .toObject();
        order.push_back(dict.value(QStringLiteral("/QPage")).toInt());
        rotate.push_back(dict.value(QStringLiteral("/Rotate")).toInt());
        annotated.push_back(dict.contains(QStringLiteral("/Annots")));
    }
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(rotate, (std::vector<int>{90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(annotated, (std::vector<bool>{false, false, true, false, false, true, false, false,
                                            false, false, false}));
    EXPECT_FALSE(e.model->dirty());
}

// Pages deleted and moved in the editor take what points at them along, as the page tools do:
// each page keeps its label, a bookmark of a deleted page goes (and the page with it, rather than
// stay in the file for the bookmark), those of the pages kept still open them.
TEST(PdfEditPages, SavedCopyKeepsLabelsAndBookmarksWithTheirPages) {
    // 1 catalogue, 2 page tree, 3 outline, 4 font, 5–7 contents, 8–10 pages, 11–13 bookmarks.
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>",
        "<< /Type /Pages /Kids [8 0 R 9 0 R 10 0 R] /Count 3 >>",
        "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (const char* word : {"Alpha", "Bravo", "Charlie"}) {
        const QByteArray text = QByteArray("BT /F1 24 Tf 72 700 Td (") + word + ") Tj ET";
        objects.push_back("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text +
                          "\nendstream");
    }
    for (int i = 0; i < 3; ++i)
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
            "/Font << /F1 4 0 R >> >> /Contents " +
            QByteArray::number(5 + i) + " 0 R >>");
    const char* titles[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i)
        objects.push_back(QByteArray("<< /Title (") + titles[i] + ") /Parent 3 0 R /Dest [" +
                          QByteArray::number(8 + i) + " 0 R /Fit]" +
                          (i > 0 ? " /Prev " + QByteArray::number(10 + i) + " 0 R" : "") +
                          (i < 2 ? " /Next " + QByteArray::number(12 + i) + " 0 R" : "") + " >>");
    PdfInFolder files("labelled.pdf", quorvant::testing::pdfOf(objects));
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    ASSERT_EQ(e.model->pageCount(), 3);
    // Page ii deleted, then page i moved after page iii.
    e.model->goToPage(2);
    e.model->deletePages();
    e.model->goToPage(1);
    e.model->move(1);
    ASSERT_EQ(e.model->pageCount(), 2);

    const QString copy = files.dir.filePath(QStringLiteral("labelled-edited.pdf"));
    e.saveAnswer = [&]() -> std::optional<QString> { return copy; };
    e.window->content()->saveButton()->click();
    ASSERT_TRUE(QFileInfo::exists(copy));
    int code = -1;
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {copy, QStringLiteral("-")}).simplified(),
              QStringLiteral("Charlie Alpha"));
    const QJsonObject json =
        QJsonDocument::fromJson(
            run(QStringLiteral("qpdf"),
                {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                 QStringLiteral("--json-key=outlines"), QStringLiteral("--json-key=qpdf"), copy})
                .toUtf8())
            .object();
    // The label each page shows, as its style and number.
    std::vector<QString> labels;
    for (const QJsonValue& p : json.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject label = p.toObject().value(QStringLiteral("label")).toObject();
        labels.push_back(label.value(QStringLiteral("/S")).toString() +
                         QString::number(label.value(QStringLiteral("/St")).toInt(1)));
    }
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("/r3"), QStringLiteral("/r1")}));
    std::vector<std::pair<QString, int>> outline;
    for (const QJsonValue& o : json.value(QStringLiteral("outlines")).toArray())
        outline.emplace_back(o.toObject().value(QStringLiteral("title")).toString(),
                             o.toObject().value(QStringLiteral("destpageposfrom1")).toInt());
    EXPECT_EQ(outline, (std::vector<std::pair<QString, int>>{{QStringLiteral("One"), 2},
                                                             {QStringLiteral("Three"), 1}}));
    int pagesInFile = 0;
    for (const QJsonValue& o : json.value(QStringLiteral("qpdf")).toArray().at(1).toObject())
        pagesInFile += o.toObject()
                           .value(QStringLiteral("value"))
                           .toObject()
                           .value(QStringLiteral("/Type"))
                           .toString() == QStringLiteral("/Page");
    EXPECT_EQ(pagesInFile, 2);
}

// A signed copy is flattened into the document's own pages: the highlight and the signature are
// part of each page's drawing and leave its annotations, while the outline, the named destination,
// the page labels, the link and the protection stay. A document anyone may open keeps its owner's
// restrictions; one that needs its password to open still does.
TEST(PdfEditPages, SignedCopyKeepsWhatTheDocumentHolds) {
    // 1 catalogue, 2 page tree, 3 outline, 4 font, 5 and 7 contents, 6 and 8 pages (the second
    // turned, its crop box partly off the media box), 9 and 10 bookmarks (the second by the name
    // "second"), 11 a link to "second".
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageLabels << /Nums [0 << /S /r >> 1 << "
        "/S /D /P (A-) >>] >> /Names << /Dests << /Names [(second) [8 0 R /Fit]] >> >> >>",
        "<< /Type /Pages /Kids [6 0 R 8 0 R] /Count 2 >>",
        "<< /Type /Outlines /First 9 0 R /Last 10 0 R /Count 2 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (const char* word : {"Alpha", "Bravo"}) {
        const QByteArray text = QByteArray("BT /F1 24 Tf 72 700 Td (") + word + ") Tj ET";
        objects.push_back("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text +
                          "\nendstream");
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
            ">> >> /Contents " +
            QByteArray::number(objects.size()) + " 0 R" +
            (objects.size() == 5 ? QByteArray(" /Annots [11 0 R]")
                                 : QByteArray(" /Rotate 90 /CropBox [20 -30 600 760]")) +
            " >>");
    }
    objects.push_back("<< /Title (One) /Parent 3 0 R /Dest [6 0 R /Fit] /Next 10 0 R >>");
    objects.push_back("<< /Title (Two) /Parent 3 0 R /Dest (second) /Prev 9 0 R >>");
    objects.push_back(
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 630] /Border [0 0 0] /Dest (second) >>");
    PdfInFolder files("plain.pdf", quorvant::testing::pdfOf(objects));

    struct Case {
        const char* name;
        QString userPassword;
    };
    for (const Case& c :
         {Case{"restricted", QString()}, Case{"locked", QStringLiteral("secret")}}) {
        SCOPED_TRACE(c.name);
        const QString file = files.dir.filePath(QLatin1String(c.name) + QStringLiteral(".pdf"));
        int code = -1;
        run(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), c.userPassword, QStringLiteral("owner"),
             QStringLiteral("256"), QStringLiteral("--modify=none"), QStringLiteral("--print=none"),
             QStringLiteral("--"), files.file, file},
            &code);
        ASSERT_EQ(code, 0);
        QFile opened(file);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        const QByteArray original = opened.readAll();

        Editor e(file, {}, c.userPassword.isEmpty() ? std::nullopt : std::optional(c.userPassword));
        ASSERT_TRUE(e.window);
        e.window->show();
        waitUntil([&] { return e.view->renderedAll(); });
        QWidget* s = e.surface();
        e.view->setFocus();
        letter(e.view, 'h');
        drag(s, e.at(0, {74, 708}), e.at(0, {136, 708}));
        ASSERT_EQ(e.count(0, QStringLiteral("Highlight")), 1);
        answerAlert({{{20, 100}, {120, 40}, {220, 100}}}, QStringLiteral("Use"));
        letter(e.view, 's');
        ASSERT_FALSE(e.view->signature().isNull());
        click(s, e.at(0, {300, 400}));
        const auto stamp = e.last(0, QStringLiteral("Stamp"));
        ASSERT_TRUE(stamp);

        const QString copy =
            files.dir.filePath(QLatin1String(c.name) + QStringLiteral("-signed.pdf"));
        e.saveAnswer = [&]() -> std::optional<QString> { return copy; };
        ASSERT_TRUE(e.model->save());
        e.model->setDirty(false);
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), original) << "the opened file is never touched";

        QStringList password;
        if (!c.userPassword.isEmpty()) {
            run(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}, &code);
            EXPECT_NE(code, 0) << "opens without its password";
            password = {QStringLiteral("--password=") + c.userPassword};
        }
        run(QStringLiteral("qpdf"), password + QStringList{QStringLiteral("--check"), copy}, &code);
        EXPECT_EQ(code, 0);
        const QJsonObject json =
            QJsonDocument::fromJson(run(QStringLiteral("qpdf"),
                                        password + QStringList{QStringLiteral("--json=2"), copy})
                                        .toUtf8())
                .object();
        const QJsonObject encrypt = json.value(QStringLiteral("encrypt")).toObject();
        EXPECT_TRUE(encrypt.value(QStringLiteral("encrypted")).toBool());
        const QJsonObject may = encrypt.value(QStringLiteral("capabilities")).toObject();
        EXPECT_FALSE(may.value(QStringLiteral("modify")).toBool(true));
        EXPECT_FALSE(may.value(QStringLiteral("printlow")).toBool(true));
        std::vector<std::pair<QString, int>> outline;
        for (const QJsonValue& o : json.value(QStringLiteral("outlines")).toArray())
            outline.emplace_back(o.toObject().value(QStringLiteral("title")).toString(),
                                 o.toObject().value(QStringLiteral("destpageposfrom1")).toInt());
        EXPECT_EQ(outline, (std::vector<std::pair<QString, int>>{{QStringLiteral("One"), 1},
                                                                 {QStringLiteral("Two"), 2}}));
        std::vector<QString> labels;
        for (const QJsonValue& p : json.value(QStringLiteral("pages")).toArray()) {
            const QJsonObject label = p.toObject().value(QStringLiteral("label")).toObject();
            labels.push_back(label.value(QStringLiteral("/P")).toString() +
                             label.value(QStringLiteral("/S")).toString());
        }
        EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("/r"), QStringLiteral("u:A-/D")}));
        // Each page's annotations by type, and its turn: the link stays, nothing drawn does.
        const QJsonObject objectsIn = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
        const auto value = [&](const QString& ref) {
            return objectsIn.value(QStringLiteral("obj:") + ref)
                .toObject()
                .value(QStringLiteral("value"))
                .toObject();
        };
        std::vector<QStringList> annotations;
        std::vector<int> turns;
        for (const QJsonValue& p : json.value(QStringLiteral("pages")).toArray()) {
            const QJsonObject page = value(p.toObject().value(QStringLiteral("object")).toString());
            QStringList types;
            for (const QJsonValue& a : page.value(QStringLiteral("/Annots")).toArray()) {
                const QJsonObject annot = value(a.toString());
                types << annot.value(QStringLiteral("/Subtype")).toString();
                if (annot.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Link")) {
                    EXPECT_EQ(annot.value(QStringLiteral("/Dest")).toString(),
                              QStringLiteral("u:second"));
                }
            }
            annotations.push_back(types);
            turns.push_back(page.value(QStringLiteral("/Rotate")).toInt());
        }
        EXPECT_EQ(annotations, (std::vector<QStringList>{{QStringLiteral("/Link")}, {}}));
        EXPECT_EQ(turns, (std::vector<int>{0, 90}));
        EXPECT_FALSE(json.value(QStringLiteral("acroform"))
                         .toObject()
                         .value(QStringLiteral("hasacroform"))
                         .toBool());

        // The drawing: the words where they were, the highlight's yellow behind "Alpha", the
        // signature's strokes where it was placed, the turned page upright.
        const QStringList upw =
            c.userPassword.isEmpty() ? QStringList() : QStringList{"-upw", c.userPassword};
        EXPECT_EQ(run(QStringLiteral("pdftotext"), upw + QStringList{copy, QStringLiteral("-")})
                      .simplified(),
                  QStringLiteral("Alpha Bravo"));
        const QString prefix = files.dir.filePath(QLatin1String(c.name) + QStringLiteral("-page"));
        run(QStringLiteral("pdftoppm"),
            upw + QStringList{QStringLiteral("-cropbox"), QStringLiteral("-r"),
                              QStringLiteral("72"), QStringLiteral("-png"), copy, prefix});
        const QImage first(prefix + QStringLiteral("-1.png"));
        const QImage second(prefix + QStringLiteral("-2.png"));
        ASSERT_EQ(first.size(), QSize(612, 792));
        ASSERT_EQ(second.size(), QSize(760, 580));
        QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
        first.save(QStringLiteral(QUORVANT_SCREENS_DIR "/pdfedit-signed-copy-") +
                   QLatin1String(c.name) + QStringLiteral(".png"));
        // Pixels in a rectangle of page points (y upward) that `is` accepts.
        const auto pixels = [](const QImage& image, QRectF area, auto is) {
            int n = 0;
            for (int y = int(image.height() - area.bottom()); y < image.height() - area.top(); ++y)
                for (int x = int(area.left()); x < area.right(); ++x)
                    n += is(QColor(image.pixel(x, y))) ? 1 : 0;
            return n;
        };
        const auto yellow = [](QColor p) {
            return p.red() > 200 && p.green() > 200 && p.blue() < 150;
        };
        const auto dark = [](QColor p) { return p.lightness() < 128; };
        EXPECT_GT(pixels(first, {74, 696, 60, 20}, yellow), 200);
        EXPECT_GT(pixels(first, stamp->bounds, dark), 50);
        EXPECT_EQ(pixels(first, {400, 100, 150, 150}, dark), 0);
        // The turned page, which holds no annotation, looks as it did.
        const QString before = files.dir.filePath(QLatin1String(c.name) + QStringLiteral("-was"));
        run(QStringLiteral("pdftoppm"),
            upw + QStringList{QStringLiteral("-cropbox"), QStringLiteral("-r"),
                              QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                              QStringLiteral("2"), file, before});
        const QImage was(before + QStringLiteral("-2.png"));
        const auto darkBounds = [&](const QImage& image) {
            QRect bounds;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (dark(QColor(image.pixel(x, y)))) bounds |= QRect(x, y, 1, 1);
            return bounds;
        };
        const QRect drawn = darkBounds(second), shown = darkBounds(was);
        ASSERT_TRUE(shown.isValid());
        EXPECT_GT(shown.height(), shown.width()) << "the words run down the turned page";
        for (int side : {drawn.left() - shown.left(), drawn.top() - shown.top(),
                         drawn.right() - shown.right(), drawn.bottom() - shown.bottom()})
            EXPECT_LE(std::abs(side), 1);
    }
}

// The find bar as a new user meets it: Ctrl+F, typing, Return, Ctrl+G, Escape, then keys for the
// document again.
TEST(PdfEditFind, TheFindBar) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    e.window->show();
    QApplication::setActiveWindow(e.window);
    PdfEditorView* v = e.window->content();
    e.view->setFocus();
    const auto waitSearch = [&] { waitUntil([&] { return !e.model->searching(); }); };
    const auto count = [&] {
        return v->matchCount()->isVisible() ? v->matchCount()->text() : QStringLiteral("(none)");
    };

    EXPECT_FALSE(v->findBar()->isVisible());
    key(e.view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(v->findBar()->isVisible());
    EXPECT_TRUE(v->findIcon()->active());
    EXPECT_TRUE(v->findField()->hasFocus());
    EXPECT_EQ(count(), QStringLiteral("(none)"));
    EXPECT_FALSE(v->previousIcon()->isEnabled());
    EXPECT_FALSE(v->nextIcon()->isEnabled());

    // Capitals without the accent find "Café" on pages 3 and 9, the first one shown.
    QTest::keyClicks(v->findField(), QStringLiteral("CAFE"));
    waitSearch();
    EXPECT_EQ(count(), QStringLiteral("1 of 2"));
    EXPECT_EQ(e.view->highlights().size(), 2u);
    ASSERT_TRUE(e.view->currentMatch());
    EXPECT_EQ(e.view->currentMatch()->page, 2);
    EXPECT_EQ(e.model->pageIndex(), 3);
    EXPECT_TRUE(v->nextIcon()->isEnabled());
    QTest::keyClick(v->findField(), Qt::Key_Return);
    EXPECT_EQ(count(), QStringLiteral("2 of 2"));
    EXPECT_EQ(e.view->currentMatch()->page, 8);
    EXPECT_EQ(e.model->pageIndex(), 9);
    QTest::keyClick(v->findField(), Qt::Key_Return);
    EXPECT_EQ(count(), QStringLiteral("1 of 2"));
    QTest::keyClick(v->findField(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(count(), QStringLiteral("2 of 2"));
    v->previousIcon()->click();
    v->previousIcon()->click();
    EXPECT_EQ(count(), QStringLiteral("2 of 2")) << "backward from the first is the last";
    waitUntil([&] { return e.view->renderedAll(); });
    const QString screens = QStringLiteral(QUORVANT_SCREENS_DIR);
    QDir().mkpath(screens);
    e.window->grab().save(screens + QStringLiteral("/pdfedit-find.png"));

    // Capitals with the accent find the same two; a word not there finds nothing.
    v->findField()->selectAll();
    QTest::keyClicks(v->findField(), QStringLiteral("CAFÉ"));
    waitSearch();
    EXPECT_EQ(count(), QStringLiteral("1 of 2"));
    v->findField()->selectAll();
    QTest::keyClicks(v->findField(), QStringLiteral("zzz"));
    waitSearch();
    EXPECT_EQ(count(), QStringLiteral("No matches"));
    EXPECT_FALSE(v->previousIcon()->isEnabled());
    EXPECT_FALSE(v->nextIcon()->isEnabled());
    EXPECT_TRUE(e.view->highlights().empty());
    QTest::keyClick(v->findField(), Qt::Key_Return);  // searches again
    waitSearch();
    EXPECT_EQ(count(), QStringLiteral("No matches"));

    // Three ways to close, each clearing the text and the highlights.
    struct Close {
        const char* how;
        std::function<void()> act;
    };
    for (const Close& c :
         std::vector<Close>{{"Escape", [&] { QTest::keyClick(v->findField(), Qt::Key_Escape); }},
                            {"close icon", [&] { v->closeIcon()->click(); }},
                            {"find icon", [&] { v->findIcon()->click(); }}}) {
        if (!e.model->searchOpen()) {
            v->findIcon()->click();
            EXPECT_TRUE(v->findField()->text().isEmpty()) << c.how;
            EXPECT_TRUE(v->findField()->hasFocus()) << c.how;
        }
        ASSERT_TRUE(v->findBar()->isVisible()) << c.how;
        v->findField()->selectAll();
        QTest::keyClicks(v->findField(), QStringLiteral("cafe"));
        waitSearch();
        EXPECT_EQ(e.view->highlights().size(), 2u) << c.how;
        c.act();
        EXPECT_FALSE(v->findBar()->isVisible()) << c.how;
        EXPECT_FALSE(e.model->searchOpen()) << c.how;
        EXPECT_TRUE(e.model->searchText().isEmpty()) << c.how;
        EXPECT_TRUE(e.view->highlights().empty()) << c.how;
        EXPECT_FALSE(e.view->currentMatch()) << c.how;
        EXPECT_TRUE(e.view->hasFocus()) << c.how;
    }
    // Ctrl+F with the bar open gives the field the keys again.
    v->findIcon()->click();
    e.view->setFocus();
    key(e.view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(v->findField()->hasFocus());
    QTest::keyClick(v->findField(), Qt::Key_Escape);
    // Typing goes to the document again: "r" picks the box tool.
    e.view->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::NoModifier);
    EXPECT_EQ(e.model->tool(), PDFEditTool::box);
}

// A newer search drops what an older one still delivers; an empty text finds nothing.
TEST(PdfEditFind, NewerSearchWins) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    e.model->setSearchOpen(true);
    e.model->setSearchText(QStringLiteral("alpha"));
    e.model->search();
    e.model->setSearchText(QStringLiteral("lima"));
    e.model->search();
    waitUntil([&] { return !e.model->searching(); });
    QTest::qWait(50);
    ASSERT_EQ(e.model->matches().size(), 1u);
    EXPECT_EQ(e.model->matches()[0].page, 11);
    e.model->setSearchText(QString());
    e.model->search();
    EXPECT_TRUE(e.model->matches().empty());
    EXPECT_EQ(e.model->matchIndex(), 0);
    EXPECT_TRUE(e.view->highlights().empty());
}

// One page of Helvetica whose /ToUnicode map gives some codes other characters: "x" a combining
// acute accent, "O" "D" "Q" the Greek ο δ ς, "W" "Z" the full-width Ｗ Ｚ. So the page's text is
// "Cafe\u0301 au lait", "οδος" and "ＷＺ".
QByteArray unicodePdf() {
    const QByteArray cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def "
        "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange 6 beginbfchar "
        "<78> <0301> <4F> <03BF> <44> <03B4> <51> <03C2> <57> <FF37> <5A> <FF3A> endbfchar "
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const QByteArray content =
        "BT /F1 24 Tf 72 700 Td 40 TL (Cafex au lait) Tj T* (ODOQ) Tj T* (WZ) Tj ET";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
        "/ToUnicode 6 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
    };
    return pdfOf(objects);
}

// Case and accents are ignored the same way in the page's text and in the search text, whatever
// form the page's characters take: an accent as a mark of its own, a final sigma, full width.
TEST(PdfEditFind, FoldsThePageTextAsTheSearchText) {
    Files files;
    Editor e(written(files.dir.filePath(QStringLiteral("unicode.pdf")), unicodePdf()));
    ASSERT_TRUE(e.window);
    struct Case {
        const char* text;
        std::size_t found;
    };
    for (const Case& c : std::vector<Case>{{"CAFÉ", 1},
                                           {"cafe", 1},
                                           {"café au l", 1},
                                           {"cafe  au", 0},
                                           {"ΟΔΟΣ", 1},
                                           {"οδοσ", 1},
                                           {"οδος", 1},
                                           {"wz", 1},
                                           {"ＷＺ", 1},
                                           {"\u0301", 0},
                                           {"cafés", 0}}) {
        const auto& matches = searchFor(*e.model, QString::fromUtf8(c.text));
        EXPECT_EQ(matches.size(), c.found) << c.text;
    }
    // The highlight covers the characters found: "au" lies inside its line, right of "Café".
    const auto cafe = searchFor(*e.model, QStringLiteral("cafe"));
    const auto au = searchFor(*e.model, QStringLiteral("au"));
    ASSERT_EQ(cafe.size(), 1u);
    ASSERT_EQ(au.size(), 1u);
    EXPECT_NEAR(cafe[0].rect.left(), 72, 1);
    EXPECT_GT(au[0].rect.left(), cafe[0].rect.right());
    EXPECT_NEAR(au[0].rect.center().y(), cafe[0].rect.center().y(), 1);
    EXPECT_LT(au[0].rect.width(), cafe[0].rect.width());
}

// Matches stand where poppler's own search puts them, on an upright page and on a turned one,
// within a word, across words and several times on a line; they come in page order and, on a
// page, in reading order (poppler's search orders the lines of a turned page otherwise).
TEST(PdfEditFind, MatchesStandWhereTheTextIs) {
    Files files;
    Editor e(files.original);
    ASSERT_TRUE(e.window);
    auto poppler = Poppler::Document::load(files.original);
    ASSERT_TRUE(poppler);
    for (const char* word : {"LINE ONE", "ird", "of the", "e", "Page"}) {
        const QString text = QString::fromUtf8(word);
        std::vector<PdfEditorModel::Match> expected;
        for (int p = 0; p < poppler->numPages(); ++p) {
            auto page = poppler->page(p);
            const double h = page->pageSizeF().height();
            for (const QRectF& r : page->search(text, Poppler::Page::IgnoreCase))
                expected.push_back({p, QRectF(r.x(), h - r.bottom(), r.width(), r.height())});
        }
        std::vector<PdfEditorModel::Match> found = searchFor(*e.model, text);
        ASSERT_EQ(found.size(), expected.size()) << word;
        ASSERT_FALSE(found.empty()) << word;
        if (text == QLatin1String("ird")) {
            // The third page turned: its first line stands right of the second.
            ASSERT_EQ(found.size(), 4u);
            EXPECT_GT(found[0].rect.left(), found[1].rect.left() + 10);
        }
        const auto byPlace = [](const PdfEditorModel::Match& a, const PdfEditorModel::Match& b) {
            return std::tuple(a.page, std::lround(a.rect.top()), a.rect.left()) <
                   std::tuple(b.page, std::lround(b.rect.top()), b.rect.left());
        };
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                                   [](const auto& a, const auto& b) { return a.page < b.page; }));
        std::sort(found.begin(), found.end(), byPlace);
        std::sort(expected.begin(), expected.end(), byPlace);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].page, expected[i].page) << word << " " << i;
            for (auto [a, b] : {std::pair{found[i].rect.left(), expected[i].rect.left()},
                                {found[i].rect.right(), expected[i].rect.right()},
                                {found[i].rect.top(), expected[i].rect.top()},
                                {found[i].rect.bottom(), expected[i].rect.bottom()}})
                EXPECT_NEAR(a, b, 1.0) << word << " " << i;
        }
    }
}

// Each page's text is read once: more letters, or another word, find on what was read. A change
// of pages reads the new pages, and matches follow them.
TEST(PdfEditFind, PagesAreReadOnceUntilThePagesChange) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    e.model->setSearchOpen(true);
    const std::shared_ptr<DocumentText> text = e.view->document().text();
    ASSERT_TRUE(text);
    EXPECT_EQ(searchFor(*e.model, QStringLiteral("l")).size(), 7u);
    EXPECT_EQ(text->pagesRead(), 12);
    EXPECT_EQ(searchFor(*e.model, QStringLiteral("lim")).size(), 1u);
    EXPECT_EQ(searchFor(*e.model, QStringLiteral("alpha")).size(), 1u);
    EXPECT_EQ(text->pagesRead(), 12);
    // Page 1 ("Alpha 1") deleted: the search, run again, finds on the new pages only.
    e.model->goToPage(1);
    e.model->deletePages();
    waitUntil([&] { return !e.model->searching(); });
    EXPECT_TRUE(e.model->matches().empty());
    EXPECT_NE(e.view->document().text(), text);
    const auto& lima = searchFor(*e.model, QStringLiteral("lima 12"));
    ASSERT_EQ(lima.size(), 1u);
    EXPECT_EQ(lima[0].page, 10);
    e.model->undo();
    waitUntil([&] { return !e.model->searching(); });
    ASSERT_EQ(e.model->matches().size(), 1u);
    EXPECT_EQ(e.model->matches()[0].page, 11);
}

// The document searched is the one opened, though its file is written over meanwhile.
TEST(PdfEditFind, TheOpenedDocumentIsSearchedAfterItsFileChanges) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    written(files.file, reportPdf());
    const auto& found = searchFor(*e.model, QStringLiteral("juliett"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].page, 9);
    EXPECT_TRUE(searchFor(*e.model, QStringLiteral("line")).empty());
}

// The toolbar's tables: tools and swatches, the page field, zoom presets and limits; and the
// picture with the Pages and zoom menus open.
TEST(PdfEditToolbar, ItemsPageFieldAndZoom) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    e.window->show();
    PdfEditorView* v = e.window->content();
    EXPECT_EQ(v->toolbarRow()->height(), 52);
    EXPECT_EQ(v->thumbsIcon()->toolTip(), QStringLiteral("Show or hide pages"));
    EXPECT_EQ(v->undoIcon()->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    EXPECT_EQ(v->redoIcon()->toolTip(), QStringLiteral("Redo (Ctrl+Shift+Z)"));
    EXPECT_EQ(v->zoomOutIcon()->toolTip(), QStringLiteral("Zoom out (Ctrl+\u2212)"));
    EXPECT_EQ(v->zoomInIcon()->toolTip(), QStringLiteral("Zoom in (Ctrl++)"));
    EXPECT_EQ(v->findIcon()->toolTip(), QStringLiteral("Find (Ctrl+F)"));
    EXPECT_EQ(v->pagesButton()->toolTip(), QStringLiteral("Pages"));
    EXPECT_EQ(v->saveButton()->text(), QStringLiteral("Save as\u2026"));
    EXPECT_EQ(v->toolIcons()[6]->toolTip(), QStringLiteral("Draw box (R)"));
    // The first item stands 12 points from the content's left edge.
    EXPECT_EQ(v->thumbsIcon()->mapTo(v, QPoint(0, 0)).x(), 12);
    v->thumbsIcon()->click();
    EXPECT_FALSE(v->thumbsColumn()->isVisible());
    v->thumbsIcon()->click();
    EXPECT_TRUE(v->thumbsColumn()->isVisible());

    // One active tool and one ringed swatch at a time; yellow to begin with.
    const auto activeTools = [&] {
        int n = 0;
        for (auto* icon : v->toolIcons()) n += icon->active();
        return n;
    };
    const auto ringed = [&] {
        std::vector<int> which;
        for (std::size_t i = 0; i < v->swatches().size(); ++i)
            if (v->swatches()[i]->ringed()) which.push_back(static_cast<int>(i));
        return which;
    };
    EXPECT_EQ(ringed(), std::vector<int>{0});
    EXPECT_TRUE(v->toolIcons()[0]->active());
    for (std::size_t i = 0; i < 8; ++i) {  // the sign tool asks for a signature first
        v->toolIcons()[i]->click();
        EXPECT_EQ(e.model->tool(), allTools[i]);
        EXPECT_EQ(activeTools(), 1);
        EXPECT_TRUE(v->toolIcons()[i]->active());
    }
    for (std::size_t i = 0; i < v->swatches().size(); ++i) {
        v->swatches()[i]->click();
        EXPECT_EQ(e.model->color(), swatchColors()[i]);
        EXPECT_EQ(ringed(), std::vector<int>{static_cast<int>(i)});
    }
    v->swatches()[0]->click();
    v->toolIcons()[0]->click();

    // The page field: whole numbers clamp to the pages; anything else stays on the page.
    e.model->goToPage(4);
    struct Field {
        const char* text;
        int page;
    };
    for (const Field& f : std::vector<Field>{{"0", 1},
                                             {"-5", 1},
                                             {"99", 12},
                                             {"7", 7},
                                             {"+3", 3},
                                             {"x", 3},
                                             {"", 3},
                                             {" 5", 3},
                                             {"5.0", 3},
                                             {"+-5", 3},
                                             {"99999999999999999999", 3},
                                             {"9223372036854775807", 12},
                                             {"-9223372036854775808", 1}}) {
        v->pageField()->setText(QString::fromUtf8(f.text));
        QTest::keyClick(v->pageField(), Qt::Key_Return);
        EXPECT_EQ(e.model->pageIndex(), f.page) << f.text;
        EXPECT_EQ(v->pageField()->text(), QString::number(f.page)) << f.text;
    }
    EXPECT_EQ(v->pageCountLabel()->text(), QStringLiteral("of 12"));
    // The field follows the page shown, replacing what was typed.
    v->pageField()->setText(QStringLiteral("8"));
    e.model->goToPage(5);
    EXPECT_EQ(v->pageField()->text(), QStringLiteral("5"));

    // Zoom: the presets, actual size, fit width, and the limits of the buttons.
    QMenu* zoom = v->zoomMenu();
    QStringList titles;
    for (QAction* a : zoom->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles.join(QLatin1Char('|')),
              QStringLiteral("Fit width (Ctrl+0)|Actual size (Ctrl+1)|-|50%|75%|100%|125%|150%|"
                             "200%|300%"));
    for (int preset : zoomPresets) {
        menuItem(zoom, QString::number(preset) + QLatin1Char('%'))->trigger();
        EXPECT_EQ(e.model->zoom(), preset);
        EXPECT_FALSE(e.view->autoScales());
        EXPECT_EQ(v->zoomButton()->text(), QString::number(preset) + QLatin1Char('%'));
    }
    menuItem(zoom, QStringLiteral("Fit width (Ctrl+0)"))->trigger();
    EXPECT_TRUE(e.view->autoScales());
    menuItem(zoom, QStringLiteral("Actual size (Ctrl+1)"))->trigger();
    EXPECT_FALSE(e.view->autoScales());
    EXPECT_EQ(e.model->zoom(), 100);
    for (int i = 0; i < 20; ++i) v->zoomOutIcon()->click();
    EXPECT_DOUBLE_EQ(e.view->scaleFactor(), EditingPdfView::minScaleFactor);
    for (int i = 0; i < 20; ++i) v->zoomInIcon()->click();
    EXPECT_DOUBLE_EQ(e.view->scaleFactor(), EditingPdfView::maxScaleFactor);
    menuItem(zoom, QStringLiteral("100%"))->trigger();
    // Undo and redo from the toolbar count as changes, also back at the opened state.
    selectThumbs(e, {});
    e.model->goToPage(2);
    e.model->rotate(e.model->targetPages(), 90);
    e.model->setDirty(false);
    v->undoIcon()->click();
    EXPECT_TRUE(e.model->dirty());
    EXPECT_TRUE(v->redoIcon()->isEnabled());
    v->redoIcon()->click();
    v->undoIcon()->click();
    e.model->goToPage(1);

    // The picture: the toolbar with each menu open beside it.
    waitUntil([&] { return e.view->renderedAll(); });
    const QString screens = QStringLiteral(QUORVANT_SCREENS_DIR);
    QDir().mkpath(screens);
    const auto withMenu = [&](QToolButton* button, QMenu* menu, const QString& name) {
        // Where the menu stands on screen, kept inside the window as it is on a screen.
        QPoint at = button->mapTo(e.window, QPoint(0, button->height()));
        at.setX(std::min(at.x(), e.window->width() - menu->sizeHint().width()));
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        waitUntil([&] { return menu->isVisible(); });
        QImage shot = e.window->grab().toImage();
        QPainter p(&shot);
        p.drawPixmap(at, menu->grab());
        p.end();
        shot.save(screens + name);
        menu->hide();
    };
    QTest::qWait(300);  // the thumbnails drawn again after the last undo
    withMenu(v->pagesButton(), v->pagesMenu(), QStringLiteral("/pdfedit-toolbar-pages.png"));
    withMenu(v->zoomButton(), v->zoomMenu(), QStringLiteral("/pdfedit-toolbar-zoom.png"));
    e.model->setDirty(false);
}

// The thumbnail column starts where the pages do: the first thumbnail's picture stands level
// with the first page, which the surface puts 12 below the top of the content row. The page
// field names that page, also after the window was given its size.
TEST(PdfEditView, ThumbnailsStartLevelWithThePages) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    EXPECT_EQ(e.view->currentPage(), 0);
    EXPECT_EQ(e.model->pageIndex(), 1);
    EXPECT_EQ(e.window->content()->pageField()->text(), QStringLiteral("1"));
    QListView* thumbs = e.window->content()->thumbs();
    const QModelIndex first = thumbs->model()->index(0, 0);
    waitUntil([&] { return !first.data(Qt::DecorationRole).value<QIcon>().isNull(); });
    QCoreApplication::processEvents();
    QWidget* column = e.window->content()->thumbsColumn();
    const int rowTop = column->mapTo(e.window, QPoint(0, 0)).y();
    EXPECT_EQ(rowTop, e.view->mapTo(e.window, QPoint(0, 0)).y());
    const int pageTop =
        e.view->viewport()->mapTo(e.window, e.view->fromPage(0, QPointF(0, 792)).toPoint()).y();
    EXPECT_EQ(pageTop - rowTop, 12);

    // Where a person sees them: the first row, down the middle of each column, that is not the
    // column's background.
    const QImage shot = e.window->grab().toImage();
    shot.save(QStringLiteral(QUORVANT_SCREENS_DIR "/pdfedit-thumbnails-level.png"));
    const auto firstInk = [&](QWidget* w) {
        const QPoint middle = w->mapTo(e.window, QPoint(w->width() / 2, 0));
        const QRgb background = shot.pixel(middle.x(), rowTop + 1);
        for (int y = rowTop + 1; y < shot.height(); ++y)
            if (shot.pixel(middle.x(), y) != background) return y;
        return -1;
    };
    const int thumbInk = firstInk(thumbs);
    const int pageInk = firstInk(e.view->viewport());
    ASSERT_GT(pageInk, rowTop);
    ASSERT_GT(thumbInk, rowTop);
    EXPECT_LE(std::abs(thumbInk - pageInk), 2)
        << "first thumbnail at " << thumbInk - rowTop << ", first page at " << pageInk - rowTop;
    e.model->setDirty(false);
}

// A render holds the document while it draws; the window's reads of the pages go on meanwhile:
// the refresh, the count and sizes, marks read before, going to a page and a repaint.
TEST(PdfEditModel, ReadsOfThePagesDoNotWaitForARender) {
    TwelvePages files;
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    EditDocument& doc = e.view->document();
    ASSERT_EQ(doc.marks(5).size(), 1u);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true}, waitedOut{false};
    doc.setRenderHook([&] {
        if (first.exchange(false)) entered.set_value();
        // Bounded, so that a read that does wait fails the test instead of hanging it.
        if (released.wait_for(std::chrono::seconds(20)) == std::future_status::timeout)
            waitedOut = true;
    });
    std::thread renderer([&] { doc.render(0, 0.5); });
    entered.get_future().wait();

    e.model->refresh();
    EXPECT_EQ(e.model->pageCount(), 12);
    EXPECT_EQ(e.window->content()->pageCountLabel()->text(), QStringLiteral("of 12"));
    EXPECT_EQ(doc.pageCount(), 12);
    EXPECT_EQ(doc.pageSize(3), QSizeF(500, 700));
    EXPECT_EQ(doc.pageSizes()->size(), 12u);
    EXPECT_EQ(doc.marks(5).size(), 1u);
    e.model->goToPage(7);
    EXPECT_EQ(e.model->pageIndex(), 7);
    e.view->viewport()->repaint();
    const bool heldThroughout = !waitedOut.load();

    release.set_value();
    renderer.join();
    doc.setRenderHook({});
    EXPECT_TRUE(heldThroughout) << "a read of the pages waited for the render";
    e.model->setDirty(false);
}

namespace {

// Pixels of `image` (within `area`, all of it when empty) lighter than half.
int lightPixels(const QImage& image, QRect area = {}) {
    if (area.isEmpty()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += QColor(image.pixel(x, y)).lightness() > 140;
    return n;
}

}  // namespace

// Opened in the dark appearance, then switched to light while open: the typed query, the page
// numbers under the thumbnails and the black swatch read on their backgrounds, and the toolbar
// follows the switch together with its icons.
TEST(PdfEditView, ReadsInTheDarkAndFollowsASwitch) {
    TwelvePages files;
    const QPalette before = QApplication::palette();
    design::ColorScheme::apply(design::Appearance::dark);
    struct Restore {
        QPalette palette;
        ~Restore() {
            design::ColorScheme::apply(design::Appearance::light);
            QApplication::setPalette(palette);
        }
    } restore{before};
    Editor e(files.file);
    ASSERT_TRUE(e.window);
    e.window->show();
    PdfEditorView* v = e.window->content();
    e.model->setSearchOpen(true);
    QCoreApplication::processEvents();
    QTest::keyClicks(v->findField(), QStringLiteral("Golf"));
    waitUntil([&] { return !e.model->searching(); });
    ASSERT_EQ(v->matchCount()->text(), QStringLiteral("1 of 1"));
    QListView* thumbs = v->thumbs();
    waitUntil([&] { return !thumbs->model()->index(1, 0).data(Qt::DecorationRole).isNull(); });
    waitUntil([&] { return e.view->renderedAll(); });
    QCoreApplication::processEvents();
    const QString screens = QStringLiteral(QUORVANT_SCREENS_DIR);
    QDir().mkpath(screens);
    e.window->grab().save(screens + QStringLiteral("/pdfedit-dark.png"));

    // The query in light ink, not just the caret.
    v->findField()->deselect();
    EXPECT_GT(lightPixels(v->findField()->grab().toImage()), 40);
    // Below the second page's picture, its number (the first thumbnail is the selected one).
    const QRect cell = thumbs->visualRect(thumbs->model()->index(1, 0));
    const QImage list = thumbs->viewport()->grab().toImage();
    const QRect label(cell.left(), cell.bottom() - 18, cell.width(), 18);
    EXPECT_GT(lightPixels(list, label.intersected(list.rect())), 6);
    // The black swatch, not chosen, keeps an edge of light ink.
    ColorSwatch* black = v->swatches()[5];
    ASSERT_EQ(black->color(), QColor(Qt::black));
    EXPECT_GT(lightPixels(black->grab().toImage()), 10);

    design::ColorScheme::apply(design::Appearance::light);
    QCoreApplication::processEvents();
    e.window->grab().save(screens + QStringLiteral("/pdfedit-dark-then-light.png"));
    // The page numbers in dark ink now, and the thumbnails' scroll bar, drawn by Qt, went light
    // with the rest.
    const QImage lightList = thumbs->viewport()->grab().toImage();
    EXPECT_GT(label.intersected(lightList.rect()).width() * label.height() -
                  lightPixels(lightList, label.intersected(lightList.rect())),
              6);
    QScrollBar* thumbBar = thumbs->verticalScrollBar();
    ASSERT_TRUE(thumbBar->isVisible());
    const QImage barImage = thumbBar->grab().toImage();
    EXPECT_GT(lightPixels(barImage), barImage.width() * barImage.height() / 2);
    const QImage bar = v->toolbarRow()->grab().toImage();
    // The toolbar's own background between its items, and the field's text in dark ink now.
    EXPECT_GT(QColor(bar.pixel(bar.width() / 2, 3)).lightness(), 230);
    EXPECT_GT(QColor(v->grab().toImage().pixel(v->width() / 2, 1)).lightness(), 230);
    EXPECT_LT(v->findField()->palette().color(QPalette::Text).lightness(), 60);
    e.model->setDirty(false);
}

namespace {

// Pages that each name a font of their own and carry none of them, so that poppler asks
// fontconfig for every one while it draws the thumbnail.
QByteArray pagesOfUncarriedFonts() {
    const std::vector<QByteArray> fonts = {"Helvetica", "Times-Roman",    "Courier-Bold",
                                           "Georgia",   "Verdana-Italic", "Palatino-Roman",
                                           "Garamond",  "Futura-Medium",  "Optima"};
    const int n = static_cast<int>(fonts.size());
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()};
    QByteArray kids;
    for (int i = 0; i < n; ++i) {
        const int page = 3 + 3 * i;
        kids += QByteArray::number(page) + " 0 R ";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
            "/Font << /F1 " +
            QByteArray::number(page + 1) + " 0 R >> >> /Contents " + QByteArray::number(page + 2) +
            " 0 R >>");
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" +
                          fonts[static_cast<std::size_t>(i)] + " >>");
        const QByteArray content = "BT /F1 30 Tf 72 600 Td (Page " + QByteArray::number(i + 1) +
                                   " in " + fonts[static_cast<std::size_t>(i)] + ") Tj ET";
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>";
    return pdfOf(objects);
}

constexpr const char* kFontStressChild = "QUORVANT_PDFEDIT_FONT_STRESS";

}  // namespace

// Thumbnails are drawn on several threads while the GUI thread lays out text, both through
// fontconfig: in a process of its own each time, as the editor's window process starts (the
// program's fonts not yet registered), twice over. The editor settles fontconfig before
// its first worker starts.
TEST(PdfEditFonts, ThumbnailsDrawBesideTextLaidOut) {
    if (qEnvironmentVariableIsSet(kFontStressChild)) {
        // The child: a window process's start, without the test support's application.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "pdfedit_font_stress";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        PdfEditorWindows::Prompts prompts;
        prompts.closePrompt = [](QWidget*) { return PdfEditorWindows::CloseChoice::discard; };
        PdfEditorWindows windows(prompts);
        const QByteArray pdf = pagesOfUncarriedFonts();
        for (int i = 0; i < 2; ++i) {
            const QString file = dir.filePath(QStringLiteral("fonts-%1.pdf").arg(i));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(pdf);
            out.close();
            ASSERT_NE(windows.open(file), nullptr);
            // Text that needs fallback faces, laid out while the thumbnails are being drawn.
            for (const char* family : {"Geist", "Serif", "Monospace", "DejaVu Sans", "Nimbus"}) {
                QTextLayout layout(QStringLiteral("Ωμέγα ∑ 漢字 العربية — %1").arg(family),
                                   QFont(QString::fromLatin1(family), 13 + i));
                layout.beginLayout();
                layout.createLine().setLineWidth(200);
                layout.endLayout();
                QCoreApplication::processEvents();
            }
        }
        EXPECT_TRUE(fontconfig::settled());
        waitUntil([] { return !PdfEditorModel::thumbnailsAtWork(); }, 60000);
        EXPECT_FALSE(PdfEditorModel::thumbnailsAtWork());
        return;
    }
    quorvant::testing::ensureApp();
    for (int run = 0; run < 2; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFontStressChild), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=PdfEditFonts.ThumbnailsDrawBesideTextLaidOut")});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run;
        EXPECT_EQ(child.exitCode(), 0) << "run " << run;
    }
}

// Quitting closes each editor as the person would: a window with unsaved changes asks "Save
// changes to a copy?" in the program's typeface, and a cancel keeps it (and the program) open.
// A locked document's password prompt is in the program's typeface too.
TEST(PdfEditWindows, QuittingAsksAboutUnsavedChangesFirst) {
    Files files;
    WindowModules& modules = WindowModules::shared();
    modules.provide(kAppPdfeditModule, quorvant_window_table_pdfedit());
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(
            modules.open(kAppPdfeditModule, "editor", {}, {Path(files.original.toStdString())}),
            nullptr);
    auto* editors = static_cast<PdfEditorWindows*>(modules.find(kAppPdfeditModule, "editor"));
    ASSERT_NE(editors, nullptr);
    ASSERT_EQ(editors->windows().size(), 2u);
    PdfEditorWindow* changed = editors->windows().begin()->first;
    // Named for the file and for what the window is, the unsaved-changes mark after the file.
    const QString name = QFileInfo(files.original).fileName();
    EXPECT_EQ(changed->windowTitle(), name + QStringLiteral("[*] \u2014 PDF editor"));
    changed->model().setDirty(true);

    struct Asked {
        QString text, family, title;
    };
    const auto answer = [](Asked& asked, const QString& button, const char* screenshot) {
        QTimer::singleShot(0, [&asked, button, screenshot] {
            QWidget* modal = nullptr;
            waitUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
            ASSERT_NE(modal, nullptr);
            if (auto* box = qobject_cast<QMessageBox*>(modal)) asked.text = box->text();
            asked.title = modal->windowTitle();
            for (auto* label : modal->findChildren<QLabel*>()) {
                if (label->text() == asked.text) asked.family = label->font().family();
            }
            if (screenshot) {
                QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
                modal->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/") +
                                   QLatin1String(screenshot));
            }
            for (auto* b : modal->findChildren<QPushButton*>()) {
                if (b->text() == button) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
        });
    };

    Asked first;
    answer(first, QStringLiteral("Cancel"), "pdfedit-quit-asks.png");
    std::optional<bool> closedAll;
    modules.closeAsking([&](bool all) { closedAll = all; });
    waitUntil([&] { return closedAll.has_value(); });
    EXPECT_EQ(closedAll, false);
    EXPECT_EQ(first.text, QStringLiteral("Save changes to a copy?"));
    EXPECT_EQ(first.family, QStringLiteral("Geist"));
    EXPECT_EQ(first.title, name + QStringLiteral(" \u2014 PDF editor"));
    EXPECT_EQ(editors->windows().count(changed), 1u);
    EXPECT_TRUE(changed->isVisible());

    Asked second;
    answer(second, QStringLiteral("Discard"), nullptr);
    closedAll.reset();
    modules.closeAsking([&](bool all) { closedAll = all; });
    waitUntil([&] { return closedAll.has_value(); });
    EXPECT_EQ(closedAll, true);
    EXPECT_EQ(second.text, QStringLiteral("Save changes to a copy?"));
    EXPECT_EQ(modules.find(kAppPdfeditModule, "editor") == nullptr || editors->windows().empty(),
              true);

    // Nothing changed anywhere: nothing asks.
    ASSERT_NE(modules.open(kAppPdfeditModule, "editor", {}, {Path(files.original.toStdString())}),
              nullptr);
    closedAll.reset();
    modules.closeAsking([&](bool all) { closedAll = all; });
    EXPECT_EQ(closedAll, true);

    // The password of a locked document.
    const QString locked = lockedCopy(files);
    ASSERT_FALSE(locked.isEmpty());
    Asked password;
    answer(password, QStringLiteral("Cancel"), "pdfedit-password.png");
    EXPECT_EQ(modules.open(kAppPdfeditModule, "editor", {}, {Path(locked.toStdString())}), nullptr);
    EXPECT_EQ(password.text, QStringLiteral("Password"));
    EXPECT_EQ(password.family, QStringLiteral("Geist"));
    modules.closeAll();
}
