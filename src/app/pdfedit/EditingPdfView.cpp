/*
 * Shows one document as a scrolling column of pages and turns mouse and key input into changes to
 * its annotations, form fields and text selection. A press goes by the current tool to placing,
 * markup or selecting; moves update live state such as `moving_`, `livePoints_`, `liveBox_` and
 * `textTo_`, and the release turns that into marks or undo steps. An edit to a mark changes the
 * document, pushes an undo step where there is a stack, raises the page's generation through
 * `invalidate` and calls `onChange`. Painting compares each page's stored image with the current
 * scale and generation and queues a render on the single worker when they differ. Marks and words
 * are held in page points with y upward, while the layout is in pixels with y downward; `toPage`
 * and `fromPage` convert between them.
 */
#include "app/pdfedit/EditingPdfView.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QThreadPool>
#include <QUndoStack>
#include <cmath>

#include "app/OnMain.hpp"
#include "app/design/Palette.hpp"

namespace quorvant::app::pdfedit {

namespace {

// In view pixels, not page points: it stays the same at every scale, so the fit in `relayout`
// subtracts it before dividing by the page width.
constexpr double kGap = EditingPdfView::pageGap;
// X11's lock modifier bit: Caps Lock.
constexpr quint32 kX11LockMask = 0x2;

QColor accent(const QWidget* w) {
    return design::Palette::resolve(design::Token::blue, w);
}

}  // namespace

// Also serves as the sign that no text color was chosen: text typed while `color_` equals this
// yellow is made black.
QColor systemYellow() {
    return QColor(0xFF, 0xCC, 0x00);
}

// ---------------------------------------------------------------------------------------------
// Undo steps. Each undo registers its redo, as the change itself did: a step that put a mark on
// its page takes it off when undone and puts it back when redone.

class MarkCommand : public QUndoCommand {
  public:
    // Shares ownership of the mark, so one that is off its page lives on in the undo stack and can
    // return. The view is a plain pointer, so undo and redo may run only while it exists.
    MarkCommand(EditingPdfView* view, int page, std::shared_ptr<Mark> mark, bool adding,
                const QString& name)
        : QUndoCommand(name), view_(view), page_(page), mark_(std::move(mark)), adding_(adding) {}
    void undo() override { adding_ ? view_->takeOff(page_, mark_) : view_->putOn(page_, mark_); }
    // QUndoStack::push calls redo() at once, but `added` and `remove` have already changed the
    // document by then. `first_` swallows that one call; without it the mark would be put on or
    // taken off twice.
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        adding_ ? view_->putOn(page_, mark_) : view_->takeOff(page_, mark_);
    }

  private:
    EditingPdfView* view_;
    int page_;
    std::shared_ptr<Mark> mark_;
    bool adding_;
    bool first_ = true;
};

// Keeps both whole rectangles instead of an offset, so repeated undo and redo land on exactly the
// same bounds. No page is kept: `applyBounds` finds it by searching for the mark.
class BoundsCommand : public QUndoCommand {
  public:
    BoundsCommand(EditingPdfView* view, std::shared_ptr<Mark> mark, QRectF now, QRectF was)
        : QUndoCommand(QStringLiteral("Move")),
          view_(view),
          mark_(std::move(mark)),
          now_(now),
          was_(was) {}
    void undo() override { view_->applyBounds(mark_, was_); }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        view_->applyBounds(mark_, now_);
    }

  private:
    EditingPdfView* view_;
    std::shared_ptr<Mark> mark_;
    QRectF now_, was_;
    bool first_ = true;
};

// Text and bounds travel together because a text box is measured from its text; restoring only one
// would leave the box at the wrong size.
class ContentsCommand : public QUndoCommand {
  public:
    ContentsCommand(EditingPdfView* view, std::shared_ptr<Mark> mark, QString text, QRectF bounds,
                    QString oldText, QRectF oldBounds)
        : QUndoCommand(QStringLiteral("Edit Text")),
          view_(view),
          mark_(std::move(mark)),
          text_(std::move(text)),
          bounds_(bounds),
          oldText_(std::move(oldText)),
          oldBounds_(oldBounds) {}
    void undo() override { view_->applyContents(mark_, oldText_, oldBounds_); }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        view_->applyContents(mark_, text_, bounds_);
    }

  private:
    EditingPdfView* view_;
    std::shared_ptr<Mark> mark_;
    QString text_;
    QRectF bounds_;
    QString oldText_;
    QRectF oldBounds_;
    bool first_ = true;
};

// ---------------------------------------------------------------------------------------------

