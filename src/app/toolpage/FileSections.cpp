/*
 * Draws and rebuilds the parts of a file tool's page that sit around its list. The drop target
 * swaps its inner content whenever a drag enters or leaves, while its own paint routine draws the
 * box behind that content. The comparison decodes two pictures on background threads, hands them
 * to the GUI thread and repaints around a split fraction moved by the mouse. The batch section is
 * fed a runner's state again and again: each pass replaces the bar and the totals, but hands new
 * items to the same gallery. Widgets are owned by their Qt parents.
 */
#include "app/toolpage/FileSections.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <thread>

#include "app/OnMain.hpp"
#include "app/RunThread.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/results/Chips.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;
using design::Typeface;

namespace {

// The minimum width of 1 overrides the label's own minimum, so a long text can be squeezed by a
// narrow page instead of forcing the page wider.
QLabel* oneLine(const QString& text, Face face, qreal size, Token color, QWidget* parent) {
    auto* label = makeText(text, int(face), size, color, parent);
    label->setMinimumWidth(1);
    return label;
}

QString sizeText(std::int64_t n) {
    return QString::fromStdString(locale::formatByteCount(n));
}

// A format name on a small rounded chip.
class FormatChip : public QWidget {
  public:
    // With a fixed policy the layout uses sizeHint as the exact size, so the hint has to leave
    // room for the whole name.
    FormatChip(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Must be the font that paintEvent uses, or the name would not fit its chip. The width is
        // rounded up and padded by 6 pixels a side: a name 23.4 pixels wide gives 24 + 12 = 36.
        const QFontMetricsF fm(Typeface::font(Face::medium, 11));
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(name_))) + 12, 20};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawBox(p, QRectF(rect()), 4, tokenColor(Token::background100, this),
                std::make_pair(1.0, tokenColor(Token::border, this)));
        p.setFont(Typeface::font(Face::medium, 11));
        p.setPen(tokenColor(Token::gray900, this));
        p.drawText(rect(), Qt::AlignCenter, name_);
    }

  private:
    QString name_;
};

}  // namespace

QWidget* makePreviewStat(const QString& title, const QString& value, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(oneLine(title, Face::medium, 11, Token::gray900, w));
    auto* v = oneLine(value, Face::medium, 13, Token::gray1000, w);
    // The object name lets a style sheet or findChild reach the value apart from its title.
    v->setObjectName(QStringLiteral("statValue"));
    l->addWidget(v);
    return w;
}

// ---- drop target

