/*
 * Draws the input file rows and the result tiles of a tool page and handles clicks, drags and
 * tooltips on them. The delegates paint straight from the models; painting a row asks FilePictures
 * for its picture, which two background workers make and post back, and the arrival repaints the
 * rows of that file. Statuses are not stored here but read through the model's status callback at
 * each paint. The views work out button places with the same arithmetic the painting uses, so the
 * two must be changed together.
 */
#include "app/toolpage/FileRows.hpp"

#include <QCoreApplication>
#include <QHash>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QRunnable>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolTip>
#include <QUrl>
#include <cmath>
#include <utility>

#include <sys/resource.h>

#include "app/OnMain.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {

namespace fs = std::filesystem;
using design::Face;
using design::Token;
using design::Typeface;

namespace {

// In logical pixels. A 40 pixel thumbnail centred in a 60 pixel row leaves 10 above and below.
constexpr int kRowHeight = 60;
constexpr int kThumb = 40;

QString sizeText(std::int64_t n) {
    return QString::fromStdString(locale::formatByteCount(n));
}

// Two workers for every list: pictures arrive in the order rows ask for them, and a thousand
// rows never start a thousand threads.
QThreadPool& picturePool() {
    // Created on first use and never deleted. finishAll runs as the application object goes, so no
    // worker is still making a picture after that.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        qAddPostRoutine(&FilePictures::finishAll);
        return p;
    }();
    return *pool;
}

QString fileName(const Path& file) {
    return QString::fromStdString(file.filename().string());
}

// The caller owns the result; in a drag, Qt takes it over from mimeData().
QMimeData* uriList(const std::vector<Path>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    data->setUrls(urls);
    return data;
}

// Draws nothing if the symbol can't be rendered. Without a widget the pixel ratio is taken as 1.
void drawSymbol(QPainter& p, const char* name, const QColor& color, qreal size, QPointF at,
                const QWidget* widget) {
    const QPixmap pm =
        design::Symbols::render(name, color, size, widget ? widget->devicePixelRatioF() : 1.0);
    if (!pm.isNull()) p.drawPixmap(at, pm);
}

// The green filled circle with a check of a saved file.
void drawDone(QPainter& p, QPointF centre, qreal size, const QWidget* widget) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tokenColor(Token::green, widget));
    p.drawEllipse(centre, size / 2, size / 2);
    QPen pen(Qt::white, size * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-size * 0.22, 0));
    tick.lineTo(centre + QPointF(-size * 0.05, size * 0.17));
    tick.lineTo(centre + QPointF(size * 0.24, -size * 0.16));
    p.drawPath(tick);
    p.restore();
}

// A small spinner drawn at 70 % of its size.
void drawSpinner(QPainter& p, QPointF centre, const QWidget* widget) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 8 * 0.7;
    p.setPen(QPen(tokenColor(Token::gray300, widget), 2));
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(tokenColor(Token::gray900, widget), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree: the arc starts at twelve o'clock (90) and the
    // negative span runs 100 degrees clockwise. The angle is fixed, so the spinner stands still.
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 90 * 16, -100 * 16);
    p.restore();
}

// A thumbnail square: the picture covering it, else the file symbol.
void composeThumb(QPainter& p, const QRectF& box, const QImage& picture, qreal radius,
                  const QWidget* widget) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    p.fillRect(box, tokenColor(Token::background200, widget));
    if (!picture.isNull()) {
        // Scaled to cover the square and centred, with the clip cutting the overhang. A 400 × 200
        // picture in a 40 square becomes 80 × 40 and loses 20 on either side.
        const QSizeF covered =
            QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - covered.width() / 2,
                            box.center().y() - covered.height() / 2, covered.width(),
                            covered.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture);
    } else {
        // In a 40 square the margin is 4.8 on each side and the symbol 30.4 wide.
        const qreal m = box.width() * 0.12;
        drawSymbol(p, "doc", tokenColor(Token::gray900, widget), box.width() - 2 * m,
                   box.topLeft() + QPointF(m, m), widget);
    }
    // The clip goes before the border is drawn, or it would cut the border's outer edge.
    p.setClipping(false);
    drawBox(p, box, radius, Qt::transparent,
            std::make_pair(1.0, tokenColor(Token::border, widget)));
    p.restore();
}