void InlineField::keyPressEvent(QKeyEvent* event) {
    // The event stops here because the callback may close the field: `commitText` hides it and
    // schedules its deletion. Since that is deleteLater and not delete, the object still exists
    // when this handler returns.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
        onReturn();
        return;
    }
    if (event->key() == Qt::Key_Escape && onEscape) {
        onEscape();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InlineField::focusOutEvent(QFocusEvent* event) {
    // The base class finishes its own focus handling first, as the callback below may hide the
    // field and give it up.
    QLineEdit::focusOutEvent(event);
    // A pop-up of the field itself (its context menu) keeps the text open.
    if (event->reason() != Qt::PopupFocusReason && onFocusLost) onFocusLost();
}

EditingPdfView::EditingPdfView(std::shared_ptr<EditDocument> document, QWidget* parent)
    : QAbstractScrollArea(parent),
      doc_(std::move(document)),
      color_(systemYellow()),
      pool_(std::make_unique<QThreadPool>()) {
    // One renderer: poppler's document is drawn under one lock anyway.
    pool_->setMaxThreadCount(1);
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a pressed button too: `mouseMoveEvent` picks the cursor shape
    // for the tool from them.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    const int pages = doc_->pageCount();
    // `relayout` takes the page count from `rendered_`, so both lists are sized before it runs.
    // They must stay equally long, as they are indexed by the same page number.
    rendered_.resize(static_cast<std::size_t>(pages));
    generation_.assign(static_cast<std::size_t>(pages), 0);
    relayout();
    // The signals, for whoever drives the surface through PageSurface.
    connect(this, &EditingPdfView::pageChanged, this, [this] { onPageChanged(); });
    connect(this, &EditingPdfView::scaleChanged, this, [this] { onScaleChanged(); });
    connect(this, &EditingPdfView::pageEdited, this, [this](int page) { onPageEdited(page); });
}

EditingPdfView::~EditingPdfView() {
    // Renders still queued or running hold the document themselves; nothing waits for them.
    pool_->clear();
    // clear() drops the renders that have not started; this waits for the one in progress to end.
    pool_->waitForDone();
}

void EditingPdfView::setTool(PDFEditTool tool) {
    // Choosing the tool already in use leaves an open text field and the selection as they are.
    if (tool == tool_) return;
    // Comes before the selection is reset, because committing a new text box selects it; in the
    // other order that selection would survive the change of tool.
    commitText();
    tool_ = tool;
    selection_.reset();
    viewport()->update();
}

void EditingPdfView::select(int page, const std::shared_ptr<Mark>& mark) {
    selection_ = Selected{page, mark};
    viewport()->update();
}

void EditingPdfView::clearSelection() {
    selection_.reset();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Layout and scale

void EditingPdfView::relayout() {
    // Stacks the pages in one column, in content coordinates that ignore scrolling; `pageRect`
    // subtracts the scroll position later. The count comes from `rendered_`, so that list has to
    // be resized before a call when the pages change.
    const int pages = static_cast<int>(rendered_.size());
    // Starting at 1 keeps the division below from dividing by zero when there are no pages.
    double widest = 1;
    bool rescaled = false;
    for (int i = 0; i < pages; ++i) widest = std::max(widest, doc_->pageSize(i).width());
    if (autoScale_) {
        const double avail = viewport()->width() - 2 * kGap;
        // With a widest page of 612 points and 918 pixels free, the scale is 1.5. A view with 10
        // pixels or fewer to spare falls back to 1 instead of a tiny or negative scale. The result
        // is then clamped to the permitted range.
        const double fit = avail > 10 ? avail / widest : 1.0;
        const double s = std::clamp(fit, minScaleFactor, maxScaleFactor);
        if (std::abs(s - scale_) > 1e-9) {
            scale_ = s;
            rescaled = true;
        }
    }
    layout_.clear();
    // At least as wide as the view, so pages narrower than it are centered; when the widest page
    // needs more, the horizontal scroll bar gets a range.
    const double contentWidth = std::max<double>(viewport()->width(), widest * scale_ + 2 * kGap);
    double y = kGap;
    for (int i = 0; i < pages; ++i) {
        const QSizeF s = doc_->pageSize(i) * scale_;
        layout_.emplace_back((contentWidth - s.width()) / 2, y, s.width(), s.height());
        y += s.height() + kGap;
    }
    content_ = QSizeF(contentWidth, y);
    horizontalScrollBar()->setPageStep(viewport()->width());
    // The ranges are set after `layout_` is filled: shrinking one can move the scroll value, which
    // calls `scrollContentsBy`, and that reads the layout to report the current page.
    horizontalScrollBar()->setRange(
        0, std::max(0, int(std::ceil(contentWidth)) - viewport()->width()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(y)) - viewport()->height()));
    // An open text field is tied to a point of a page, which has just moved.
    placeField();
    viewport()->update();
    // Told once the pages stand at the new scale, so that whoever asks for the current page then
    // gets the page now in view.
    if (rescaled) emit scaleChanged();
}

// The scale given here lasts only while `autoScale_` is off, since `relayout` puts the fitted
// scale back otherwise. A value out of range is clamped, not refused.
void EditingPdfView::setScaleFactor(double scale) {
    scale = std::clamp(scale, minScaleFactor, maxScaleFactor);
    const int page = currentPage();
    const QRectF before = pageRect(page);
    // The share of the page that lies above the view's top edge. With the page's top at -300 and a
    // height of 1000 it is 0.3; at twice the scale the view scrolls to 600 pixels below the page's
    // new top. It is negative when the page starts below the edge.
    const double offset = before.isValid() ? -before.top() / before.height() : 0;
    const bool changed = std::abs(scale - scale_) > 1e-9;
    scale_ = scale;
    relayout();
    // The page in view stays in view at the same place within it.
    if (page < static_cast<int>(layout_.size()) && before.isValid()) {
        const QRectF r = layout_[static_cast<std::size_t>(page)];
        verticalScrollBar()->setValue(int(std::lround(r.top() + offset * r.height())));
    }
    if (changed) emit scaleChanged();
}

// Turning it off keeps the present scale; turning it on fits the pages at once.
void EditingPdfView::setAutoScales(bool on) {
    autoScale_ = on;
    if (on) relayout();
}

// In view coordinates, so the result holds only until the next scroll or layout. An index out of
// range gives a null rectangle, which is not valid and intersects nothing; callers rely on both.
QRectF EditingPdfView::pageRect(int page) const {
    if (page < 0 || page >= static_cast<int>(layout_.size())) return {};
    return layout_[static_cast<std::size_t>(page)].translated(-horizontalScrollBar()->value(),
                                                              -verticalScrollBar()->value());
}

// A point in the gap between pages or beside them belongs to no page; `nearestPage` is for callers
// that need one anyway.
std::optional<int> EditingPdfView::pageAt(const QPointF& point) const {
    for (int i = 0; i < static_cast<int>(layout_.size()); ++i) {
        if (pageRect(i).contains(point)) return i;
    }
    return std::nullopt;
}

// Compares squared distances, which are zero inside a page: a point 30 pixels left of a page and
// 40 below it scores 900 + 1600 = 2500. On a tie the earlier page wins. It gives -1 only when
// there are no pages, and callers check for that.
int EditingPdfView::nearestPage(const QPointF& point) const {
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < static_cast<int>(layout_.size()); ++i) {
        const QRectF r = pageRect(i);
        const double dx = std::max({r.left() - point.x(), 0.0, point.x() - r.right()});
        const double dy = std::max({r.top() - point.y(), 0.0, point.y() - r.bottom()});
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The y axis flips here. On a page 792 points high at scale 2, a point 100 pixels below the page's
// top edge is at y = 792 - 50 = 742. The result may lie outside the page; `clampToPage` brings it
// in.
QPointF EditingPdfView::toPage(int page, const QPointF& point) const {
    const QRectF r = pageRect(page);
    const double h = doc_->pageSize(page).height();
    return {(point.x() - r.left()) / scale_, h - (point.y() - r.top()) / scale_};
}

QPointF EditingPdfView::fromPage(int page, const QPointF& point) const {
    const QRectF r = pageRect(page);
    const double h = doc_->pageSize(page).height();
    return {r.left() + point.x() * scale_, r.top() + (h - point.y()) * scale_};
}

QRectF EditingPdfView::fromPage(int page, const QRectF& rect) const {
    // Flipping y puts the rectangle's topLeft, its smallest y, at the bottom on the screen, so the
    // height comes out negative until normalized.
    return QRectF(fromPage(page, rect.topLeft()), fromPage(page, rect.bottomRight())).normalized();
}

int EditingPdfView::currentPage() const {
    if (layout_.empty()) return 0;
    // The page that counts is the one a third of the way down the view, not the one at its top.
    // With a view 900 pixels high scrolled to 1000 the probe is at 1300, and the first page whose
    // bottom plus half a gap reaches that is current.
    const double probe = verticalScrollBar()->value() + viewport()->height() / 3.0;
    for (int i = 0; i < static_cast<int>(layout_.size()); ++i) {
        if (layout_[static_cast<std::size_t>(i)].bottom() + kGap / 2 >= probe) return i;
    }
    return static_cast<int>(layout_.size()) - 1;
}

void EditingPdfView::goToPage(int index) {
    if (index < 0 || index >= static_cast<int>(layout_.size())) return;
    // The scroll bar stops at its maximum, so a page near the end may not reach the top of the
    // view, and `currentPage` can then name another one.
    verticalScrollBar()->setValue(int(layout_[static_cast<std::size_t>(index)].top() - kGap));
    // Called here as well because setValue causes no scroll when the value is unchanged. After a
    // real scroll the second call finds nothing new.
    reportPage();
}

void EditingPdfView::reportPage() {
    const int page = currentPage();
    if (page != lastPage_) {
        // Stored before the signal goes out, so a receiver that scrolls the view in answer does
        // not get the same page reported again.
        lastPage_ = page;
        emit pageChanged();
    }
}

void EditingPdfView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void EditingPdfView::scrollContentsBy(int, int) {
    placeField();
    // The text field moves with its page, but a form field's editor got its geometry once, in
    // `editField`. It would stay behind over the wrong place, so its text is committed and it
    // closes.
    if (formEditor_ && formPage_ >= 0) commitFormField();
    viewport()->update();
    reportPage();
}

// ---------------------------------------------------------------------------------------------
// Rendering

void EditingPdfView::invalidate(int page) {
    // The -1 that `pageOf` gives for a mark on no page ends here too.
    if (page < 0 || page >= static_cast<int>(generation_.size())) return;
    // Makes the stored image out of date without dropping it: the old picture is still painted
    // until the new render arrives.
    ++generation_[static_cast<std::size_t>(page)];
    viewport()->update();
    emit pageEdited(page);
}

// Searches by identity through the pages in order, so pages whose marks were not read yet are read
// on the way. Where the page is known, `invalidate(int)` avoids this.
int EditingPdfView::pageOf(const Mark& mark) {
    for (int i = 0; i < static_cast<int>(rendered_.size()); ++i) {
        for (const auto& m : doc_->marks(i)) {
            if (m.get() == &mark) return i;
        }
    }
    return -1;
}

void EditingPdfView::invalidate(const Mark& mark) {
    invalidate(pageOf(mark));
}

void EditingPdfView::requestRenders() {
    // Pages up to 200 pixels above or below the view are rendered ahead, so that a short scroll
    // finds them drawn.
    const QRectF view = QRectF(viewport()->rect()).adjusted(0, -200, 0, 200);
    const double dpr = devicePixelRatioF();
    for (int i = 0; i < static_cast<int>(rendered_.size()); ++i) {
        if (!pageRect(i).intersects(view)) continue;
        Rendered& r = rendered_[static_cast<std::size_t>(i)];
        const int gen = generation_[static_cast<std::size_t>(i)];
        // At most one render per page is under way. A change made meanwhile queues nothing; when
        // the older image lands, its scale or generation does not match, and the repaint it
        // triggers comes back here and asks for a new one.
        if (r.pending || (r.scale == scale_ && r.generation == gen)) continue;
        r.pending = true;
        const double scale = scale_;
        // The worker only carries this pointer; it is tested in the `onMain` callback, where it is
        // null if the view has gone. The document is held by a shared pointer, so it outlives the
        // render even then.
        QPointer<EditingPdfView> self(this);
        auto doc = doc_;
        pool_->start([self, doc, i, scale, gen, dpr] {
            QImage image = doc->render(i, scale, dpr);
            onMain([self, i, scale, gen, image = std::move(image)]() mutable {
                // The document may have lost pages since.
                if (!self || i >= static_cast<int>(self->rendered_.size())) return;
                Rendered& slot = self->rendered_[static_cast<std::size_t>(i)];
                slot.pending = false;
                slot.image = std::move(image);
                // The scale and generation are those the render was asked for, not the present
                // ones. Storing the present ones would pass an outdated picture off as current.
                slot.scale = scale;
                slot.generation = gen;
                self->viewport()->update();
            });
        });
    }
}

// Judges only the pages that meet the view itself, without the margin rendered ahead, so it can be
// true while a page just outside is still being drawn. With no page in view it is true as well.
bool EditingPdfView::renderedAll() const {
    const QRectF view = QRectF(viewport()->rect());
    for (int i = 0; i < static_cast<int>(rendered_.size()); ++i) {
        if (!pageRect(i).intersects(view)) continue;
        const Rendered& r = rendered_[static_cast<std::size_t>(i)];
        if (r.scale != scale_ || r.generation != generation_[static_cast<std::size_t>(i)] ||
            r.pending)
            return false;
    }
    return true;
}

void EditingPdfView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), design::Palette::resolve(design::Token::gray300, this));
    // Renders are asked for while painting, so whatever changes the scale, the scroll position or
    // a generation only has to call update() on the viewport.
    requestRenders();
    const QRectF view = QRectF(viewport()->rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < static_cast<int>(rendered_.size()); ++i) {
        const QRectF r = pageRect(i);
        if (!r.intersects(view)) continue;
        // Shadow, then the sheet, then its picture (an older one scaled while a new one renders).
        for (int k = 1; k <= 4; ++k)
            p.fillRect(r.translated(0, k * 0.75).adjusted(-k * 0.5, 0, k * 0.5, k * 0.5),
                       QColor(0, 0, 0, 14));
        p.fillRect(r, Qt::white);
        const Rendered& img = rendered_[static_cast<std::size_t>(i)];
        if (!img.image.isNull()) p.drawImage(r, img.image);
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Found text: all matches in yellow at half strength, the current one as a selection.
    QColor found = systemYellow();
    found.setAlphaF(0.5f);
    for (const Found& f : highlights_) {
        // The current match is usually among the highlights; it is left out here so that the
        // yellow does not lie under its own color.
        if (current_ && current_->page == f.page && current_->rect == f.rect) continue;
        const QRectF r = fromPage(f.page, f.rect);
        if (r.intersects(view)) p.fillRect(r, found);
    }
    if (current_)
        p.fillRect(fromPage(current_->page, current_->rect), QColor(0x00, 0x7A, 0xFF, 110));
    // The text selection.
    const QColor sel = QColor(0x00, 0x7A, 0xFF, 70);
    for (const auto& [page, rect] : selectionLines()) p.fillRect(fromPage(page, rect), sel);
    // The selected annotation, and its resize handle.
    if (selection_) {
        // The margin of 3 is in view pixels at every scale. `grabHandle` builds the same outline
        // to find the handle, so the two must change together.
        const QRectF outline =
            fromPage(selection_->page, selection_->mark->bounds).adjusted(-3, -3, 3, 3);
        p.setPen(QPen(accent(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outline, 3, 3);
        if (isResizable(*selection_->mark)) {
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(outline.right(), outline.bottom()), 5, 5);
        }
    }
    // A stroke needs two points to have a line. The release applies the same limit, so a mere
    // click with the pen neither shows nor adds anything.
    if (dragPage_ >= 0 && livePoints_.size() > 1) {
        QPainterPath path(fromPage(dragPage_, livePoints_.front()));
        for (std::size_t k = 1; k < livePoints_.size(); ++k)
            path.lineTo(fromPage(dragPage_, livePoints_[k]));
        // 2.5 points wide, as the mark `addInk` makes from it, so the stroke keeps its width when
        // the button is released. The live box below matches its mark's 2 points in the same way.
        p.setPen(QPen(color_, 2.5 * scale_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    if (dragPage_ >= 0 && liveBox_) {
        p.setPen(QPen(color_, 2 * scale_));
        p.setBrush(Qt::NoBrush);
        p.drawRect(fromPage(dragPage_, *liveBox_));
    }
}

void EditingPdfView::documentReplaced() {
    // Everything tied to a page number or a mark of the replaced document is dropped. Open text is
    // cancelled, not committed, as its page may now be another one or be gone.
    cancelText();
    if (formEditor_) {
        formEditor_->hide();
        formEditor_->deleteLater();
        formEditor_ = nullptr;
        formPage_ = formIndex_ = -1;
    }
    selection_.reset();
    textFrom_.reset();
    textTo_.reset();
    selectingText_ = false;
    highlights_.clear();
    current_.reset();
    words_.clear();
    dragPage_ = -1;
    livePoints_.clear();
    liveBox_.reset();
    dragStart_.reset();
    moving_.reset();
    const int pages = doc_->pageCount();
    // Fresh slots; a render still running for the old document lands in a slot whose
    // generation it cannot match, so the page is drawn again.
    rendered_.assign(static_cast<std::size_t>(pages), Rendered{});
    // One number above every generation in use: from 3, 0 and 5 all pages get 6. A render asked
    // for earlier carries at most 5 and so cannot pass as current.
    int next = 0;
    for (int g : generation_) next = std::max(next, g + 1);
    generation_.assign(static_cast<std::size_t>(pages), next);
    relayout();
    // No page has this number, so `pageChanged` goes out even when the current page keeps its
    // index.
    lastPage_ = -1;
    reportPage();
}

void EditingPdfView::setHighlights(std::vector<Found> found) {
    highlights_ = std::move(found);
    viewport()->update();
}

// Appends, so matches can be handed over in parts; an empty part causes no repaint.
void EditingPdfView::addHighlights(const std::vector<Found>& found) {
    if (found.empty()) return;
    highlights_.insert(highlights_.end(), found.begin(), found.end());
    viewport()->update();
}

void EditingPdfView::setCurrentMatch(std::optional<Found> match) {
    current_ = std::move(match);
    if (current_ && current_->page >= 0 && current_->page < static_cast<int>(layout_.size())) {
        // Scrolled so the match stands a third down the view, unless it is in view already.
        const QRectF r = fromPage(current_->page, current_->rect);
        if (!QRectF(viewport()->rect()).contains(r)) {
            // The rectangle is in view coordinates, so the scroll value is added to get its place
            // in the content. Scrolled to 1000, with a match at 1500 in a view 900 high, the new
            // value is 1000 + 1500 - 300 = 2200.
            const double y = verticalScrollBar()->value() + r.top() - viewport()->height() / 3.0;
            verticalScrollBar()->setValue(int(std::lround(y)));
            const double x =
                horizontalScrollBar()->value() + r.center().x() - viewport()->width() / 2.0;
            // The rectangle was measured before the vertical scroll, which does not change its x,
            // so it still serves here. Sideways the view moves only when the match sticks out, and
            // then centers it.
            if (r.left() < 0 || r.right() > viewport()->width())
                horizontalScrollBar()->setValue(int(std::lround(x)));
        }
    }
    viewport()->update();
    reportPage();
}

// ---------------------------------------------------------------------------------------------
// Hit testing and the primitive changes

bool EditingPdfView::isResizable(const Mark& mark) {
    // Other kinds can at most be moved: they get no handle in `paintEvent`, and `grabHandle` turns
    // them down.
    return mark.imageStamp || mark.type == QLatin1String("Square") ||
           mark.type == QLatin1String("Circle") || mark.type == QLatin1String("FreeText");
}

bool EditingPdfView::isFixedInPlace(const Mark& mark) {
    // Marks of these types can be selected or opened but not moved; both dragging and the arrow
    // keys ask here.
    static const QStringList fixed{"Widget",    "Highlight", "Underline",
                                   "StrikeOut", "Link",      "Popup"};
    return fixed.contains(mark.type);
}

std::optional<EditingPdfView::Selected> EditingPdfView::hit(const QPointF& point) {
    const auto page = pageAt(point);
    if (!page) return std::nullopt;
    const QPointF p = toPage(*page, point);
    const auto& marks = doc_->marks(*page);
    // Walks from the last mark to the first, because a mark added later lies over the earlier ones
    // and should be the one hit. Popups and links are passed over, so a mark beneath them can
    // still be reached.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        const Mark& m = **it;
        if (m.type == QLatin1String("Popup") || m.type == QLatin1String("Link")) continue;
        // The margin of 4 is in page points, so on the screen it grows with the scale: 8 pixels at
        // scale 2.
        if (m.bounds.adjusted(-4, -4, 4, 4).contains(p)) return Selected{*page, *it};
    }
    return std::nullopt;
}

// `putOn`, `takeOff`, `applyBounds` and `applyContents` are what the undo commands call. They push
// no step of their own; if they did, undoing would add to the stack it is working through.
void EditingPdfView::putOn(int page, const std::shared_ptr<Mark>& mark) {
    doc_->add(page, mark);
    invalidate(page);
    onChange();
}

void EditingPdfView::takeOff(int page, const std::shared_ptr<Mark>& mark) {
    doc_->remove(page, mark);
    // A selected mark that leaves its page would otherwise keep its outline and could be moved or
    // deleted again.
    if (selection_ && selection_->mark == mark) {
        selection_.reset();
        viewport()->update();
    }
    invalidate(page);
    onChange();
}

void EditingPdfView::applyBounds(const std::shared_ptr<Mark>& mark, const QRectF& bounds) {
    doc_->setBounds(*mark, bounds);
    // The undo step knows only the mark, so its page is looked up.
    invalidate(*mark);
    onChange();
}

void EditingPdfView::applyContents(const std::shared_ptr<Mark>& mark, const QString& text,
                                   const QRectF& b) {
    doc_->setContents(*mark, text, b);
    invalidate(*mark);
    onChange();
}

void EditingPdfView::added(int page, const std::shared_ptr<Mark>& mark, const QString& name) {
    // A mark with a live annotation is on its page already and must not be added twice.
    if (!mark->live) doc_->add(page, mark);
    invalidate(page);
    if (undo_) undo_->push(new MarkCommand(this, page, mark, true, name));
    onChange();
}

// Takes the mark by reference and resets `selection_` before its last use of it, so callers pass a
// pointer of their own, never `selection_->mark` itself.
void EditingPdfView::remove(int page, const std::shared_ptr<Mark>& mark, const QString& name) {
    doc_->remove(page, mark);
    if (selection_ && selection_->mark == mark) {
        selection_.reset();
        viewport()->update();
    }
    invalidate(page);
    // A mark that cannot be added again gets no undo step, since undoing would have to put it
    // back.
    if (undo_ && mark->rebuildable) undo_->push(new MarkCommand(this, page, mark, false, name));
    onChange();
}

// The former bounds are passed in because after a drag the mark already has the new ones:
// `mouseMoveEvent` has been changing it all along.
void EditingPdfView::setBounds(const std::shared_ptr<Mark>& mark, const QRectF& bounds,
                               const QRectF& was) {
    // `was` may be the mark's own bounds, which the change overwrites.
    const QRectF before = was;
    doc_->setBounds(*mark, bounds);
    if (undo_) undo_->push(new BoundsCommand(this, mark, bounds, before));
    invalidate(*mark);
    onChange();
}

void EditingPdfView::setContents(const std::shared_ptr<Mark>& mark, const QString& text,
                                 const QRectF& bounds) {
    // Read before the document changes the mark, as the undo step needs both old values.
    const QString oldText = mark->contents;
    const QRectF oldBounds = mark->bounds;
    doc_->setContents(*mark, text, bounds);
    if (undo_) undo_->push(new ContentsCommand(this, mark, text, bounds, oldText, oldBounds));
    invalidate(*mark);
    onChange();
}

void EditingPdfView::deleteSelection() {
    // A widget stands for a form field, which can be filled in here but not deleted.
    if (!selection_ || selection_->mark->type == QLatin1String("Widget")) return;
    // An annotation of a kind this editor cannot put back is kept: its deletion could not be
    // undone.
    if (!selection_->mark->rebuildable) return;
    // A copy, because `remove` resets `selection_` while it still uses the mark it was given.
    const Selected s = *selection_;
    remove(s.page, s.mark, QStringLiteral("Delete"));
}

// ---------------------------------------------------------------------------------------------
// Pointer

QPointF EditingPdfView::clampToPage(int page, const QPointF& p) const {
    // Keeps what is drawn or placed within the page, so a drag that leaves it runs along the edge.
    const QSizeF s = doc_->pageSize(page);
    return {std::clamp(p.x(), 0.0, s.width()), std::clamp(p.y(), 0.0, s.height())};
}

void EditingPdfView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    press(event, 1);
}

void EditingPdfView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt sends this in place of the second press, so a double click arrives as `press` with 1 and
    // then with 2; the first has already selected the mark.
    press(event, 2);
}

void EditingPdfView::press(QMouseEvent* event, int clicks) {
    setFocus(Qt::MouseFocusReason);
    // Open edits are committed before the press is judged, so the hit test sees the marks as they
    // are afterwards, including a text box just finished.
    commitText();
    if (formEditor_) commitFormField();
    const QPointF point = event->position();
    // The handle is tried first: it reaches outside the mark's bounds, where the hit test could
    // find another mark or none.
    if ((tool_ == PDFEditTool::select || tool_ == PDFEditTool::sign) && selection_ &&
        grabHandle(point))
        return;
    if (isPlacing(tool_)) {
        placePress(point);
        return;
    }
    if (isMarkup(tool_)) {
        selection_.reset();
        viewport()->update();
        startTextSelection(point);
        return;
    }
    selectPress(point, clicks);
}

// Needs a selection; `press` checks that. The target is 18 pixels square around the corner, larger
// than the drawn circle of 10, and does not grow with the scale.
bool EditingPdfView::grabHandle(const QPointF& point) {
    const Selected s = *selection_;
    if (!isResizable(*s.mark)) return false;
    const QRectF outline = fromPage(s.page, s.mark->bounds).adjusted(-3, -3, 3, 3);
    // On screen the lower right corner: the page's greatest x and smallest y.
    const QRectF target =
        QRectF(outline.right() - 5, outline.bottom() - 5, 10, 10).adjusted(-4, -4, 4, 4);
    if (!target.contains(point)) return false;
    moving_ = Moving{s.mark->bounds, toPage(s.page, point), true};
    return true;
}

void EditingPdfView::placePress(const QPointF& point) {
    std::optional<int> page = pageAt(point);
    if (!page) {
        // A press beside the pages counts for the nearest one, and the clamp below moves the point
        // onto its edge.
        const int near = nearestPage(point);
        if (near < 0) return;
        page = near;
    }
    const QPointF p = clampToPage(*page, toPage(*page, point));
    selection_.reset();
    viewport()->update();
    switch (tool_) {
        case PDFEditTool::box:
            dragPage_ = *page;
            dragStart_ = p;
            // Empty until the pointer moves; the release drops a box that is not more than 3
            // points both ways.
            liveBox_ = QRectF(p, QSizeF(0, 0));
            break;
        case PDFEditTool::pen:
            dragPage_ = *page;
            dragStart_ = p;
            livePoints_ = {p};
            break;
        case PDFEditTool::text:
        case PDFEditTool::note:
            beginText(*page, p, nullptr);
            break;
        case PDFEditTool::sign: {
            // A press on a signature already placed picks it up for moving instead of putting
            // another on top of it.
            if (const auto h = hit(point); h && h->mark->imageStamp) {
                select(h->page, h->mark);
                moving_ = Moving{h->mark->bounds, p, false};
                break;
            }
            if (signature_.isNull()) {
                onToolKey(PDFEditTool::sign);
                break;
            }
            const QSizeF size = signature_.deviceIndependentSize();
            const double width = 160;
            // Always 160 points wide, with the height following the image: 400 by 100 becomes 160
            // by 40. The lower limit of 1 guards the division against an image without width.
            const double height = size.height() * width / std::max(size.width(), 1.0);
            auto mark = std::make_shared<Mark>();
            mark->type = QStringLiteral("Stamp");
            mark->bounds = QRectF(p.x() - width / 2, p.y() - height / 2, width, height);
            mark->image = signature_;
            mark->imageStamp = true;
            mark->color = QColor();
            mark->lineWidth = 0;
            added(*page, mark, QStringLiteral("Signature"));
            select(*page, mark);
            // The same press can go on to drag the new signature. If it does, the release pushes a
            // move step after the one for adding; if it doesn't, the bounds are unchanged and
            // nothing more is pushed.
            moving_ = Moving{mark->bounds, p, false};
            break;
        }
        default:
            break;
    }
}

void EditingPdfView::selectPress(const QPointF& point, int clicks) {
    const auto h = hit(point);
    // A form field is never selected: the press goes straight to filling it in or toggling it.
    if (h && h->mark->type == QLatin1String("Widget")) {
        selection_.reset();
        viewport()->update();
        editField(h->page, *h->mark);
        return;
    }
    if (!h) {
        selection_.reset();
        viewport()->update();
        startTextSelection(point);
        return;
    }
    select(h->page, h->mark);
    if (clicks == 2 && h->mark->type == QLatin1String("FreeText")) {
        // With y upward, the rectangle's bottom() is its greatest y, the upper edge on the page.
        // `textBounds` hangs the box down from that point, so editing keeps the upper left corner
        // in place.
        beginText(h->page, QPointF(h->mark->bounds.left(), h->mark->bounds.bottom()), h->mark);
        return;
    }
    if (isFixedInPlace(*h->mark)) return;
    moving_ = Moving{h->mark->bounds, toPage(h->page, point), false};
}

void EditingPdfView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (!(event->buttons() & Qt::LeftButton)) {
        switch (tool_) {
            case PDFEditTool::text:
            case PDFEditTool::note:
                viewport()->setCursor(Qt::IBeamCursor);
                break;
            case PDFEditTool::box:
            case PDFEditTool::pen:
                viewport()->setCursor(Qt::CrossCursor);
                break;
            default:
                viewport()->unsetCursor();
                break;
        }
        return;
    }
    if (moving_ && selection_) {
        const Selected s = *selection_;
        const QPointF at = toPage(s.page, point);
        // Measured from where the drag began and applied to the original bounds, so many small
        // moves add up to no rounding error and a size held at its minimum recovers when the
        // pointer returns.
        const double dx = at.x() - moving_->start.x();
        const double dy = at.y() - moving_->start.y();
        const QRectF o = moving_->origin;
        QRectF next;
        if (moving_->resize) {
            // Never narrower than 16 points or lower than 12. A signature takes its height from
            // the width alone: 100 by 50 dragged 60 to the right becomes 160 by 80. For other
            // marks `dy` is negative when dragging down, so a height of 50 with `dy` at -20
            // becomes 70.
            const double width = std::max(o.width() + dx, 16.0);
            const double height = s.mark->imageStamp ? o.height() * width / std::max(o.width(), 1.0)
                                                     : std::max(o.height() - dy, 12.0);
            // The top left corner stays; the lower right corner follows the pointer.
            next = QRectF(o.left(), o.bottom() - height, width, height);
        } else {
            next = o.translated(dx, dy);
        }
        // Goes to the document directly, not through this class's `setBounds`, so a drag leaves
        // one undo step, pushed on release, instead of one for every move.
        doc_->setBounds(*s.mark, next);
        invalidate(s.page);
        return;
    }
    if (dragPage_ >= 0 && dragStart_) {
        const QPointF q = clampToPage(dragPage_, toPage(dragPage_, point));
        if (tool_ == PDFEditTool::pen) {
            // 0.75 divided by the scale is three quarters of a screen pixel at any scale; nearer
            // points would add data without a visible change.
            if (livePoints_.empty() ||
                std::hypot(q.x() - livePoints_.back().x(), q.y() - livePoints_.back().y()) >=
                    0.75 / scale_) {
                livePoints_.push_back(q);
                viewport()->update();
            }
        } else {
            // The smaller corner and absolute sizes keep the box valid in whichever direction it
            // is drawn.
            liveBox_ = QRectF(std::min(dragStart_->x(), q.x()), std::min(dragStart_->y(), q.y()),
                              std::abs(q.x() - dragStart_->x()), std::abs(q.y() - dragStart_->y()));
            viewport()->update();
        }
        return;
    }
    if (selectingText_) {
        // The nearest word is taken, so the selection keeps following the pointer between lines
        // and beyond the text.
        if (const auto w = wordAt(point, true)) {
            textTo_ = w;
            viewport()->update();
        }
    }
}