DropTarget::DropTarget(std::vector<FileType> types, bool multiple, bool addMore, bool fills,
                       std::function<void()> choose, QWidget* parent)
    : QWidget(parent),
      types_(std::move(types)),
      multiple_(multiple),
      addMore_(addMore),
      choose_(std::move(choose)) {
    setObjectName(addMore ? QStringLiteral("addMore") : QStringLiteral("dropTarget"));
    setCursor(Qt::PointingHandCursor);
    auto* l = new QVBoxLayout(this);
    // These margins are the same 12 and 16 that paintEvent takes off the widget to get its box;
    // change both together or the content drifts out of the painted frame.
    l->setContentsMargins(addMore ? 12 : 16, addMore ? 12 : 16, addMore ? 12 : 16,
                          addMore ? 12 : 16);
    // A filling target takes the spare height of the page; otherwise the height stays at what the
    // content asks for.
    setSizePolicy(QSizePolicy::Preferred, fills ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    build();
}

QString DropTarget::title() const {
    // The targeted wording wins over both others. An add-more row speaks in the plural whatever
    // multiple_ says, while the empty target for a single image reads "Drop an image here".
    if (targeted_) return QStringLiteral("Release to add");
    if (addMore_)
        return QStringLiteral("Drop more ") + FileKinds::noun(types_, true) +
               QStringLiteral(" here");
    return QStringLiteral("Drop ") + FileKinds::noun(types_, multiple_) + QStringLiteral(" here");
}

void DropTarget::setTargeted(bool targeted) {
    // Repeated calls with the same state stop here, so the children are not torn down and rebuilt
    // for nothing.
    if (targeted == targeted_) return;
    targeted_ = targeted;
    // Title and icon are fixed when the content is built, so a new state needs new content; the
    // update that follows repaints the frame, whose colours and dashes depend on targeted_ too.
    build();
    update();
}

void DropTarget::build() {
    // Everything inside lives under the one content_ widget, so a rebuild has a single thing to
    // throw away. On the first call, from the constructor, there is nothing to discard.
    if (content_) discard(content_);
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    if (addMore_) {
        auto* row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(new design::Icon(QStringLiteral("plus"), 11, content_));
        auto* text = makeText(title(), int(Face::regular), 13, Token::gray900, content_);
        text->setObjectName(QStringLiteral("dropTitle"));
        row->addWidget(text);
        row->addStretch(1);
        content_->setMinimumHeight(44);
        // A child created under a parent that is already on screen starts hidden, which is the
        // case on each rebuild after the first.
        content_->show();
        return;
    }
    auto* c = new QVBoxLayout(content_);
    c->setContentsMargins(0, 32, 0, 32);
    c->setSpacing(12);
    auto* tile = new IconTile(
        targeted_ ? QStringLiteral("arrow.down.circle") : QStringLiteral("arrow.down.doc"), 44,
        content_);
    c->addWidget(tile, 0, Qt::AlignHCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* head = makeText(title(), int(Face::semiBold), 14, Token::gray1000, content_);
    head->setObjectName(QStringLiteral("dropTitle"));
    head->setAlignment(Qt::AlignHCenter);
    lines->addWidget(head);
    auto* sub = makeText(multiple_ ? QStringLiteral("One file or hundreds \u2014 each is processed "
                                                    "separately.")
                                   : QStringLiteral("One file at a time."),
                         int(Face::regular), 13, Token::gray900, content_);
    sub->setAlignment(Qt::AlignHCenter);
    lines->addWidget(sub);
    c->addLayout(lines);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* choose =
        new design::Button(QStringLiteral("Choose ") +
                               (multiple_ ? QStringLiteral("files") : QStringLiteral("a file")) +
                               QStringLiteral("\u2026"),
                           design::ButtonStyle::Kind::secondary, content_);
    // content_ is the context object, so the connection ends with the content it belongs to and a
    // rebuild leaves no stale one behind. An empty choose_ is allowed and makes the button do
    // nothing.
    QObject::connect(choose, &QAbstractButton::clicked, content_, [this] {
        if (choose_) choose_();
    });
    buttons->addWidget(choose);
    buttons->addWidget(new design::KeyHint(QStringLiteral("Ctrl O"), QString(), content_));
    buttons->addStretch(1);
    c->addLayout(buttons);
    const QStringList formats = FileKinds::formats(types_);
    // Types without a known format name give an empty list; the row is then left out so that it
    // adds no empty spacing.
    if (!formats.isEmpty()) {
        auto* chips = new QWidget(content_);
        auto* flow = new FlowLayout(4, chips);
        for (const QString& f : formats) flow->addWidget(new FormatChip(f, chips));
        // Maximum keeps the row no wider than its hint, so it can be centred, yet lets it shrink
        // and wrap its chips.
        chips->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        c->addWidget(chips, 0, Qt::AlignHCenter);
    }
    content_->show();
}

void DropTarget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = addMore_ ? 12 : 16;
    const QRectF box = QRectF(rect()).adjusted(m, m, -m, -m);
    p.setPen(Qt::NoPen);
    p.setBrush(tokenColor(targeted_ ? Token::gray100 : Token::background200, this));
    p.drawRoundedRect(box, 8, 8);
    // QPen measures dashes in pen widths, hence the division below: a targeted add-more row has a
    // pen of 2, so 5 / 2 and 4 / 2 still come out as 5 pixels drawn and 4 left open.
    QPen pen;
    if (targeted_) {
        pen = QPen(tokenColor(Token::blue, this), 2);
    } else {
        pen = QPen(tokenColor(addMore_ ? Token::border : Token::gray500, this), 1);
        // The default square cap would lengthen each dash by half a pen width at both ends and eat
        // into the gaps.
        pen.setCapStyle(Qt::FlatCap);
    }
    // The add-more row keeps its dashes while targeted; the empty target turns solid.
    if (!targeted_ || addMore_) pen.setDashPattern({5.0 / pen.widthF(), 4.0 / pen.widthF()});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves inwards by half the pen to keep the outer
    // edge on the box. The radius shrinks with it: a pen of 2 gives an inset of 1 and a radius of
    // 7.
    const qreal inset = pen.widthF() / 2;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 8 - inset, 8 - inset);
}

void DropTarget::mouseReleaseEvent(QMouseEvent* event) {
    // The release has to land inside the widget, so a press can be abandoned by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        choose_)
        choose_();
}

// ---- before / after

QImage BeforeAfter::load(const Path& file) {
    // Goes through the same fallbacks as a small thumbnail: the image itself, the first page of a
    // PDF, then the desktop's thumbnail cache.
    return FileMeta::thumbnail(file, 1400);
}