// The same, composed once per picture, size and colours and then copied: a clip to a rounded
// square costs every row on every paint otherwise.
void drawThumb(QPainter& p, const QRectF& box, const QImage& picture, qreal radius,
               const QWidget* widget) {
    const qreal dpr = widget ? widget->devicePixelRatioF() : 1.0;
    // The key names what the tile's pixels depend on, so a change of theme, size or screen scale
    // leads to a new tile instead of a stale one. Files without a picture share the number 0 and
    // so one tile per size and colours.
    const QString key = QStringLiteral("thumb|%1|%2x%3|%4|%5|%6|%7|%8")
                            .arg(picture.isNull() ? 0 : picture.cacheKey())
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(dpr)
                            .arg(tokenColor(Token::background200, widget).rgba(), 0, 16)
                            .arg(tokenColor(Token::border, widget).rgba(), 0, 16)
                            .arg(tokenColor(Token::gray900, widget).rgba(), 0, 16);
    QPixmap tile;
    if (!QPixmapCache::find(key, &tile)) {
        // The tile is made in device pixels, 80 × 80 for a 40 square at ratio 2; setting the ratio
        // lets the painting below go on in logical units.
        tile = QPixmap((box.size() * dpr).toSize());
        tile.setDevicePixelRatio(dpr);
        tile.fill(Qt::transparent);
        QPainter q(&tile);
        composeThumb(q, QRectF(QPointF(0, 0), box.size()), picture, radius, widget);
        // Painting must have ended before the tile is shared with the cache.
        q.end();
        QPixmapCache::insert(key, tile);
    }
    p.drawPixmap(box.topLeft(), tile);
}

}  // namespace

// ---- sizes

std::int64_t SizeDelta::bytes(const Path& file) {
    // The error code form doesn't throw: a file that is gone or can't be read counts as 0 bytes,
    // which keeps exceptions out of painting.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return 0;
    return static_cast<std::int64_t>(size);
}

// The first size must not be 0, which text() sees to. From 1000 to 250 bytes gives -75; from 8 to
// 7 gives -12.5, rounded to -13.
long long SizeDelta::percent(std::int64_t a, std::int64_t b) {
    const double p =
        (static_cast<double>(b) - static_cast<double>(a)) / static_cast<double>(a) * 100;
    return static_cast<long long>(std::round(p));  // halves away from zero
}

// Uses the true minus sign and puts the number after it without its own. A change too small to
// round to 1 % shows as ±0%.
QString SizeDelta::signedPercent(long long p) {
    if (p > 0) return QStringLiteral("+%1%").arg(p);
    if (p < 0) return QStringLiteral("\u2212%1%").arg(-p);
    return QStringLiteral("\u00B10%");
}

QString SizeDelta::text(const Path& from, const Path& to) {
    const std::int64_t a = bytes(from), b = bytes(to);
    // An empty or missing source has no percentage, and dividing by it must be avoided; the
    // result's size stands alone then.
    if (a <= 0) return sizeText(b);
    return sizeText(a) + QStringLiteral(" \u2192 ") + sizeText(b) + QStringLiteral(" \u00B7 ") +
           signedPercent(percent(a, b));
}

// ---- status badge

QString FileStatusBadge::text(const Path& source, const BatchRunner::Status& s) {
    using K = BatchRunner::Status::Kind;
    switch (s.kind) {
        case K::running:
            // A fraction that is absent, infinite or not a number can't be shown as a percentage.
            if (!s.fraction || !std::isfinite(*s.fraction)) return QStringLiteral("Working\u2026");
            // Cut, not rounded: 0.999 shows 99%, and 100% appears only when the fraction reaches
            // 1.
            return QStringLiteral("%1%").arg(
                static_cast<long long>(std::trunc(std::clamp(*s.fraction, 0.0, 1.0) * 100)));
        case K::done:
            return SizeDelta::text(source, s.output);
        case K::failed: {
            // The row shows the name already: a run's "name: " before the message goes, and
            // the message speaks of "this file" instead of naming it again.
            const QString name = QString::fromStdString(source.filename().string());
            const QString quoted = QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
            // Works on a copy in three steps, and their order matters. For a.png, "a.png: “a.png”
            // is empty" first loses its 7 leading characters, then starts with the quoted name and
            // becomes "This file is empty". Quoted names further on turn into the lower-case form.
            QString message = s.message;
            if (message.startsWith(name + QStringLiteral(": "))) message.remove(0, name.size() + 2);
            if (message.startsWith(quoted))
                message.replace(0, quoted.size(), QStringLiteral("This file"));
            return message.replace(quoted, QStringLiteral("this file"));
        }
        case K::queued:
            break;
    }
    return QStringLiteral("Waiting");
}