void EditingPdfView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (moving_) {
        const Moving m = *moving_;
        moving_.reset();
        if (selection_) {
            // A click without a move leaves the bounds equal to the origin and so pushes no undo
            // step.
            if (selection_->mark->bounds != m.origin)
                setBounds(selection_->mark, selection_->mark->bounds, m.origin);
            return;
        }
    }
    // No pen stroke or box was under way, so this ends a text selection; with a markup tool the
    // selected text now becomes marks.
    if (dragPage_ < 0) {
        selectingText_ = false;
        if (isMarkup(tool_)) markupSelection();
        return;
    }
    if (tool_ == PDFEditTool::pen && livePoints_.size() > 1) addInk(livePoints_, dragPage_);
    if (tool_ == PDFEditTool::box && liveBox_ && liveBox_->width() > 3 && liveBox_->height() > 3) {
        auto mark = std::make_shared<Mark>();
        mark->type = QStringLiteral("Square");
        mark->bounds = *liveBox_;
        mark->color = color_;
        mark->lineWidth = 2;
        added(dragPage_, mark, QStringLiteral("Box"));
    }
    dragPage_ = -1;
    dragStart_.reset();
    livePoints_.clear();
    liveBox_.reset();
    viewport()->update();
}

// Needs at least one point; the release passes two or more.
void EditingPdfView::addInk(const std::vector<QPointF>& points, int page) {
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    auto mark = std::make_shared<Mark>();
    mark->type = QStringLiteral("Ink");
    // Padded by 5 points on each side. Points from x = 100 to 140 give bounds from 95 to 145, and
    // the first point is then stored as 5, since `ink` counts from the origin of the bounds.
    mark->bounds = QRectF(minX - 5, minY - 5, maxX - minX + 10, maxY - minY + 10);
    for (const QPointF& p : points) mark->ink.push_back(p - mark->bounds.topLeft());
    mark->color = color_;
    mark->lineWidth = 2.5;
    added(page, mark, QStringLiteral("Drawing"));
}

