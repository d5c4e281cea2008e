// What every result view shares: the services a view is handed (clock, clipboard, link opener,
// reduce motion), colours from hex text, the rounded inset card and a frame-by-frame tween.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/Scheduler.hpp"
#include "app/design/HexColor.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"

class QPainter;
class QUrl;

class QVBoxLayout;

namespace quorvant::app::results {

using design::Face;
using design::Token;

// The services a result view uses. Empty members take the desktop's own: a real timer, the
// system clipboard and the default browser or mail program.
struct Env {
    Scheduler scheduler;
    std::function<void(const QString&)> copy;
    std::function<void(const QUrl&)> openLink;
    bool reduceMotion = false;
};
Env withDefaults(Env env);

using design::colorFromHex;

QString qs(std::string_view text);
QColor tokenColor(Token token, const QWidget* widget);
// A vertical layout on `owner` with even margins.
QVBoxLayout* column(QWidget* owner, int margin, int spacing);
QFont faceFont(Face face, qreal size);
// User-perceived characters (grapheme clusters).
int characterCount(const QString& text);

// Text widths for many short texts in one font: ASCII text is summed from a table of character
// advances (kerning aside, within a point of the shaped width), anything else is shaped.
class Widths {
  public:
    explicit Widths(const QFont& font);
    qreal of(const QString& text) const;
    const QFontMetricsF& metrics() const { return metrics_; }

  private:
    QFontMetricsF metrics_;
    std::array<qreal, 128> ascii_{};
};

// The rounded, bordered background results are drawn on.
void paintInset(QPainter& painter, const QRectF& rect, const QWidget* widget);

// A plain container drawn on the inset background; children bring their own margins.
class Inset : public QWidget {
  public:
    explicit Inset(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A label in one of the design's faces and a colour token, read when painted so it follows the
// appearance; selectable when asked.
class Text : public QLabel {
  public:
    Text(const QString& text, Face face, qreal size, Token color, bool selectable = false,
         bool wrap = false, QWidget* parent = nullptr);
    Token token() const { return token_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Token token_;
};

// A 1 pt line across the full width in the border colour.
class Rule : public QWidget {
  public:
    explicit Rule(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// Runs `step` with an eased progress from 0 to 1 in frames of about 16 ms through the scheduler,
// ending exactly at 1; at once (one call with 1) when `instant`. Stops when `owner` goes away.
void tween(QWidget* owner, const Scheduler& scheduler, int durationMs, bool instant,
           std::function<void(double)> step);
double easeOut(double t);

}  // namespace quorvant::app::results
