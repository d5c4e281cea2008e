#include "app/pdfedit/PdfEditorModel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QUndoStack>
#include <cerrno>
#include <cmath>

#include "app/OnMain.hpp"
#include "app/Toast.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/pdfedit/EditDocument.hpp"
#include "app/pdfedit/EditingPdfView.hpp"
#include "app/pdfedit/SignaturePad.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/pdf/PdfFlatten.hpp"

namespace quorvant::app::pdfedit {

namespace {

EditorPrompts withDefaults(EditorPrompts prompts) {
    if (!prompts.savePath) {
        prompts.savePath = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
            const QString file = QFileDialog::getSaveFileName(
                parent, QString(), suggested, QStringLiteral("PDF documents (*.pdf)"));
            if (file.isEmpty()) return std::nullopt;
            return file;
        };
    }
    if (!prompts.signature)
        prompts.signature = [](QWidget* parent) { return runSignatureAlert(parent); };
    if (!prompts.reveal) {
        prompts.reveal = [](const QString& file) { revealInFiles({Path(file.toStdString())}); };
    }
    return prompts;
}

}  // namespace

PdfEditorModel::PdfEditorModel(QString url, std::shared_ptr<EditDocument> doc,
                               EditorPrompts prompts)
    : url_(std::move(url)),
      doc_(std::move(doc)),
      prompts_(withDefaults(std::move(prompts))),
      undo_(std::make_unique<QUndoStack>()),
      keeper_(std::make_unique<QWidget>()),
      color_(systemYellow()) {
    view_ = new EditingPdfView(doc_, keeper_.get());
    view_->setUndoStack(undo_.get());
    QPointer<PdfEditorModel> self(this);
    view_->onChange = [self] {
        if (!self) return;
        self->setDirty(true);
        self->refresh();
    };
    view_->onToolKey = [self](PDFEditTool t) {
        if (!self) return;
        if (t == PDFEditTool::sign && self->tool_ == PDFEditTool::sign &&
            self->view_->signature().isNull()) {
            self->drawSignature();
        } else {
            self->setTool(t);
        }
    };
    view_->onCommand = [self](const QString& k) { return self ? self->command(k) : false; };

    thumbs_ = new QListView(keeper_.get());
    thumbItems_ = new QStandardItemModel(thumbs_);
    thumbs_->setModel(thumbItems_);
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::TopToBottom);
    thumbs_->setWrapping(false);
    thumbs_->setMovement(QListView::Static);
    thumbs_->setDragEnabled(false);
    thumbs_->setIconSize(QSize(96, 128));
    thumbs_->setGridSize(QSize(112, 152));
    thumbs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbs_->setFrameShape(QFrame::NoFrame);
    thumbs_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    for (int i = 0; i < doc_->pageCount(); ++i) {
        auto* item = new QStandardItem(QString::number(i + 1));
        item->setEditable(false);
        item->setTextAlignment(Qt::AlignCenter);
        thumbItems_->appendRow(item);
    }
    connect(thumbs_, &QListView::clicked, this,
            [this](const QModelIndex& index) { goToPage(index.row() + 1); });
    renderThumbs(0, doc_->pageCount());
    // A drag changes a page many times a second: one thumbnail render at a time per page, and
    // one more after it when the page changed meanwhile.
    connect(view_, &EditingPdfView::pageEdited, this, [this](int page) {
        if (thumbsQueued_.contains(page)) {
            thumbsAgain_.insert(page);
            return;
        }
        thumbsQueued_.insert(page);
        renderThumbs(page, page + 1);
    });

    connect(view_, &EditingPdfView::pageChanged, this, [this] { refresh(); });
    connect(view_, &EditingPdfView::scaleChanged, this, [this] { refresh(); });
    connect(undo_.get(), &QUndoStack::indexChanged, this, [this] { refresh(); });
    refresh();
}

PdfEditorModel::~PdfEditorModel() {
    // The views may live in a window's layout by now; they go with the model either way, and
    // nothing they or the undo stack say on the way reaches the half-gone model.
    disconnect(view_, nullptr, this, nullptr);
    disconnect(undo_.get(), nullptr, this, nullptr);
    view_->onChange = [] {};
    view_->onToolKey = [](PDFEditTool) {};
    view_->onCommand = [](const QString&) { return false; };
    if (view_->parent() != keeper_.get()) delete view_;
    if (thumbs_->parent() != keeper_.get()) delete thumbs_;
    undo_.reset();
}