void EditingPdfView::markupSelection() {
    const QString text = selectedText();
    // A selection of nothing but spaces marks nothing and is cleared.
    if (text.trimmed().isEmpty()) {
        clearTextSelection();
        return;
    }
    const QString type = tool_ == PDFEditTool::underline ? QStringLiteral("Underline")
                         : tool_ == PDFEditTool::strike  ? QStringLiteral("StrikeOut")
                                                         : QStringLiteral("Highlight");
    // Each line of the selection becomes a mark with its own undo step, so undo takes a markup
    // over three lines back one line at a time.
    for (const auto& [page, rect] : selectionLines()) {
        auto mark = std::make_shared<Mark>();
        mark->type = type;
        mark->bounds = rect;
        mark->color = color_;
        // Partly transparent, so the text under it stays readable.
        if (tool_ == PDFEditTool::highlight) mark->color.setAlphaF(0.45f);
        added(page, mark, help(tool_));
    }
    clearTextSelection();
}

// ---------------------------------------------------------------------------------------------
// Text selection of the page text

const std::vector<TextWord>& EditingPdfView::wordsOf(int page) {
    // A page's words are read once and kept until `documentReplaced` clears them; word indexes in
    // the text selection refer to this list and lose their meaning with it.
    auto it = words_.find(page);
    if (it == words_.end()) it = words_.emplace(page, doc_->words(page)).first;
    return it->second;
}