// Draws symbol, words and, for a finished file in the wide form, the Show button. The compact form
// starts at the left edge and has no button; the wide one ends at the right edge. The button's
// place is written to the out parameter only when a button is drawn, so the caller's rectangle
// stays as it was otherwise.
void FileStatusBadge::paint(QPainter& p, const QRectF& box, const Path& source,
                            const BatchRunner::Status& s, bool compact, const QWidget* widget,
                            QRectF* show) {
    using K = BatchRunner::Status::Kind;
    p.save();
    const QFont font = Typeface::font(Face::medium, 11);
    const QFontMetricsF fm(font);
    QString words = text(source, s);
    Token ink = Token::gray1000;
    qreal lead = 16;  // the symbol's width
    qreal gap = 8;
    if (s.kind == K::failed) ink = Token::red, gap = 4;
    if (s.kind == K::queued) ink = Token::gray700, gap = 4;
    qreal maxText = box.width() - lead - gap;
    const bool showButton = s.kind == K::done && !compact;
    const QString showTitle = QStringLiteral("Show");
    const QSizeF buttonSize =
        showButton ? QSizeF(design::ButtonStyle::sizeFor(showTitle)) : QSizeF();
    if (showButton) maxText -= buttonSize.width() + 8;
    // In the wide form a failed or waiting badge is at most 260 wide in all, which leaves 260 - 16
    // - 4 = 240 for its words. The row delegate relies on the same 260.
    if (!compact && (s.kind == K::failed || s.kind == K::queued))
        maxText = std::min<qreal>(maxText, 260 - lead - gap);
    // In a narrow box the room can come out negative, hence the lower bound of 0.
    words = fm.elidedText(words, Qt::ElideRight, std::max<qreal>(0, maxText));
    const qreal textW = fm.horizontalAdvance(words);
    const qreal total = lead + gap + textW + (showButton ? 8 + buttonSize.width() : 0);
    // The total width is known only after the words are cut, so the right-aligned start is worked
    // out here and the parts are then placed from left to right.
    qreal x = compact ? box.left() : box.right() - total;
    const qreal cy = box.center().y();
    switch (s.kind) {
        case K::running:
            drawSpinner(p, QPointF(x + 8, cy), widget);
            break;
        case K::done:
            drawDone(p, QPointF(x + 8, cy), 13, widget);
            break;
        case K::failed:
            drawSymbol(p, "exclamationmark.circle.fill", tokenColor(Token::red, widget), 12,
                       QPointF(x + 2, cy - 6), widget);
            break;
        case K::queued:
            drawSymbol(p, "clock", tokenColor(Token::gray700, widget), 12, QPointF(x + 2, cy - 6),
                       widget);
            break;
    }
    x += lead + gap;
    p.setFont(font);
    p.setPen(tokenColor(ink, widget));
    p.drawText(QRectF(x, box.top(), textW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
               words);
    x += textW;
    if (showButton) {
        const QRectF b(x + 8, cy - buttonSize.height() / 2, buttonSize.width(),
                       buttonSize.height());
        design::ButtonStyle::paint(p, b, design::ButtonStyle::Kind::ghost, showTitle, false, false,
                                   true, design::Palette::appearanceOf(widget));
        if (show) *show = b;
    }
    p.restore();
}

// ---- pictures

FilePictures::FilePictures(int pixels, QObject* parent) : QObject(parent), pixels_(pixels) {}

FilePictures::~FilePictures() = default;

// Returns what is known now, possibly still empty, and asks for the rest once per file. Later
// calls for the same file return early, so the choice to describe it is settled by the first call.
const FilePictures::Entry& FilePictures::want(const Path& file, bool describe) {
    Entry& e = entries_[file];
    if (e.asked) return e;
    e.asked = true;
    // Waking the workers (or starting their threads) inside a paint would lengthen it.
    asked_.emplace_back(file, describe);
    // Only the first request of a batch posts startAsked; those added before it runs go along with
    // it, so a paint of ten new rows posts one call.
    if (asked_.size() == 1)
        QMetaObject::invokeMethod(this, &FilePictures::startAsked, Qt::QueuedConnection);
    return e;
}

// Requests not yet begun are dropped, and the ones being worked on are waited for.
void FilePictures::finishAll() {
    picturePool().clear();
    picturePool().waitForDone();
}

void FilePictures::startAsked() {
    QPointer<FilePictures> self(this);
    const int pixels = pixels_;
    // Taking the whole list leaves it empty, so the next request posts a new call.
    for (auto& [file, describe] : std::exchange(asked_, {})) {
        picturePool().start([self, file = std::move(file), pixels, describe = describe] {
            // Pictures are background work: the workers' threads yield to the GUI thread, which
            // would otherwise be pushed aside each time a row asks for its picture.
            static thread_local const bool yielding = ::setpriority(PRIO_PROCESS, 0, 10) == 0;
            (void)yielding;
            if (!self) return;  // the list is gone before its turn came
            QString meta = describe ? FileMeta::describe(file) : QString();
            QImage picture = FileMeta::thumbnail(file, pixels);
            // The entries belong to the GUI thread, so the worker hands over finished values and
            // doesn't write them itself.
            onMain([self, file, meta = std::move(meta), picture = std::move(picture)] {
                if (!self) return;
                auto it = self->entries_.find(file);
                // The file was forgotten while its picture was being made; the result is dropped
                // rather than bringing the entry back.
                if (it == self->entries_.end()) return;
                it->second.meta = meta;
                it->second.picture = picture;
                // Set whatever came of the picture; a null one leaves the file symbol showing.
                it->second.arrived = true;
                emit self->arrived(QString::fromStdString(file.string()));
            });
        });
    }
}

// ---- input file list

namespace {

// Paints one input row: tint, thumbnail, name, a second line or status badge, and the remove
// button. It keeps no state of the rows beyond the cut texts, so a repaint is enough to show any
// change in the model or the view.
class FileRowDelegate : public QStyledItemDelegate {
  public:
    FileRowDelegate(FileListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        FileListModel* model = view_->files();
        const int row = index.row();
        const Path& file = model->files()[static_cast<std::size_t>(row)];
        const FilePictures::Entry& entry = model->entry(row);
        // The callback may be unset, and a file may have no status; both are drawn as a plain row.
        const auto status = model->status ? model->status(file) : std::nullopt;
        const QWidget* w = view_;
        const QRect r = option.rect;
        const bool hovering = option.state & QStyle::State_MouseOver;
        p->save();
        p->setOpacity(view_->opacity);
        using K = BatchRunner::Status::Kind;
        QColor tint = Qt::transparent;
        // A status tint wins over the hover tint, so a running row stays blue under the pointer.
        if (status && status->kind == K::running)
            tint = tokenColor(Token::blue, w, 0.06);
        else if (status && status->kind == K::done)
            tint = tokenColor(Token::green, w, 0.05);
        else if (status && status->kind == K::failed)
            tint = tokenColor(Token::red, w, 0.05);
        else if (hovering)
            tint = tokenColor(Token::background200, w);
        p->fillRect(r, tint);
        if (view_->separators && row > 0)
            p->fillRect(QRect(r.left() + 72, r.top(), r.width() - 72, 1),
                        tokenColor(Token::border, w));
        drawThumb(*p, QRectF(r.left() + 16, r.top() + (kRowHeight - kThumb) / 2, kThumb, kThumb),
                  entry.picture, 6, w);
        const qreal textLeft = r.left() + 16 + kThumb + 12;
        const QRect remove = view_->removeRect(row);
        qreal textRight = remove.left() - 8;
        const bool compact = model->compact;
        // The wide badge leaves at least 120 for the name. Its right edge, 8 before the remove
        // button, is also where showRect() expects the Show button to end.
        if (status && !compact) {
            // The full badge takes what it needs at the trailing end.
            const QRectF badge(textLeft + 120, r.top(), remove.left() - 8 - textLeft - 120,
                               kRowHeight);
            QRectF show;
            FileStatusBadge::paint(*p, badge, file, *status, false, w, &show);
            const QFontMetricsF fm(Typeface::font(Face::medium, 11));
            // Measures the badge again to learn where the name must stop, so it has to follow the
            // widths in FileStatusBadge::paint. A failed message 400 wide gives 16 + 8 + 400 =
            // 424, held to 260 below, the most the badge takes.
            qreal used = 16 + 8 + fm.horizontalAdvance(FileStatusBadge::text(file, *status));
            if (status->kind == K::done) used += 8 + design::ButtonStyle::sizeFor("Show").width();
            if (status->kind == K::failed || status->kind == K::queued)
                used = std::min<qreal>(used, 260);
            textRight = std::max(textLeft + 120, badge.right() - used - 8);
        }
        const QFont nameFont = Typeface::font(Face::medium, 13);
        const QFontMetricsF nfm(nameFont);
        p->setFont(nameFont);
        p->setPen(tokenColor(Token::gray1000, w));
        const qreal width = std::max<qreal>(0, textRight - textLeft);
        // Centres the two text lines as one block: the name's height, a gap of 2 and a second line
        // of 16. A name height of 16 makes 34 and leaves 13 above.
        const qreal top = r.top() + (kRowHeight - (nfm.height() + 2 + 16)) / 2;
        p->drawText(QRectF(textLeft, top, width, nfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elided(nameFont, fileName(file), Qt::ElideMiddle, width));
        const QRectF second(textLeft, top + nfm.height() + 2, width, 16);
        // Compact rows have no room for a badge at the side, so the status takes the place of the
        // file's description.
        if (compact && status) {
            FileStatusBadge::paint(*p, second, file, *status, true, w);
        } else {
            const QFont small = Typeface::font(Face::regular, 11);
            p->setFont(small);
            const QString note = model->note();
            QString line = entry.meta;
            // The model's note comes first and turns the line red, description included.
            if (!note.isEmpty())
                line = entry.meta.isEmpty() ? note : note + QStringLiteral(" \u00B7 ") + entry.meta;
            p->setPen(tokenColor(note.isEmpty() ? Token::gray900 : Token::red, w));
            p->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                        elided(small, line, Qt::ElideRight, width));
        }
        // The remove button, clear while the pointer is elsewhere.
        p->setOpacity(view_->opacity * (hovering ? 1.0 : 0.45));
        // The style option tells only that the pointer is over the row, so its exact place is
        // asked for here. viewportEvent() repaints on each move to keep this current.
        if (hovering && remove.contains(view_->viewport()->mapFromGlobal(QCursor::pos())))
            drawBox(*p, QRectF(remove), 6, tokenColor(Token::gray100, w));
        drawSymbol(*p, "xmark", tokenColor(Token::gray900, w), 10,
                   QPointF(remove.center().x() - 4.5, remove.center().y() - 4.5), w);
        p->restore();
    }

  private:
    // A row's words cut to its width, kept: the same rows are drawn again on every scroll step,
    // and measuring a text means shaping it.
    QString elided(const QFont& font, const QString& text, Qt::TextElideMode mode,
                   qreal width) const {
        // Each new width, as in a window being resized, adds entries for the visible rows;
        // emptying the cache past 4096 keeps it from growing without end.
        if (elided_.size() > 4096) elided_.clear();
        // The text is last in the key, so a bar in a file name can't be mistaken for one of the
        // separators before it.
        const QString key = font.key() + QLatin1Char('|') + QString::number(int(mode)) +
                            QLatin1Char('|') + QString::number(width, 'f', 3) + QLatin1Char('|') +
                            text;
        auto it = elided_.constFind(key);
        if (it == elided_.constEnd())
            it = elided_.insert(key, QFontMetricsF(font).elidedText(text, mode, width));
        return *it;
    }

    FileListView* view_;
    mutable QHash<QString, QString> elided_;
};

}  // namespace

// Pictures are made at 80 pixels for a 40 square, enough for a screen at ratio 2. An arrival is
// looked up by its path text and repaints each row that lists the file.
FileListModel::FileListModel(QObject* parent) : FileRowsModel(parent), pictures_(kThumb * 2) {
    connect(&pictures_, &FilePictures::arrived, this, [this](const QString& file) {
        auto [first, last] = rowsOf_.equal_range(file.toStdString());
        for (auto it = first; it != last; ++it) {
            const QModelIndex at = index(it->second);
            emit dataChanged(at, at);
        }
    });
}

void FileListModel::setFiles(const std::vector<Path>& files) {
    // An unchanged list must not reset the model, which would make the view lay out its rows anew.
    if (files == files_) return;
    beginResetModel();
    // By the paths' texts: a list of a thousand is never compared file by file with another.
    std::unordered_multimap<std::string, int> rows;
    rows.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        rows.emplace(files[i].native(), static_cast<int>(i));
    // Files that stay listed keep their pictures through the reset; only those gone from the list
    // are let go.
    for (const auto& f : files_) {
        if (!rows.count(f.native())) pictures_.forget(f);
    }
    // The files and the row lookup change together between the begin and end of the reset, so the
    // view never sees one without the other.
    files_ = files;
    rowsOf_ = std::move(rows);
    endResetModel();
}

void FileListModel::statusesChanged() {
    // The signal needs valid first and last rows, which an empty list doesn't have. The model
    // can't tell which statuses changed, so the whole range is announced.
    if (!files_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

// The row must be in range. As painting is what calls this, a long list asks for pictures as its
// rows come into view.
const FilePictures::Entry& FileListModel::entry(int row) {
    return pictures_.want(files_[static_cast<std::size_t>(row)], true);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Path& file = files_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return fileName(file);
    if (role == Qt::ToolTipRole && status) {
        // The badge may cut a failure's message short; the tooltip gives it whole.
        if (auto s = status(file); s && s->kind == BatchRunner::Status::Kind::failed)
            return s->message;
    }
    return {};
}

Qt::ItemFlags FileRowsModel::flags(const QModelIndex& index) const {
    // Without this flag the view starts no drag for the row, even with dragging enabled.
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList FileRowsModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

// Serves both the input rows and the result tiles; fileAt() decides which file a row stands for.
QMimeData* FileRowsModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<Path> out;
    for (const auto& i : indexes) out.push_back(fileAt(i.row()));
    return uriList(out);
}

namespace {

// What the file rows and the result tiles share: self-drawn items of one size that take no
// selection or focus, hover without a frame or fill of their own, and are dragged out as files.
void setUpDragOutList(QListView* view) {
    // The view then measures one item and takes the others to be alike, so the delegates must give
    // the same size for each row.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    // Move events then come with no button pressed, which the hover drawing of the remove button
    // needs.
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
}

}  // namespace

FileListView::FileListView(FileListModel* model, QWidget* parent)
    : QListView(parent), model_(model) {
    setObjectName(QStringLiteral("fileList"));
    // Set up before the rows arrive: each of these lays out the rows of a model already there.
    setUpDragOutList(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cacheScrollTrack(verticalScrollBar());
    setItemDelegate(new FileRowDelegate(this));
    setModel(model);
    setDefaultDropAction(Qt::CopyAction);
    // The preferred height depends on the number of rows, and the model changes its rows by resets
    // alone.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize FileListView::sizeHint() const {
    // Tall enough for ten rows; longer lists scroll inside.
    const int rows = std::min(10, model_ ? model_->rowCount() : 0);
    // Three files give 180, and ten or more give 600.
    return {300, rows * kRowHeight};
}

// In viewport coordinates, used for painting, clicks and tooltips alike. QRect's right edge is the
// last pixel inside, hence the + 1: in a row from 0 to 399 the button covers 360 to 383 and leaves
// 16 free.
QRect FileListView::removeRect(int row) const {
    const QRect r = visualRect(model_->index(row));
    return QRect(r.right() - 16 - 24 + 1, r.top() + (kRowHeight - 24) / 2, 24, 24);
}

// Must match where the delegate's badge draws the button: flush with the badge's right edge, 8
// before the remove button, and centred in the row. Where no button is drawn the result is an
// empty rectangle, which contains no point.
QRect FileListView::showRect(int row) const {
    const Path& file = model_->files()[static_cast<std::size_t>(row)];
    const auto s = model_->status ? model_->status(file) : std::nullopt;
    if (!s || s->kind != BatchRunner::Status::Kind::done || model_->compact) return {};
    const QRect r = visualRect(model_->index(row));
    const QRect remove = removeRect(row);
    const QSize b = design::ButtonStyle::sizeFor(QStringLiteral("Show"));
    return QRect(remove.left() - 8 - b.width(), r.top() + (kRowHeight - b.height()) / 2, b.width(),
                 b.height());
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && event->button() == Qt::LeftButton) {
        // A copy, since the remove callback may change the list while the path is still in use.
        const Path file = model_->files()[static_cast<std::size_t>(at.row())];
        if (removeRect(at.row()).contains(event->position().toPoint())) {
            if (remove) remove(file);
            return;
        }
        if (showRect(at.row()).contains(event->position().toPoint())) {
            // The status callback is known to be set here, because showRect() gives an empty
            // rectangle without it.
            if (auto s = model_->status(file); s && reveal) reveal(s->output);
            return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && open) open(model_->files()[static_cast<std::size_t>(at.row())]);
}

bool FileListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex at = indexAt(help->pos());
        // Only the remove button has a tooltip of its own; elsewhere the base class shows the
        // model's, such as a failure's message.
        if (at.isValid() && removeRect(at.row()).contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Remove from the list (the file isn\u2019t touched)"),
                               viewport());
            return true;
        }
    }
    // Moving within a row doesn't change the row's hover state, so Qt alone wouldn't repaint it
    // when the pointer enters or leaves the remove button.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) viewport()->update();
    return QListView::viewportEvent(event);
}

// ---- result gallery

namespace {

// Paints one result: a square picture, the output's name, and its size against the source's. The
// vertical steps must add up to the height cellFor() gives, or tiles would overlap or be cut.
class TileDelegate : public QStyledItemDelegate {
  public:
    TileDelegate(ResultGalleryView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return view_->cell();
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ResultGalleryModel* model = view_->results();
        const auto& [source, output] = model->items()[static_cast<std::size_t>(index.row())];
        const FilePictures::Entry& entry = model->entry(index.row());
        const QWidget* w = view_;
        // The cell includes the gap to its neighbours on the right and at the bottom; what is
        // drawn leaves that strip free.
        const QRectF r =
            QRectF(option.rect)
                .adjusted(0, 0, -ResultGalleryView::spacing, -ResultGalleryView::spacing);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            drawBox(*p, r, 8, tokenColor(Token::gray100, w));
        // The picture is as wide as the tile less 8 on each side, and as high as it is wide.
        const qreal side = r.width() - 16;
        drawThumb(*p, QRectF(r.left() + 8, r.top() + 8, side, side), entry.picture, 6, w);
        qreal y = r.top() + 8 + side + 8;
        const QFont name = Typeface::font(Face::medium, 11);
        p->setFont(name);
        p->setPen(tokenColor(Token::gray1000, w));
        p->drawText(QRectF(r.left() + 8, y, side, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(name).elidedText(fileName(output), Qt::ElideMiddle, side));
        y += 16 + 8;
        const QFont small = Typeface::font(Face::regular, 11);
        p->setFont(small);
        // Green marks a result smaller than its source; the same size or larger stays gray.
        const bool smaller = SizeDelta::bytes(output) < SizeDelta::bytes(source);
        p->setPen(tokenColor(smaller ? Token::green : Token::gray900, w));
        p->drawText(
            QRectF(r.left() + 8, y, side, 16), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(small).elidedText(SizeDelta::text(source, output), Qt::ElideRight, side));
        p->restore();
    }

  private:
    ResultGalleryView* view_;
};

}  // namespace

// Pictures here are made at 300 pixels, as the tiles are larger than the rows' thumbnails. An
// arrival is matched against the outputs, since those are what the tiles show.
ResultGalleryModel::ResultGalleryModel(QObject* parent) : FileRowsModel(parent), pictures_(300) {
    connect(&pictures_, &FilePictures::arrived, this, [this](const QString& file) {
        const Path path(file.toStdString());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].second == path) {
                const QModelIndex at = index(static_cast<int>(i));
                emit dataChanged(at, at);
            }
        }
    });
}

