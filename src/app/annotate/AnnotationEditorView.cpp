/*
 * Shows an image with its marks in a resizable view and turns mouse gestures and plain keys into
 * edits of an EditorModel. The toolbar and Canvas hold no editing state of their own: they call
 * the model's setters, its changed signal runs AnnotationEditorView::sync, and that refreshes the
 * buttons and then the canvas. Pointer positions arrive in widget points and pass through
 * fitCanvas's scale and origin to become image pixels before the model sees them. While a drag
 * lasts, the model holds a draft mark, a drag rectangle or a brush path, and the release turns
 * that into a mark or a change of the image. Copy and Save take the model's rendered image, so the
 * canvas's zoom has no effect on what they export.
 */
#include "app/annotate/AnnotationEditorView.hpp"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/Toast.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "platform/img/ImageFormats.hpp"
#include "platform/img/Img.hpp"

namespace quorvant::app::annotate {

using design::Palette;
using design::Token;

// Leaves at least 24 points free on each side and enlarges at most twice. An area of 1048 by 648
// and an image of 2000 by 1000 give min(1000 / 2000, 600 / 1000, 2) = 0.5 and the origin (24, 74).
// Canvas's minimum size of 200 by 100 keeps both numerators above zero.
CanvasFit fitCanvas(QSizeF area, QSizeF image) {
    CanvasFit fit;
    // An empty image would divide by zero below. The default scale of 1 also keeps the division in
    // Canvas::toImage defined.
    if (image.width() <= 0 || image.height() <= 0) return fit;
    fit.scale =
        std::min({(area.width() - 48) / image.width(), (area.height() - 48) / image.height(), 2.0});
    fit.origin = {(area.width() - fit.scale * image.width()) / 2,
                  (area.height() - fit.scale * image.height()) / 2};
    return fit;
}

double strokeUnit(QSizeF image) {
    // A 1920 by 1080 image gives 1080 / 220, about 4.9; a 400 by 300 one would give 1.4 and gets
    // the floor of 3. Tying widths to the image keeps marks in proportion to it whatever the
    // canvas's zoom.
    return std::max(3.0, std::min(image.width(), image.height()) / 220);
}

namespace {

// The save dialog's choices, PNG and JPEG, each with its title and suffixes from the image layer's
// table: "PNG (*.png);;JPEG (*.jpeg *.jpg …)".
QString saveFilter() {
    QStringList choices;
    for (const char* identifier : {"image/png", "image/jpeg"}) {
        const ImageFormat* f = imgformats::byIdentifier(identifier);
        QStringList patterns;
        for (const std::string& suffix : f->suffixes)
            patterns << QStringLiteral("*.") + QString::fromStdString(suffix);
        choices << QString::fromStdString(f->title) + QStringLiteral(" (") + patterns.join(' ') +
                       QStringLiteral(")");
    }
    return choices.join(QStringLiteral(";;"));
}

// A tool's symbol, drawn in `ink` inside a 13-point square centred on `c`.
void drawToolSymbol(QPainter& p, EditTool tool, QPointF c, const QColor& ink) {
    // The translation, pen and brush set here must not leak into the caller's painter, so they are
    // undone by the restore at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Puts the origin at the square's top-left corner, so the shapes below use plain coordinates
    // from 0 to 13.
    p.translate(c - QPointF(6.5, 6.5));
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (tool) {
        case EditTool::arrow:
            p.drawLine(QPointF(2, 11), QPointF(11, 2));
            p.drawPolyline(QPolygonF{{4.5, 2}, {11, 2}, {11, 8.5}});
            break;
        case EditTool::rect:
            p.drawRoundedRect(QRectF(0.5, 2.5, 12, 8), 1.5, 1.5);
            break;
        case EditTool::ellipse:
            p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
            break;
        case EditTool::highlight:
            p.drawPolygon(QPolygonF{{3, 7}, {8, 2}, {11, 5}, {6, 10}});
            p.drawLine(QPointF(3, 7), QPointF(1.5, 10.5));
            p.drawLine(QPointF(1.5, 10.5), QPointF(6, 10));
            p.drawLine(QPointF(0.5, 12.5), QPointF(12.5, 12.5));
            break;
        case EditTool::pen: {
            QPainterPath path({0.5, 9});
            path.cubicTo(3, 1, 5, 1, 6.5, 6.5);
            path.cubicTo(8, 12, 10, 12, 12.5, 4);
            p.drawPath(path);
            break;
        }
        case EditTool::counter: {
            p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
            p.drawPolyline(QPolygonF{{5, 4.5}, {7, 3.2}, {7, 10}});
            break;
        }
        case EditTool::pixelate:
            p.drawRect(QRectF(0.5, 0.5, 12, 12));
            // Two lines each way cut the 12-point square into nine cells of about 4 points.
            for (double v : {4.5, 8.5}) {
                p.drawLine(QPointF(v, 0.5), QPointF(v, 12.5));
                p.drawLine(QPointF(0.5, v), QPointF(12.5, v));
            }
            break;
        case EditTool::crop:
            p.drawPolyline(QPolygonF{{3, 0}, {3, 10}, {13, 10}});
            p.drawPolyline(QPolygonF{{0, 3}, {10, 3}, {10, 13}});
            break;
        case EditTool::text:
        case EditTool::erase: {
            // These two tools have a ready symbol. It is rendered at the device's pixel ratio and
            // then drawn into 13 points, which keeps it sharp on dense screens.
            const QPixmap pm = design::Symbols::render(info(tool).symbol, ink, 13,
                                                       p.device()->devicePixelRatioF());
            if (!pm.isNull()) p.drawPixmap(QRectF(0, 0, 13, 13), pm, pm.rect());
            break;
        }
    }
    p.restore();
}

// A checkable button that paints its tool's symbol itself. Whether it is checked is decided by
// AnnotationEditorView::sync from the model's tool.
class ToolButton : public QAbstractButton {
  public:
    ToolButton(EditTool tool, QWidget* parent) : QAbstractButton(parent), tool_(tool) {
        setFixedSize(30, 28);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // A click must not take the keyboard focus from the canvas, which handles the tool keys,
        // or from the text field while a label is being typed.
        setFocusPolicy(Qt::NoFocus);
        // The length is passed along, so the help text need not end in a null character.
        setToolTip(QString::fromUtf8(info(tool).help.data(), info(tool).help.size()));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor dark = Palette::resolve(Token::gray1000, this);
        // The checked button swaps its tones: the dark one fills the box and the background's tone
        // draws the symbol on it. Both are resolved at paint time, so a change of scheme needs
        // only a repaint.
        QColor ink = dark;
        if (isChecked()) {
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(box, dark);
            ink = Palette::resolve(Token::background100, this);
        }
        drawToolSymbol(p, tool_, QRectF(rect()).center(), ink);
    }