std::optional<EditingPdfView::TextPoint> EditingPdfView::wordAt(const QPointF& point,
                                                                bool nearest) {
    const int page = pageAt(point).value_or(nearestPage(point));
    if (page < 0) return std::nullopt;
    const QPointF p = toPage(page, point);
    const auto& words = wordsOf(page);
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const QRectF& b = words[static_cast<std::size_t>(i)].box;
        if (b.contains(p)) return TextPoint{page, i};
        // Distance across lines counts more than along one.
        const double dx = std::max({b.left() - p.x(), 0.0, p.x() - b.right()});
        const double dy = std::max({b.top() - p.y(), 0.0, p.y() - b.bottom()});
        // A word 30 points away along the line scores 30, while one 10 points above scores 40, so
        // the pointer stays on its line even where the next line is nearer.
        const double d = dx + dy * 4;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (!nearest || best < 0) return std::nullopt;
    return TextPoint{page, best};
}

// A press only anchors the selection; the text is selected once the pointer moves, so a plain
// click selects nothing.
void EditingPdfView::startTextSelection(const QPointF& point) {
    textTo_.reset();
    // A press off the pages anchors nothing, though `wordAt` alone would have taken the nearest
    // page.
    textFrom_ = pageAt(point) ? wordAt(point, true) : std::nullopt;
    selectingText_ = textFrom_.has_value();
    viewport()->update();
}