// Pages [from, to) drawn small on the shared pool, each set as its row's icon when done.
void PdfEditorModel::renderThumbs(int from, int to) {
    QPointer<QStandardItemModel> items(thumbItems_);
    QPointer<PdfEditorModel> self(this);
    auto doc = doc_;
    QThreadPool::globalInstance()->start([self, items, doc, from, to] {
        for (int i = from; i < to; ++i) {
            const QSizeF size = doc->pageSize(i);
            const double scale = std::min(96.0 / size.width(), 128.0 / size.height());
            QImage image = doc->render(i, scale);
            onMain([self, items, i, image = std::move(image)] {
                if (items && i < items->rowCount())
                    items->item(i)->setIcon(QIcon(QPixmap::fromImage(image)));
                if (!self) return;
                self->thumbsQueued_.remove(i);
                if (self->thumbsAgain_.remove(i)) {
                    self->thumbsQueued_.insert(i);
                    self->renderThumbs(i, i + 1);
                }
            });
        }
    });
}

void PdfEditorModel::setTool(PDFEditTool tool) {
    tool_ = tool;
    view_->setTool(tool);
    if (tool == PDFEditTool::sign && view_->signature().isNull()) drawSignature();
    emit changed();
}

void PdfEditorModel::setColor(const QColor& color) {
    color_ = color;
    view_->setColor(color);
    emit changed();
}

void PdfEditorModel::setDirty(bool dirty) {
    dirty_ = dirty;
    if (QWidget* w = view_->window(); w && w != keeper_.get()) w->setWindowModified(dirty);
    emit changed();
}

void PdfEditorModel::setShowThumbs(bool show) {
    showThumbs_ = show;
    emit changed();
}

void PdfEditorModel::setSearchOpen(bool open) {
    searchOpen_ = open;
    emit changed();
}

void PdfEditorModel::refresh() {
    pageIndex_ = doc_->pageCount() > 0 ? view_->currentPage() + 1 : 1;
    pageCount_ = doc_->pageCount();
    zoom_ = static_cast<int>(std::lround(view_->scaleFactor() * 100));
    canUndo_ = undo_->canUndo();
    canRedo_ = undo_->canRedo();
    emit changed();
}

bool PdfEditorModel::command(const QString& key) {
    if (key == QLatin1String("=") || key == QLatin1String("+")) {
        view_->setAutoScales(false);
        view_->setScaleFactor(
            std::min(view_->scaleFactor() * 1.25, EditingPdfView::maxScaleFactor));
    } else if (key == QLatin1String("-")) {
        view_->setAutoScales(false);
        view_->setScaleFactor(
            std::max(view_->scaleFactor() / 1.25, EditingPdfView::minScaleFactor));
    } else if (key == QLatin1String("0")) {
        view_->setAutoScales(true);
    } else if (key == QLatin1String("1")) {
        view_->setAutoScales(false);
        view_->setScaleFactor(1);
    } else if (key == QLatin1String("f")) {
        setSearchOpen(true);
    } else if (key == QLatin1String("s")) {
        save();
    } else if (key == QLatin1String("g")) {
        // The next match of a search; find arrives with the find bar.
    } else {
        return false;
    }
    refresh();
    return true;
}

void PdfEditorModel::goToPage(int n) {
    const int count = doc_->pageCount();
    if (count == 0) return;
    view_->goToPage(std::clamp(n, 1, count) - 1);
    refresh();
}

QString PdfEditorModel::suggestedName(const QString& url) {
    const Path path = OutputNaming::url(Path(url.toStdString()), "edited");
    return QString::fromStdString(path.filename().string());
}

bool PdfEditorModel::writeCopy(const QString& file, const std::string& bytes) {
    const QFileInfo info(file);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temp = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // The rename swaps the name only: a document being read under the old name keeps its file.
    ok = ok &&
         ::rename(temp.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool PdfEditorModel::save() {
    view_->commitText();
    const QString suggested = QFileInfo(url_).absoluteDir().filePath(suggestedName(url_));
    const auto chosen = prompts_.savePath(view_->window(), suggested);
    if (!chosen || chosen->isEmpty()) return false;
    std::optional<std::string> bytes = doc_->savedWithChanges();
    if (bytes && doc_->holdsImageStamp())
        bytes = pdf::flattenPdf(*bytes, doc_->password().toStdString());
    if (!bytes || !writeCopy(*chosen, *bytes)) {
        Toast::show(QStringLiteral("Couldn\u2019t save the PDF."));
        return false;
    }
    setDirty(false);
    Toast::show(QStringLiteral("Saved ") + QFileInfo(*chosen).fileName());
    prompts_.reveal(*chosen);
    return true;
}

void PdfEditorModel::drawSignature() {
    const std::optional<QImage> image = prompts_.signature(view_->window());
    if (image && !image->isNull()) {
        view_->setSignature(*image);
    } else if (view_->signature().isNull()) {
        setTool(PDFEditTool::select);
    }
    emit changed();
}

}  // namespace quorvant::app::pdfedit