BeforeAfter::BeforeAfter(Path before, Path after, int height, QWidget* parent)
    : QWidget(parent), beforeFile_(std::move(before)), afterFile_(std::move(after)) {
    setObjectName(QStringLiteral("beforeAfter"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeHorCursor);
    // The widget may be destroyed while a picture is still being decoded; the guarded pointer
    // turns null then, and it is tested on the GUI thread, just before use.
    QPointer<BeforeAfter> self(this);
    for (bool first : {true, false}) {
        // One job for each side, so neither waits for the other's result, and paintEvent copes
        // with either one missing. The path is copied into the job, which therefore never reads
        // the widget's members.
        RunThread::background(
            [self, first, file = first ? beforeFile_ : afterFile_](std::stop_token) {
                QImage image = load(file);
                onMain([self, first, image = std::move(image)] {
                    if (!self || image.isNull()) return;
                    (first ? self->before_ : self->after_) = image;
                    self->update();
                });
            });
    }
}

void BeforeAfter::follow(double x) {
    const double w = width();
    // A widget without width would divide by zero. Otherwise the position becomes a fraction: 150
    // on a width of 600 gives 0.25, and a drag past the right edge is held at 1.
    double s = w > 0 ? x / w : 0;
    // std::clamp passes NaN through, since its comparisons with NaN are false, so NaN is caught
    // first.
    if (std::isnan(s)) s = 0;
    split_ = std::clamp(s, 0.0, 1.0);
    update();
}

void BeforeAfter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) follow(event->position().x());
}

void BeforeAfter::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no single button, so the set of held buttons is asked instead.
    if (event->buttons() & Qt::LeftButton) follow(event->position().x());
}

void BeforeAfter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // The rounded clip holds for all layers up to the border: checkerboard, result, source,
    // divider and labels, drawn from back to front.
    QPainterPath clip;
    clip.addRoundedRect(r, 8, 8);
    p.setClipPath(clip);
    p.fillRect(r, tokenColor(Token::background100, this));
    const QColor cell = tokenColor(Token::gray100, this);
    for (const QPoint& at : Checkerboard::cells(width(), height()))
        p.fillRect(QRect(at, QSize(8, 8)), cell);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centres a picture at the largest size that fits whole: 1200 by 800 in a 600 by 300 widget
    // becomes 450 by 300, starting at x = 75. Smaller pictures are enlarged too.
    auto fit = [&r](const QImage& image) {
        const QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        return QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(),
                      s.height());
    };
    if (!after_.isNull()) p.drawImage(fit(after_), after_);
    const qreal x = r.width() * split_;
    if (!before_.isNull()) {
        // The source is drawn at its full fitted size and merely cut off at the divider. Dragging
        // therefore uncovers the result without moving or rescaling either picture.
        p.save();
        QPainterPath mask;
        mask.addRect(QRectF(0, 0, x, r.height()));
        p.setClipPath(clip.intersected(mask));
        p.drawImage(fit(before_), before_);
        p.restore();
        p.setClipPath(clip);
    }
    // The divider with its handle.
    for (int i = 3; i >= 1; --i)
        p.fillRect(QRectF(x - 1 - i, 0, 2 + 2 * i, r.height()), QColor(0, 0, 0, 102 / (i * 3)));
    // The white line covers the middle of the shade, whose strips overlap: 8 pixels at alpha 11, 6
    // at 17 and 4 at 34, so it is darkest next to the line.
    p.fillRect(QRectF(x - 1, 0, 2, r.height()), Qt::white);
    const QPointF c(x, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // A slightly larger disc, one pixel lower, serves as the shadow of the white handle.
    p.drawEllipse(c + QPointF(0, 1), 15.5, 15.5);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 14, 14);
    const QPixmap arrows =
        design::Symbols::render("arrow.left.arrow.right", Qt::black, 13, devicePixelRatioF());
    // 6.5 is half the symbol's 13 logical pixels, which centres it. Without a symbol the handle
    // stays plain white.
    if (!arrows.isNull()) p.drawPixmap(c - QPointF(6.5, 6.5), arrows);
    // The labels.
    const QFont font = Typeface::font(Face::semiBold, 11);
    const QFontMetricsF fm(font);
    p.setFont(font);
    auto label = [&](const QString& text, bool leading) {
        const qreal w = fm.horizontalAdvance(text) + 12;
        // Both labels keep 8 pixels from their edge. The trailing one is placed by its width: 50
        // pixels wide in a 600-pixel widget, it starts at 542.
        const QRectF box(leading ? 8 : r.width() - 8 - w, 8, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 153));
        p.drawRoundedRect(box, 4, 4);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
    };
    label(QStringLiteral("Before"), true);
    label(QStringLiteral("After"), false);
    // The border is drawn last and unclipped, so the rounded clip cannot thin its outer edge.
    p.setClipping(false);
    drawBox(p, r, 8, Qt::transparent, std::make_pair(1.0, tokenColor(Token::border, this)));
}