std::vector<std::pair<int, QRectF>> EditingPdfView::selectionLines() const {
    std::vector<std::pair<int, QRectF>> lines;
    if (!textFrom_ || !textTo_) return lines;
    TextPoint a = *textFrom_, b = *textTo_;
    // Ordered by page, then by word, so a selection dragged backward gives the same lines as one
    // dragged forward.
    if (std::tie(b.page, b.word) < std::tie(a.page, a.word)) std::swap(a, b);
    // Reading a page's words can fill the cache, which this const method may not do itself.
    auto* self = const_cast<EditingPdfView*>(this);
    for (int page = a.page; page <= b.page; ++page) {
        const auto& words = self->wordsOf(page);
        const int first = page == a.page ? a.word : 0;
        // On pages before the last one the selection runs to the final word. A page without words
        // gives -1, and the loop does not run.
        const int last = page == b.page ? b.word : static_cast<int>(words.size()) - 1;
        std::optional<QRectF> line;
        for (int i = first; i <= last && i < static_cast<int>(words.size()); ++i) {
            const QRectF& box = words[static_cast<std::size_t>(i)].box;
            // A word on the same line overlaps the line's height by more than half.
            if (line) {
                const double overlap =
                    std::min(line->bottom(), box.bottom()) - std::max(line->top(), box.top());
                // A line from 100 to 112 and a word from 102 to 114 overlap by 10, more than half
                // of 12, so they join. A word starting more than a point left of the line's start
                // opens a new rectangle even at the same height.
                if (overlap > 0.5 * std::min(line->height(), box.height()) &&
                    box.left() >= line->left() - 1) {
                    line = line->united(box);
                    continue;
                }
                lines.emplace_back(page, *line);
            }
            line = box;
        }
        // The last line of a page has no following word to close it, so it is added here; lines
        // never run on across pages.
        if (line) lines.emplace_back(page, *line);
    }
    return lines;
}