  private:
    EditTool tool_;
};

// A round swatch of one palette colour. Like the tool buttons it shows the model's state, with a
// ring when its colour is the current one.
class ColorButton : public QAbstractButton {
  public:
    ColorButton(QColor color, QWidget* parent) : QAbstractButton(parent), color_(color) {
        setFixedSize(22, 22);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(3, 3, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        // A swatch of the window's own colour gets an edge of the other tone, not the faint one.
        const auto outline = Palette::swatchOutline(color_, this);
        p.setPen(QPen(outline ? *outline : Palette::resolve(Token::border, this), 1));
        // The inset of half the pen's width keeps the 1-point edge inside the disc.
        p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        if (isChecked()) {
            p.setPen(QPen(Palette::resolve(Token::gray1000, this), 1.5));
            // With a pen 1.5 wide, a ring from 0.75 to 21.25 reaches exactly from 0 to 22, the
            // button's full size, and leaves a gap around the 16-point disc.
            p.drawEllipse(QRectF(0.75, 0.75, 20.5, 20.5));
        }
    }

  private:
    QColor color_;
};

}  // namespace

// The canvas area: the fitted image, the marks and the gesture's feedback; it turns drags and
// plain keys into changes of the model.
class Canvas : public QWidget {
  public:
    // One line edit is made here and reused for every label. It stays hidden until sync finds an
    // editing text in the model.
    Canvas(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        // The canvas needs the focus for keyPressEvent to receive the tool keys.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(200, 100);
        field_ = new QLineEdit(this);
        field_->setPlaceholderText(QStringLiteral("Text"));
        field_->setFrame(false);
        field_->setFixedWidth(280);
        field_->hide();
        // textEdited reports the person's typing only, not setText or clear, so the changes sync
        // and commitText make to the field don't come back into the model.
        QObject::connect(field_, &QLineEdit::textEdited,
                         [this](const QString& text) { model_.setEditingString(text); });
        // Committing hides the field, so the focus goes back to the canvas and the tool keys work
        // again.
        QObject::connect(field_, &QLineEdit::returnPressed, [this] {
            commitText();
            setFocus();
        });
    }