SizePill SizePill::of(const Path& from, const Path& to) {
    const QString text = SizeDelta::text(from, to);
    // Keeps the part after the last separator; a text without a separator is kept whole. Equal
    // sizes do not count as smaller.
    const QStringList parts = text.split(QStringLiteral(" \u00B7 "));
    return {parts.isEmpty() ? QString() : parts.last(),
            SizeDelta::bytes(to) < SizeDelta::bytes(from)};
}

// ---- batch section

std::pair<QString, bool> BatchSection::saving(std::int64_t before, std::int64_t after) {
    // No percentage can be taken of nothing, so the text stays empty and update shows no pill.
    if (before < 1) return {};
    // A negative percentage means the results shrank, and its sign is dropped in the text: -75
    // reads "Saved 75%". Growth keeps a plus and is not flagged as a saving.
    const long long p = SizeDelta::percent(before, after);
    if (p < 0) return {QStringLiteral("Saved %1%").arg(-p), true};
    if (p > 0) return {QStringLiteral("+%1%").arg(p), false};
    return {QStringLiteral("Same size"), false};
}

BatchSection::BatchSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("batchSection"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    model_ = new ResultGalleryModel(this);
    gallery_ = new ResultGalleryView(model_, this);
    // The callbacks are looked up at the moment of the click, so the page may set or change them
    // after construction, or leave them empty.
    gallery_->open = [this](const Path& f) {
        if (open) open(f);
    };
    gallery_->reveal = [this](const Path& f) {
        if (reveal) reveal(f);
    };
    column_->addWidget(gallery_);
}

// This name hides QWidget::update, so a plain repaint of a BatchSection has to be written
// QWidget::update().
void BatchSection::update(const BatchRunner& batch) {
    const auto succeeded = batch.succeeded();
    // Failures show in the bar: its end turns red and the label counts them.
    const std::size_t failed = batch.failures();
    QString label = QStringLiteral("%1 / %2").arg(batch.finished()).arg(batch.order().size());
    if (failed > 0) label += QStringLiteral(" \u00B7 %1 failed").arg(failed);
    // The last argument is the failed share of the whole batch, 1 of 10 giving 0.1; an empty batch
    // passes 0 to avoid dividing by zero.
    auto* bar = new WorkingBar(
        batch.progress(), label, !batch.active(), this,
        batch.order().empty()
            ? 0.0
            : static_cast<double>(failed) / static_cast<double>(batch.order().size()));
    if (bar_) {
        // replaceWidget keeps the bar's place in the column and returns the old layout item, which
        // now belongs to the caller. Deleting that item does not delete the old bar, so the bar is
        // discarded separately.
        delete column_->replaceWidget(bar_, bar);
        discard(bar_);
    } else {
        column_->insertWidget(0, bar);
    }
    bar_ = bar;
    if (totals_) {
        discard(totals_);
        totals_ = nullptr;
    }
    // Cleared before the totals are rebuilt, so a pass without a success or a percentage leaves no
    // earlier saving behind.
    pillText_.clear();
    if (!succeeded.empty()) {
        // Both sums run over the same finished pairs. Failed and waiting files are left out, since
        // counting their originals alone would look like a saving.
        std::int64_t before = 0, after = 0;
        for (const auto& [source, output] : succeeded) {
            before += SizeDelta::bytes(source);
            after += SizeDelta::bytes(output);
        }
        totals_ = new QWidget(this);
        totals_->setObjectName(QStringLiteral("batchTotals"));
        auto* row = new QHBoxLayout(totals_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(makePreviewStat(QStringLiteral("Originals"), sizeText(before), totals_));
        auto* arrow = new design::Icon(QStringLiteral("arrow.right"), 11, totals_);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        row->addWidget(makePreviewStat(QStringLiteral("Results"), sizeText(after), totals_));
        row->addStretch(1);
        auto [text, saved] = saving(before, after);
        if (!text.isEmpty()) {
            pillText_ = text;
            auto* pill = new results::Pill(text, saved ? Token::green : Token::gray900, totals_);
            pill->setObjectName(QStringLiteral("savingPill"));
            row->addWidget(pill, 0, Qt::AlignVCenter);
        }
        // Index 0 is the bar, which is in place by now, so the totals land between it and the
        // gallery.
        column_->insertWidget(1, totals_);
    }
    // The model stays the same object for the section's whole life, and only its items change; the
    // view is hidden while there is nothing to show.
    model_->setItems(succeeded);
    gallery_->setVisible(!succeeded.empty());
}

}  // namespace quorvant::app