QString EditingPdfView::selectedText() const {
    if (!textFrom_ || !textTo_) return {};
    TextPoint a = *textFrom_, b = *textTo_;
    // The range is worked out as in `selectionLines`, so the text copied is the text shown as
    // selected; the two must stay alike.
    if (std::tie(b.page, b.word) < std::tie(a.page, a.word)) std::swap(a, b);
    auto* self = const_cast<EditingPdfView*>(this);
    QString text;
    for (int page = a.page; page <= b.page; ++page) {
        const auto& words = self->wordsOf(page);
        const int first = page == a.page ? a.word : 0;
        const int last = page == b.page ? b.word : static_cast<int>(words.size()) - 1;
        for (int i = first; i <= last && i < static_cast<int>(words.size()); ++i) {
            const TextWord& w = words[static_cast<std::size_t>(i)];
            text += w.text;
            // A word without a space after it is followed by a line break, except the last one, so
            // the text does not end in a separator.
            if (i < last) text += w.spaceAfter ? QStringLiteral(" ") : QStringLiteral("\n");
        }
        if (page < b.page) text += QLatin1Char('\n');
    }
    return text;
}

void EditingPdfView::selectAllText() {
    // Both ends must name a real word, so pages without words are skipped at either end. When no
    // page has any, the selection stays as it was.
    const int pages = static_cast<int>(rendered_.size());
    int lastPage = -1;
    for (int i = pages - 1; i >= 0 && lastPage < 0; --i) {
        if (!wordsOf(i).empty()) lastPage = i;
    }
    int firstPage = -1;
    for (int i = 0; i < pages && firstPage < 0; ++i) {
        if (!wordsOf(i).empty()) firstPage = i;
    }
    if (firstPage < 0) return;
    textFrom_ = TextPoint{firstPage, 0};
    textTo_ = TextPoint{lastPage, static_cast<int>(wordsOf(lastPage).size()) - 1};
    viewport()->update();
}

void EditingPdfView::clearTextSelection() {
    textFrom_.reset();
    textTo_.reset();
    selectingText_ = false;
    viewport()->update();
}