    QLineEdit* field() const { return field_; }
    // Computed afresh from the current sizes on each call, so painting, the text field and the
    // pointer mapping agree after a resize or a crop.
    CanvasFit fit() const { return fitCanvas(QSizeF(size()), model_.size()); }
    double unit() const { return strokeUnit(model_.size()); }

    // Places, shows or hides the text field as the model says.
    void sync() {
        // The model decides whether the field is open; the widget's own visibility is only brought
        // in line with it.
        const auto& editing = model_.editingText();
        if (!editing) {
            if (field_->isVisible()) field_->hide();
            update();
            return;
        }
        const CanvasFit f = fit();
        QFont font = markFont();
        // commitText makes the label 6 units high in image pixels, so the field shows the same
        // height times the zoom. A unit of 4.9 at scale 0.5 gives 14.7, rounded to 15; below 12
        // the text would be hard to read while typing.
        font.setPixelSize(std::max(12, static_cast<int>(std::lround(6 * unit() * f.scale))));
        field_->setFont(font);
        QPalette colors = field_->palette();
        colors.setColor(QPalette::Text, model_.color());
        colors.setColor(QPalette::Base, Qt::transparent);
        field_->setPalette(colors);
        // Each keystroke comes back here through the model's changed signal. Setting the same text
        // again would throw the cursor to the end, so the field is left alone when it already
        // matches.
        if (field_->text() != editing->text) field_->setText(editing->text);
        field_->adjustSize();
        // The text's position is kept in image pixels, so it has to be mapped to widget points at
        // the current fit.
        field_->move((f.origin + f.scale * editing->at).toPoint());
        // The focus is taken only when the field opens, not on each later sync.
        if (!field_->isVisible()) {
            field_->show();
            field_->setFocus();
        }
        update();
    }