void ResultGalleryModel::setItems(std::vector<std::pair<Path, Path>> items) {
    if (items == items_) return;
    // The usual change is a tile more at the end: the tiles before it stay as they are.
    const bool appended =
        items.size() > items_.size() && std::equal(items_.begin(), items_.end(), items.begin());
    if (appended) {
        beginInsertRows({}, static_cast<int>(items_.size()), static_cast<int>(items.size()) - 1);
        items_ = std::move(items);
        endInsertRows();
        return;
    }
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

const FilePictures::Entry& ResultGalleryModel::entry(int row) {
    // The picture is of the output file, and no description is asked for because the tile shows
    // sizes instead.
    return pictures_.want(items_[static_cast<std::size_t>(row)].second, false);
}

int ResultGalleryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ResultGalleryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& item = items_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return fileName(item.second);
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Double-click to open \u00B7 drag to use it elsewhere");
    return {};
}

ResultGalleryView::ResultGalleryView(ResultGalleryModel* model, QWidget* parent)
    : QListView(parent), model_(model) {
    setObjectName(QStringLiteral("resultGallery"));
    setModel(model);
    setItemDelegate(new TileDelegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUpDragOutList(this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Grid and height follow from the number of tiles, so both are set again after each insertion
    // or reset. The height is fixed to hold all rows, as the view shows no scroll bars. 480 stands
    // in for a width not known yet.
    auto refit = [this] {
        setGridSize(cell());
        setFixedHeight(heightForWidth(width() > 0 ? width() : 480));
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, refit);
    connect(model, &QAbstractItemModel::modelReset, this, refit);
}

int ResultGalleryView::columnsFor(int width) const {
    // At least one column, however narrow the view; the callers divide by this number.
    return std::max(1, width / (minColumn + spacing));
}

QSize ResultGalleryView::cellFor(int width) const {
    const int n = columnsFor(width);
    // Each cell carries the spacing on its trailing and bottom edges; the cells of a row fit
    // the width exactly, or the view would wrap a row early.
    const int w = std::max(minColumn + spacing, width / n);
    const int tile = w - spacing;
    // From top to bottom: margin, the square picture, gap, name, gap, sizes, margin, and the
    // spacing to the next row.
    return {w, 8 + (tile - 16) + 8 + 16 + 8 + 16 + 8 + spacing};
}

int ResultGalleryView::columns() const {
    return columnsFor(viewport()->width());
}

QSize ResultGalleryView::cell() const {
    return cellFor(viewport()->width() > 0 ? viewport()->width() : 480);
}

int ResultGalleryView::heightForWidth(int width) const {
    const int n = columnsFor(width);
    // Rounds up to whole rows: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows. No tiles give 0
    // rows and so no height.
    const int rows = ((model_ ? model_->rowCount() : 0) + n - 1) / n;
    return rows * cellFor(width).height();
}

QSize ResultGalleryView::sizeHint() const {
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

void ResultGalleryView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    setGridSize(cell());
    // This causes another resize, but the height depends on the width and the tile count alone, so
    // the second pass finds the same value and it ends there.
    setFixedHeight(heightForWidth(width()));
}

void ResultGalleryView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // Opens the output, not the source it was made from.
    if (at.isValid() && open) open(model_->items()[static_cast<std::size_t>(at.row())].second);
}

void ResultGalleryView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex at = indexAt(event->pos());
    if (!at.isValid()) return;
    // A copy, because the menu runs its own event loop and the results may change while it is
    // open.
    const Path output = model_->items()[static_cast<std::size_t>(at.row())].second;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Open"), this, [this, output] {
        if (open) open(output);
    });
    menu.addAction(QStringLiteral("Show in Files"), this, [this, output] {
        if (reveal) reveal(output);
    });
    // Returns when the menu is closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

}  // namespace quorvant::app