void EditingPdfView::copy() {
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it holds.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Form fields: a text field is typed into in place, a check box toggles.

void EditingPdfView::editField(int page, const Mark& widget) {
    // A check box changes at once, a text field opens an editor, and other kinds are left alone.
    // Changes to fields push no undo step.
    switch (doc_->fieldKind(page, widget.field)) {
        case EditDocument::FieldKind::check:
            doc_->toggleField(page, widget.field);
            invalidate(page);
            onChange();
            return;
        case EditDocument::FieldKind::text:
            break;
        default:
            return;
    }
    auto* editor = new QLineEdit(viewport());
    editor->setText(doc_->fieldText(page, widget.field));
    editor->setGeometry(fromPage(page, widget.bounds).toAlignedRect());
    QFont f = editor->font();
    // Six tenths of the field's height on the screen, but at least 8 pixels: a field 20 points
    // high at scale 1.5 gets 18.
    f.setPixelSize(std::max(8, int(std::lround(widget.bounds.height() * scale_ * 0.6))));
    editor->setFont(f);
    formEditor_ = editor;
    formPage_ = page;
    formIndex_ = widget.field;
    connect(editor, &QLineEdit::returnPressed, this, [this] {
        commitFormField();
        setFocus();
    });
    // Qt sends this both on Return and when the focus leaves. `commitFormField` clears
    // `formEditor_` first, so after a Return this finds nothing to do.
    connect(editor, &QLineEdit::editingFinished, this, [this] {
        if (formEditor_ && !formEditor_->hasFocus()) commitFormField();
    });
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
}

void EditingPdfView::commitFormField() {
    QLineEdit* editor = formEditor_;
    if (!editor) return;
    // Cleared before the editor is hidden: hiding takes its focus away, which can send
    // editingFinished and lead back here.
    formEditor_ = nullptr;
    const int page = formPage_, index = formIndex_;
    formPage_ = formIndex_ = -1;
    // Unchanged text is not written, so merely opening a field does not count as an edit.
    if (doc_->fieldText(page, index) != editor->text()) {
        doc_->setFieldText(page, index, editor->text());
        invalidate(page);
        onChange();
    }
    editor->hide();
    editor->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// In-place text

QFont EditingPdfView::textBoxFont() {
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(14);
    return font;
}

QRectF EditingPdfView::textBounds(const QString& text, const QFont& given, const QPointF& anchor) {
    // Page points are measured as pixels of the same size.
    QFont font = given;
    // One pixel stands for one page point, so the box does not depend on the screen's resolution
    // or the scale. A font without a point size is measured at 14.
    font.setPixelSize(
        std::max(1, int(std::lround(given.pointSizeF() > 0 ? given.pointSizeF() : 14.0))));
    const QSizeF size = QFontMetricsF(font).size(0, text);
    const double height = std::ceil(size.height()) + 6;
    const double width = std::ceil(size.width()) + 10;
    // The box hangs down from the anchor, its upper left corner. With the anchor at y = 700 and
    // text 17 points high, the height is 23 and the box spans 677 to 700.
    return {anchor.x(), anchor.y() - height, width, height};
}

// A null mark starts a new text or note; otherwise the given mark is edited. Any field already
// open has to be committed first, as `press` does, because `field_` and `editing_` hold just one.
void EditingPdfView::beginText(int page, const QPointF& at, const std::shared_ptr<Mark>& mark) {
    auto* f = new InlineField(viewport());
    f->setText(mark ? mark->contents : QString());
    QFont font = f->font();
    font.setPixelSize(std::max(1, int(std::lround(14 * scale_))));
    f->setFont(font);
    QColor ink;
    if (tool_ == PDFEditTool::note) {
        ink = palette().color(QPalette::Text);
    } else if (mark && mark->fontColor.isValid()) {
        ink = mark->fontColor;
    } else {
        // The same choice is made for the mark in `commitText`, so the text keeps its color once
        // committed.
        ink = color_ == systemYellow() ? QColor(Qt::black) : color_;
    }
    QPalette pal = f->palette();
    pal.setColor(QPalette::Text, ink);
    f->setPalette(pal);
    f->setPlaceholderText(tool_ == PDFEditTool::note ? QStringLiteral("Note")
                                                     : QStringLiteral("Type here"));
    f->onReturn = [this] {
        commitText();
        setFocus();
    };
    f->onEscape = [this] { cancelText(); };
    // Leaving the field keeps what was typed; only Escape drops it.
    f->onFocusLost = [this] { commitText(); };
    const double width = mark ? std::max(220.0, mark->bounds.width() * scale_ + 12) : 220.0;
    // Must be the same height that `placeField` computes: at scale 2 it is 42 + 6 = 48 pixels.
    f->resize(int(width), int(std::ceil(14 * scale_ * 1.5) + 6));
    field_ = f;
    // Whether this is a note is recorded now, so the commit does not depend on the tool in use at
    // that time. `placeField` does nothing until both members are set.
    editing_ = Editing{page, at, mark, tool_ == PDFEditTool::note && !mark};
    placeField();
    f->show();
    f->setFocus(Qt::OtherFocusReason);
}

void EditingPdfView::placeField() {
    if (!field_ || !editing_) return;
    // Worked out again on each call, since the scale may have changed since the field was opened;
    // the width is kept.
    const int height = int(std::ceil(14 * scale_ * 1.5) + 6);
    const QPointF p = fromPage(editing_->page, editing_->at);
    field_->setGeometry(int(std::lround(p.x() - 3)), int(std::lround(p.y() - height)),
                        field_->width(), height);
}

void EditingPdfView::commitText() {
    if (!field_ || !editing_) return;
    InlineField* f = field_;
    const Editing e = *editing_;
    // Both members and the callback are cleared before the field is hidden. Hiding it can take its
    // focus away, which would call this method again and commit the same text twice.
    field_ = nullptr;
    editing_.reset();
    f->onFocusLost = nullptr;
    const QString text = f->text().trimmed();
    f->hide();
    f->deleteLater();
    if (e.mark) {
        // Emptying an existing text deletes its mark, and an unchanged text leaves the document
        // alone. For a new one, empty text simply adds nothing.
        if (text.isEmpty()) {
            remove(e.page, e.mark, QStringLiteral("Delete"));
        } else if (text != e.mark->contents) {
            setContents(e.mark, text, textBounds(text, e.mark->font, e.at));
        }
        return;
    }
    if (text.isEmpty()) return;
    auto mark = std::make_shared<Mark>();
    mark->contents = text;
    if (e.note) {
        mark->type = QStringLiteral("Text");
        // A note is a square of 20 points whose upper left corner is where the press was; its text
        // does not affect the size.
        mark->bounds = QRectF(e.at.x(), e.at.y() - 20, 20, 20);
        mark->color = color_;
        added(e.page, mark, QStringLiteral("Note"));
        return;
    }
    mark->type = QStringLiteral("FreeText");
    mark->font = textBoxFont();
    mark->bounds = textBounds(text, mark->font, e.at);
    mark->fontColor = color_ == systemYellow() ? QColor(Qt::black) : color_;
    mark->color = QColor();  // clear: no background
    mark->lineWidth = 0;
    added(e.page, mark, QStringLiteral("Text"));
    // Selected so that it can be moved or deleted straight away.
    select(e.page, mark);
}

// For callers that need the document to hold what is still being typed. Either call does nothing
// when its field is not open.
void EditingPdfView::commitEdits() {
    commitText();
    if (formEditor_) commitFormField();
}

void EditingPdfView::cancelText() {
    if (field_) {
        // Without this, hiding the field would report lost focus and commit the text being
        // cancelled.
        field_->onFocusLost = nullptr;
        field_->hide();
        field_->deleteLater();
    }
    field_ = nullptr;
    editing_.reset();
    setFocus();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool EditingPdfView::event(QEvent* event) {
    // Ctrl shortcuts reach the surface before any window-wide shortcut does.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as an ordinary press instead of
        // triggering a shortcut, so it reaches `keyPressEvent` and from there `handleCommandKey`.
        if (key->modifiers() & Qt::ControlModifier) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool EditingPdfView::handleCommandKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    QString k;
    const int code = event->key();
    // Letters and digits are taken from the key code, because with Ctrl held the event's text can
    // be a control character: Ctrl+C gives the character 3, not "c".
    if (code >= Qt::Key_A && code <= Qt::Key_Z) {
        k = QChar(QLatin1Char(char('a' + (code - Qt::Key_A))));
    } else if (code >= Qt::Key_0 && code <= Qt::Key_9) {
        k = QChar(QLatin1Char(char('0' + (code - Qt::Key_0))));
    } else if (code == Qt::Key_Equal) {
        k = QStringLiteral("=");
    } else if (code == Qt::Key_Plus) {
        k = QStringLiteral("+");
    } else if (code == Qt::Key_Minus) {
        k = QStringLiteral("-");
    } else {
        k = event->text().toLower();
    }
    if (k == QLatin1String("z")) {
        if (undo_) (mods & Qt::ShiftModifier) ? undo_->redo() : undo_->undo();
        onChange();
        return true;
    }
    if (k == QLatin1String("c")) {
        copy();
        return true;
    }
    if (k == QLatin1String("a")) {
        selectAllText();
        return true;
    }
    // Other keys go to the owner. If it does not take one either, false lets `keyPressEvent` pass
    // the event to the base class.
    return !k.isEmpty() && onCommand(k);
}

void EditingPdfView::keyPressEvent(QKeyEvent* event) {
    const int code = event->key();
    if ((code == Qt::Key_Backspace || code == Qt::Key_Delete) && selection_) {
        // The key ends here even when the mark may not be deleted, so it is not taken for anything
        // else.
        deleteSelection();
        return;
    }
    if (code == Qt::Key_Escape) {
        // One step back for each press: first the selected mark, then, with the select tool, the
        // selected text; with another tool the owner is asked for the select tool.
        if (selection_) {
            clearSelection();
        } else if (tool_ == PDFEditTool::select) {
            clearTextSelection();
        } else {
            onToolKey(PDFEditTool::select);
        }
        return;
    }
    const bool arrow =
        code == Qt::Key_Left || code == Qt::Key_Right || code == Qt::Key_Up || code == Qt::Key_Down;
    if (arrow && selection_ && !isFixedInPlace(*selection_->mark)) {
        const double step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
        // In page points with y upward, so Down is negative. Each press is an undo step of its
        // own, and Shift moves by 10 points instead of 1.
        const QPointF d = code == Qt::Key_Left    ? QPointF(-1, 0)
                          : code == Qt::Key_Right ? QPointF(1, 0)
                          : code == Qt::Key_Down  ? QPointF(0, -1)
                                                  : QPointF(0, 1);
        const QRectF old = selection_->mark->bounds;
        setBounds(selection_->mark, old.translated(d * step), old);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (handleCommandKey(event)) return;
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Qt's modifiers do not include Caps Lock, so it is read from the native ones. With it on,
    // letters do not switch tools, although the comparison below ignores case.
    const bool plain = event->modifiers() == Qt::NoModifier &&
                       !(event->nativeModifiers() & kX11LockMask) && !event->text().isEmpty();
    if (plain) {
        const QChar c = event->text().front().toLower();
        for (PDFEditTool t : allTools) {
            if (key(t) == c) {
                onToolKey(t);
                return;
            }
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace quorvant::app::pdfedit
