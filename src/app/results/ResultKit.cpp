/*
 * Gives result views their shared groundwork: filling in desktop services, turning fonts and
 * colour tokens into painted text and cards, and driving short animations. Colours are looked up
 * inside the paint calls, so a widget picks up a changed appearance when it next repaints. An
 * animation starts in tween, which calls frame, and frame hands its own continuation to the
 * scheduler until the duration is used up or the owner is gone.
 */
#include "app/results/ResultKit.hpp"
#include <QVBoxLayout>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvant::app::results {

// Fills gaps only: a copy or openLink the caller has set is kept, and reduceMotion passes through
// as it came. Callers can then invoke both functions without testing for empty ones.
Env withDefaults(Env env) {
    env.scheduler = orTimer(std::move(env.scheduler));
    if (!env.copy) {
        env.copy = [](const QString& text) {
            QClipboard* board = QGuiApplication::clipboard();
            board->clear();
            board->setText(text);
        };
    }
    if (!env.openLink) env.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return env;
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor tokenColor(Token token, const QWidget* widget) {
    return design::Palette::resolve(token, widget);
}

QFont faceFont(Face face, qreal size) {
    return design::Typeface::font(face, size);
}

// Starts at position 0 and counts the boundaries passed until the finder returns -1, so an empty
// text gives 0 and a letter with a combining accent gives 1.
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

Widths::Widths(const QFont& font) : metrics_(font) {
    // Covers codes 32 to 126, the same range of() accepts before it falls back to measuring the
    // whole text.
    for (int c = 32; c < 127; ++c) ascii_[c] = metrics_.horizontalAdvance(QChar(c));
}

qreal Widths::of(const QString& text) const {
    qreal sum = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u >= 127) return metrics_.horizontalAdvance(text);
        sum += ascii_[u];
    }
    // Kerning can only pull a text a little tighter or wider; a point of slack keeps it whole.
    return text.isEmpty() ? 0 : sum + 1;
}

void paintInset(QPainter& painter, const QRectF& rect, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    painter.fillPath(path, tokenColor(Token::background200, widget));
    painter.setPen(QPen(tokenColor(Token::border, widget), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide straddles its path, so pulling the path in by half keeps the whole stroke
    // inside rect; the radius drops from 8 to 7.5 to match.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.restore();
}

Inset::Inset(QWidget* parent) : QWidget(parent) {}

void Inset::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInset(painter, rect(), this);
}

Text::Text(const QString& text, Face face, qreal size, Token color, bool selectable, bool wrap,
           QWidget* parent)
    : QLabel(parent), token_(color) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(faceFont(face, size));
    setWordWrap(wrap);
    // Wrapped text starts at the top of its box; one line sits in the middle of its row.
    setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    if (selectable) setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void Text::paintEvent(QPaintEvent* event) {
    const QColor want = tokenColor(token_, this);
    const QColor link = tokenColor(Token::blue, this);
    // setPalette makes the label repaint, so calling it without this comparison would schedule
    // another paint from inside each one.
    if (palette().color(QPalette::WindowText) != want || palette().color(QPalette::Link) != link) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, want);
        pal.setColor(QPalette::Text, want);
        pal.setColor(QPalette::Link, link);
        setPalette(pal);
    }
    QLabel::paintEvent(event);
}

Rule::Rule(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Rule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), tokenColor(Token::border, this));
}

double easeOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

namespace {

// Elapsed adds up the delays asked for, not measured time. With 40 ms the steps fall at 0, 16, 32
// and 40 and receive 0, 0.784, 0.992 and 1.
void frame(QPointer<QWidget> owner, Scheduler scheduler, int durationMs, int elapsed,
           std::shared_ptr<std::function<void(double)>> step) {
    if (!owner) return;
    if (elapsed >= durationMs) {
        (*step)(1.0);
        return;
    }
    (*step)(easeOut(static_cast<double>(elapsed) / durationMs));
    const int next = std::min(16, durationMs - elapsed);
    scheduler(next, [owner, scheduler, durationMs, elapsed, next, step] {
        frame(owner, scheduler, durationMs, elapsed + next, step);
    });
}

}  // namespace

void tween(QWidget* owner, const Scheduler& scheduler, int durationMs, bool instant,
           std::function<void(double)> step) {
    if (instant || durationMs <= 0) {
        step(1.0);
        return;
    }
    // The first step runs before tween returns; later ones share the same function object.
    frame(QPointer<QWidget>(owner), scheduler, durationMs, 0,
          std::make_shared<std::function<void(double)>>(std::move(step)));
}

QVBoxLayout* column(QWidget* owner, int margin, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace quorvant::app::results