  protected:
    // A new size changes the fit, and an open text field has to move and change its font with the
    // picture.
    void resizeEvent(QResizeEvent*) override { sync(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (model_.base().isNull()) {
            p.fillRect(rect(), Palette::resolve(Token::background200, this));
            return;
        }
        // The layer carries the device's pixel ratio, so drawn at the corner it covers the canvas
        // in points. Only the unfinished gesture is painted over it.
        p.drawImage(QPointF(0, 0), committedLayer());
        const CanvasFit f = fit();
        p.save();
        // From here on the painter works in image pixels, the unit in which the model keeps the
        // draft, the rectangle and the brush.
        p.translate(f.origin);
        p.scale(f.scale, f.scale);
        if (const auto& draft = model_.draft()) draft->draw(p);
        if (const auto& r = model_.dragRect()) {
            // Dividing by the scale cancels the painter's zoom, so the line stays one point wide.
            // Dashes count in pen widths and so stay 4 points long.
            QPen dashed(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 1 / f.scale);
            dashed.setDashPattern({4, 4});
            dashed.setDashOffset(0);
            p.setPen(dashed);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r->normalized());
        }
        // The press alone gives one point, which makes no line, so the stroke appears from the
        // second point on.
        if (const auto& brush = model_.brush(); brush.size() > 1) {
            p.setRenderHint(QPainter::Antialiasing);
            // Six units wide is twice the radius of 3 units that end passes to erase, so the pink
            // stroke covers the area that will be filled.
            p.setPen(QPen(QColor::fromRgbF(1, 0.2f, 0.4f, 0.45f), 6 * unit(), Qt::SolidLine,
                          Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(brush.data(), static_cast<int>(brush.size()));
        }
        p.restore();
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        setFocus();
        // Kept in widget points, since end measures the drag's length on the screen.
        press_ = event->position();
        dragging_ = true;
        // Starts the gesture's feedback at once, with a drag of length zero or the brush's first
        // point.
        change(press_);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves count only after a left press on the canvas; dragging_ is cleared on release.
        if (dragging_) change(event->position());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_ || event->button() != Qt::LeftButton) return;
        dragging_ = false;
        // The release position goes through change first, so the draft, the rectangle or the brush
        // that end commits reaches exactly to where the button was let go.
        change(event->position());
        end(event->position());
    }

    void keyPressEvent(QKeyEvent* event) override {
        // While a label is being typed, keys the field leaves unused arrive here from the child.
        // They must not switch the tool.
        if (model_.editingText()) {
            event->ignore();
            return;
        }
        const QString text = event->text();
        // Shift and Ctrl count as modifiers, so only a plain key picks a tool; everything else is
        // passed on to the parent.
        if (event->modifiers() == Qt::NoModifier && !text.isEmpty()) {
            if (auto tool = toolForKey(text.front())) {
                model_.setTool(*tool);
                return;
            }
        }
        event->ignore();
    }

  private:
    // The canvas as the committed state shows it: background, image and marks. It changes only
    // when the model's image or marks do (or the canvas's size), so a repaint during a gesture
    // copies it and draws just the gesture's feedback over it.
    const QImage& committedLayer() {
        const qreal ratio = devicePixelRatioF();
        // The layer is kept in device pixels: 900 by 600 points at a ratio of 1.5 make 1350 by
        // 900. A new size or ratio changes this number and forces a full redraw.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        const QColor background = Palette::resolve(Token::background200, this);
        const auto& marks = model_.marks();
        // The size, the background and the image must all still match before any part of the old
        // layer can be reused. The cache key stands for the image's content and changes when the
        // model sets a new one.
        if (layer_.size() == pixels && layerBackground_ == background &&
            layerBase_ == model_.base().cacheKey()) {
            if (layerRevision_ == model_.revision()) return layer_;
            // Committing a mark only adds one on top: draw just what is new.
            const bool grown =
                marks.size() >= layerMarks_.size() &&
                std::equal(layerMarks_.begin(), layerMarks_.end(), marks.begin(),
                           [](const QUuid& id, const Mark& m) { return id == m.id; });
            // A layer with marks A and B takes in A, B, C by drawing C alone; after an undo to A
            // the list is shorter and everything is redrawn. Only ids are compared, so an edit
            // that alters an existing mark has to change the image too, as crop does, or the old
            // drawing would stay.
            if (grown) {
                QPainter p(&layer_);
                const CanvasFit f = fit();
                p.translate(f.origin);
                p.scale(f.scale, f.scale);
                for (std::size_t i = layerMarks_.size(); i < marks.size(); ++i) {
                    marks[i].draw(p);
                    layerMarks_.push_back(marks[i].id);
                }
                layerRevision_ = model_.revision();
                return layer_;
            }
        }
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that all drawing below is in points and not in device
        // pixels.
        layer_.setDevicePixelRatio(ratio);
        // These four values record what the layer is about to show, and the checks above compare
        // against them. They must be stored together with every full redraw.
        layerRevision_ = model_.revision();
        layerBackground_ = background;
        layerBase_ = model_.base().cacheKey();
        layerMarks_.clear();
        for (const Mark& m : marks) layerMarks_.push_back(m.id);
        QPainter p(&layer_);
        p.fillRect(rect(), background);
        const CanvasFit f = fit();
        // The image is placed in widget points, so it comes before the transform; the marks are in
        // image pixels and come after it.
        paintImage(p, model_.base(), QRectF(f.origin, model_.size() * f.scale));
        p.translate(f.origin);
        p.scale(f.scale, f.scale);
        for (const Mark& m : marks) m.draw(p);
        return layer_;
    }

    // The base image scaled to the canvas with a soft shadow under it. Scaling a large image
    // smoothly is the costly part of a repaint, so the scaled copy is kept until the image or
    // the size changes.
    void paintImage(QPainter& p, const QImage& base, const QRectF& shown) {
        // Measured in device pixels, and at least 1: a 5000 by 1 image shown at scale 0.2 would
        // round to a height of 0, and scaling to that gives an empty image.
        const QSize target(
            std::max(1, static_cast<int>(std::lround(shown.width() * devicePixelRatioF()))),
            std::max(1, static_cast<int>(std::lround(shown.height() * devicePixelRatioF()))));
        if (scaledKey_ != base.cacheKey() || scaled_.size() != target) {
            // At the exact size the image is shared as it is, without smoothing or a second copy
            // of the pixels.
            scaled_ = base.size() == target
                          ? base
                          : base.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaledKey_ = base.cacheKey();
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Black at 15 %, spread over about 8 points, 2 points down.
        // Only the ring outside the image is filled: the image covers the rest.
        p.setBrush(QColor(0, 0, 0, 6));
        // The eight outlines overlap: a spot right beside the shifted rectangle lies in all of
        // them and one 7.5 points away only in the widest, so the faint fills add up to a shade
        // that fades outward.
        for (int i = 8; i >= 1; --i) {
            QPainterPath ring;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRoundedRect(shown.translated(0, 2).adjusted(-i, -i, i, i), i, i);
            // With the odd-even rule this inner rectangle becomes a hole. It starts one point
            // inside the image's edge, so no bright seam shows between shade and picture.
            ring.addRect(shown.adjusted(1, 1, -1, -1));
            p.drawPath(ring);
        }
        p.restore();
        p.drawImage(shown, scaled_);
    }

    // The reverse of the fit: with origin (24, 74) and scale 0.5, the point (524, 324) becomes
    // (1000, 500). The result isn't clamped and may lie outside the image; the model's crop and
    // pixelate cut their rectangles to it.
    QPointF toImage(QPointF v) const {
        const CanvasFit f = fit();
        return (v - f.origin) / f.scale;
    }

    // Updates the gesture's feedback for the pointer at `current`, in widget points. Shapes and
    // rectangles are rebuilt from the press each time, while the pen and the eraser add a point to
    // what the model already holds.
    void change(QPointF current) {
        const QPointF start = toImage(press_), now = toImage(current);
        // Taking the smaller corner and absolute sizes lets a drag go in any direction: from (30,
        // 40) to (10, 90) gives the corner (10, 40) and a size of 20 by 50.
        const QRectF drag(QPointF(std::min(start.x(), now.x()), std::min(start.y(), now.y())),
                          QSizeF(std::abs(now.x() - start.x()), std::abs(now.y() - start.y())));
        const double u = unit();
        const QColor color = model_.color();
        switch (model_.tool()) {
            case EditTool::arrow:
                model_.setDraft(Mark::arrow(start, now, color, u));
                break;
            case EditTool::rect:
                model_.setDraft(Mark::box(drag, color, u));
                break;
            case EditTool::ellipse:
                model_.setDraft(Mark::ellipse(drag, color, u));
                break;
            case EditTool::highlight:
                model_.setDraft(Mark::highlight(drag, color));
                break;
            case EditTool::pen:
                // Works on a copy of the draft, adds the point and hands it back, so the model
                // signals the change. Without a pen draft, as on the press, a new one starts with
                // two points.
                if (auto draft = model_.draft(); draft && draft->kind == MarkKind::pen) {
                    draft->points.push_back(now);
                    draft->color = color;
                    draft->width = u;
                    model_.setDraft(std::move(draft));
                } else {
                    model_.setDraft(Mark::pen({start, now}, color, u));
                }
                break;
            case EditTool::pixelate:
            case EditTool::crop:
                model_.setDragRect(drag);
                break;
            case EditTool::erase: {
                auto brush = model_.brush();
                brush.push_back(now);
                model_.setBrush(std::move(brush));
                break;
            }
            // These two have nothing to show while dragging; they act on release, in end.
            case EditTool::text:
            case EditTool::counter:
                break;
        }
    }

    // Finishes the gesture after change has seen the release position. Text and counter marks are
    // placed where the button was pressed, not where it was released.
    void end(QPointF current) {
        const QPointF p = toImage(press_);
        const double u = unit();
        switch (model_.tool()) {
            case EditTool::text:
                // An open label is committed before the next one starts. In the other order
                // commitText would find the new, empty text and the typed one would be lost.
                commitText();
                model_.setEditingText(EditingText{p, QString()});
                break;
            case EditTool::counter: {
                Mark step = Mark::counter(p, model_.nextCounter(), model_.color(), 8 * u);
                // The history must take the state before the mark is added, so that one undo
                // removes exactly this mark.
                model_.snapshot();
                model_.appendMark(std::move(step));
                break;
            }
            case EditTool::pixelate:
                if (auto r = model_.dragRect()) model_.pixelate(*r);
                // Cleared even when the model found the rectangle too small to act on, so the
                // dashed outline doesn't stay on the canvas.
                model_.setDragRect(std::nullopt);
                break;
            case EditTool::crop:
                if (auto r = model_.dragRect()) model_.crop(*r);
                model_.setDragRect(std::nullopt);
                break;
            case EditTool::erase:
                model_.erase(model_.brush(), 3 * u);
                // The eraser's job has its own copy of the points by now, so the stroke can go
                // while the fill is still running.
                model_.setBrush({});
                break;
            // The shapes, the highlight and the pen: their draft becomes a mark as it stands.
            default: {
                const QPointF moved = current - press_;
                // Measured in widget points, so the limit feels the same at any zoom. A slip of
                // (2, 2) is 2.8 long and is dropped, one of (3, 1) is 3.2 long and makes a mark.
                if (auto draft = model_.draft(); draft && std::hypot(moved.x(), moved.y()) > 3) {
                    model_.snapshot();
                    model_.appendMark(std::move(*draft));
                }
                model_.setDraft(std::nullopt);
                break;
            }
        }
    }

  public:
    // Commits the open field's text as a mark unless it is blank; closes the field either way.
    void commitText() {
        const auto editing = model_.editingText();
        if (!editing) return;
        // The trimmed copy only tests for spaces and tabs alone; the mark gets the text as typed,
        // with its outer blanks.
        QString trimmed = editing->text;
        while (!trimmed.isEmpty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.chop(1);
        if (!trimmed.isEmpty()) {
            Mark mark = Mark::label(editing->at, editing->text, model_.color(), 6 * unit());
            model_.snapshot();
            model_.appendMark(std::move(mark));
        }
        // Emptied for the next label. Clearing the model's text afterwards makes sync hide the
        // field.
        field_->clear();
        model_.setEditingText(std::nullopt);
    }

  private:
    EditorModel& model_;
    QLineEdit* field_ = nullptr;
    QPointF press_;
    // True from a left press to its release; moves and releases outside that span are ignored.
    bool dragging_ = false;
    // The image at the shown size in device pixels, valid only for the cache key beside it.
    QImage scaled_;
    qint64 scaledKey_ = 0;
    QImage layer_;
    // The model's revision the layer shows; equal numbers mean it can be painted as it is.
    std::uint64_t layerRevision_ = 0;
    QColor layerBackground_;
    qint64 layerBase_ = 0;
    std::vector<QUuid> layerMarks_;  // the marks drawn into the layer, in order
};

// The model is borrowed and has to outlive the view. Empty sinks get their defaults here, except
// askSavePath, which save checks itself.
AnnotationEditorView::AnnotationEditorView(EditorModel& model, EditorViewSinks sinks,
                                           QWidget* parent)
    : QWidget(parent), model_(model), sinks_(std::move(sinks)) {
    // The copy feedback's delay ends with the view: nothing of the editor waits after it went.
    if (!sinks_.scheduler) {
        sinks_.scheduler = [this](int ms, std::function<void()> work) {
            QTimer::singleShot(ms, this, std::move(work));
        };
    }
    if (!sinks_.toast) sinks_.toast = [](const QString& message) { Toast::show(message); };
    if (!sinks_.closePrompt) {
        // A screen capture has no file it came from.
        sinks_.closePrompt = [this](QWidget* parent) {
            return windowkit::askSaveChanges(parent, model_.sourceURL().has_value());
        };
    }
    setMinimumSize(900, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    auto* hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    design::fillFrom(hairline, Token::border);
    column->addWidget(hairline);
    canvas_ = new Canvas(model_, this);
    column->addWidget(canvas_, 1);

    // The context lets the shortcuts work while the focus is anywhere inside this view, on the
    // canvas or in the text field, and not in other parts of the window.
    auto shortcut = [this](const QKeySequence& keys, std::function<void()> work) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(s, &QShortcut::activated, this, std::move(work));
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { model_.undo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy(); });

    QObject::connect(&model_, &EditorModel::changed, this, [this] { sync(); });
    // Connected only now that the toolbar and the canvas exist, since sync touches both. The first
    // call is made by hand because the model hasn't signalled anything yet.
    sync();
    canvas_->setFocus();
}

QWidget* AnnotationEditorView::canvas() const {
    return canvas_;
}

QLineEdit* AnnotationEditorView::textField() const {
    return canvas_->field();
}

QAbstractButton* AnnotationEditorView::colorButton(int index) const {
    // at() throws for an index out of range; a negative one turns into a huge number and throws as
    // well.
    return colors_.at(static_cast<std::size_t>(index));
}

// Builds the row and fills tools_, colors_ and the button pointers. It is meant to run once, as a
// second call would append the buttons again and upset the positions sync relies on.
QWidget* AnnotationEditorView::makeToolbar() {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    // The window manager draws the title bar above us, so no room is kept for window buttons.
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    // sync finds the checked tool by its position, so editTools() has to list the tools in the
    // order of EditTool's values.
    for (const EditToolInfo& t : editTools()) {
        auto* b = new ToolButton(t.tool, bar);
        // Clicking the tool already in use unchecks its button. setTool signals even when nothing
        // changed, and the sync that follows checks it again.
        QObject::connect(b, &QAbstractButton::clicked, this,
                         [this, tool = t.tool] { model_.setTool(tool); });
        tools_.push_back(b);
        row->addWidget(b);
    }
    // The row already puts 4 points between neighbours, so 4 more make a gap of 8.
    row->addSpacing(8 - 4);
    auto* separator = new QWidget(bar);
    separator->setFixedSize(1, 20);
    design::fillFrom(separator, Token::border);
    row->addWidget(separator);
    row->addSpacing(8 - 4);
    // The buttons keep the order of EditorModel::colors(), which sync and colorButton use as their
    // index.
    for (const QColor& c : EditorModel::colors()) {
        auto* b = new ColorButton(c, bar);
        QObject::connect(b, &QAbstractButton::clicked, this, [this, c] { model_.setColor(c); });
        colors_.push_back(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    row->addSpacing(8);
    auto* group = new QHBoxLayout;
    group->setSpacing(8);
    auto* busy = new design::Progress(std::nullopt, bar);
    busy->setFixedSize(40, 2);
    busy_ = busy;
    group->addWidget(busy_);
    undo_ = new design::Button(QStringLiteral("Undo"), design::ButtonStyle::Kind::ghost, bar);
    save_ =
        new design::Button(QStringLiteral("Save\u2026"), design::ButtonStyle::Kind::secondary, bar);
    copy_ = new design::Button(QStringLiteral("Copy"), design::ButtonStyle::Kind::primary, bar);
    for (QAbstractButton* b : {undo_, save_, copy_}) {
        b->setFocusPolicy(Qt::NoFocus);
        group->addWidget(b);
    }
    QObject::connect(undo_, &QAbstractButton::clicked, this, [this] { model_.undo(); });
    QObject::connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
    QObject::connect(copy_, &QAbstractButton::clicked, this, [this] { copy(); });
    row->addLayout(group);
    return bar;
}

// Brings the widgets in line with the model after each change. Since every button is compared with
// the model, one tool at a time is checked without a button group; setChecked doesn't emit
// clicked, so this starts no loop.
void AnnotationEditorView::sync() {
    for (std::size_t i = 0; i < tools_.size(); ++i)
        tools_[i]->setChecked(static_cast<std::size_t>(model_.tool()) == i);
    for (std::size_t i = 0; i < colors_.size(); ++i)
        colors_[i]->setChecked(EditorModel::colors()[i] == model_.color());
    busy_->setVisible(model_.busy());
    copy_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    canvas_->sync();
}

void AnnotationEditorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::resolve(Token::background100, this));
}

void AnnotationEditorView::copy() {
    const QImage image = model_.render();
    if (image.isNull()) return;
    const QByteArray png = EditorModel::pngData(image);
    // Both failures return before the clipboard is touched, so what was copied earlier stays
    // there.
    if (png.isEmpty()) return;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the data object.
    QGuiApplication::clipboard()->setMimeData(data);
    copied_ = true;
    sync();
    // A scheduler passed in by the caller may run the work after the view is gone, so the pointer
    // is checked before use.
    QPointer<AnnotationEditorView> self(this);
    sinks_.scheduler(copiedMs, [self] {
        if (!self) return;
        self->copied_ = false;
        self->sync();
    });
}

// True only when a file was written; cancelling and failing both give false. mayClose uses this
// answer as the result of its save step.
bool AnnotationEditorView::save() {
    const QImage image = model_.render();
    if (image.isNull()) return false;
    const QString name = model_.proposedName(QDateTime::currentDateTimeUtc().date());
    // Beside the picture's file; a screenshot has none, and starts in the home folder as the
    // program's open dialogs do: the program's working folder means nothing to the person.
    const QString folder = model_.sourceURL()
                               ? QString::fromStdString(model_.sourceURL()->parent_path().string())
                               : QDir::homePath();
    std::optional<Path> chosen;
    if (sinks_.askSavePath) {
        chosen = sinks_.askSavePath(name, folder);
    } else {
        const QString start = folder + '/' + name;
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save"), start, saveFilter());
        // Qt's dialog returns an empty string when it is cancelled, which leaves `chosen` unset.
        if (!path.isEmpty()) chosen = Path(path.toStdString());
    }
    if (!chosen) return false;
    // write returns the reason for a failure and nothing on success, so this branch is the failing
    // one.
    if (const auto reason = EditorModel::write(image, *chosen)) {
        sinks_.toast(QStringLiteral("Couldn\u2019t save ") +
                     QString::fromStdString(chosen->filename().string()) + QStringLiteral(": ") +
                     *reason);
        return false;
    }
    // Recorded only after the file is in place; a failed save must leave the work marked as
    // unsaved.
    model_.markSaved();
    return true;
}

bool AnnotationEditorView::mayClose() {
    // Has to come before unsaved() is read, so that a label still being typed counts as unsaved
    // work and is part of what gets saved.
    canvas_->commitText();
    return windowkit::mayClose(model_.unsaved(), window(), sinks_.closePrompt,
                               [this] { return save(); });
}

}  // namespace quorvant::app::annotate
