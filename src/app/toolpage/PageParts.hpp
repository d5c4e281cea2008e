// Small views shared by the tool page and the toolbox window: the scrolling page, the titled
// card, the symbol tile, the inset background, the example badge, the checkerboard behind
// images, the wrapping flow layout and the thin working bar.
#pragma once

#include <QLayout>
#include <QScrollArea>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"

class QLabel;
class QPainter;
class QScrollBar;
class QVBoxLayout;
class QHBoxLayout;

namespace quorvant::app {

using design::drawBox;
QColor tokenColor(design::Token token, const QWidget* widget, double opacity = 1.0);
// A label in one of the faces at a fixed size and colour.
QLabel* makeText(const QString& text, int face, qreal size, design::Token color,
                 QWidget* parent = nullptr, bool wrap = false);

// Takes a widget off the screen at once and deletes it once control is back in the event loop, so
// a button can replace itself from its own click.
void discard(QWidget* widget);

// Gives `bar` a track drawn from a picture made once per size and colours, the same pixels the
// style draws. The style fills the whole track with a gradient on every paint, which the painter
// splits over worker threads and waits for: a busy machine makes each scroll step wait.
void cacheScrollTrack(QScrollBar* bar);

// The scrolling page: a leading-aligned column with 24 between children, at most 960 wide,
// margins 24 / 32 / 48 by width, 8 above and 32 below.
class Page : public QScrollArea {
  public:
    explicit Page(QWidget* parent = nullptr);
    // 24 below 700, 32 below 1100, else 48.
    static int margin(int width);
    void addWidget(QWidget* child, int stretch = 0);
    QVBoxLayout* column() const { return column_; }
    int currentMargin() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();
    QWidget* content_;
    QWidget* box_;
    QVBoxLayout* column_;
};

// A titled card: header (title, subtitle, trailing views) over a rule, then the content.
class SectionCard : public QWidget {
  public:
    SectionCard(const QString& title, bool padded, QWidget* parent = nullptr);
    void setSubtitle(const std::optional<QString>& subtitle);
    std::optional<QString> subtitle() const;
    QString title() const { return title_; }
    // The trailing row of the header; callers add their buttons here.
    QHBoxLayout* trailing() const { return trailing_; }
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString title_;
    QLabel* subtitle_;
    QHBoxLayout* trailing_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    bool padded_;
};

class IconTile : public QWidget {
  public:
    IconTile(const QString& symbol, qreal size, QWidget* parent = nullptr);
    static qreal cornerRadius(qreal size) { return size > 36 ? 8 : 6; }
    // Draws a tile at `at` in the colours of `widget`, for views that paint their own tiles.
    static void paint(QPainter& p, const QPointF& at, const QString& symbol, qreal size,
                      const QWidget* widget);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString symbol_;
    qreal size_;
};

// The rounded, bordered background of output hints, result rows and the history list.
class Inset : public QWidget {
  public:
    explicit Inset(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

class ExampleBadge : public QWidget {
  public:
    explicit ExampleBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

class Checkerboard : public QWidget {
  public:
    explicit Checkerboard(QWidget* parent = nullptr);
    // The top-left corners of the filled 8 × 8 cells of a w × h board.
    static std::vector<QPoint> cells(int w, int h);
    // Fills `rect` of `widget` with the board, clipped to corners of `radius`; the clip stays set.
    static void paintRounded(QPainter& p, const QWidget* widget, const QRect& rect, double radius);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// Places items at their ideal sizes in rows, wrapping when the next one does not fit.
class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;
    struct Row {
        std::vector<int> indices;
        int width = 0;
        int height = 0;
    };
    // Items of these ideal sizes broken into rows for `width`.
    static std::vector<Row> arrange(const std::vector<QSize>& sizes, int spacing, int width);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

  private:
    std::vector<QSize> sizes() const;
    std::vector<QLayoutItem*> items_;
    int gap_;
};

// A thin bar with a right-aligned label: a fraction fills it, none sweeps.
class WorkingBar : public QWidget {
  public:
    // `failed` is the share of a finished batch that failed: that end of the fill turns red.
    WorkingBar(std::optional<double> value, const QString& label, bool done,
               QWidget* parent = nullptr, double failed = 0);
    // The fill's width in a track of width w.
    static qreal fillWidth(double value, qreal w);
    QString label() const { return label_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;

  private:
    std::optional<double> value_;
    QString label_;
    bool done_;
    double failed_ = 0;
    double sweep_ = -0.4;
    int timer_ = 0;
};

}  // namespace quorvant::app
