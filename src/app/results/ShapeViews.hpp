// The views of the generic result shapes: one large value, labelled tiles, a numbered list, colour
// swatches, a line diff, proportional bars and a table. Long results are painted in one widget
// each and drawn up to fixed caps; counts and "Copy all" always use the whole result.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/results/Chips.hpp"
#include "app/results/ResultKit.hpp"
#include "core/shape/OutputShape.hpp"

class QScrollArea;

namespace quorvant::app::results {

inline constexpr std::size_t listCap = 500;
inline constexpr std::size_t diffCap = 1000;
inline constexpr std::size_t barCap = 40;
inline constexpr std::size_t tableCap = 300;

class HeroValue : public Inset {
  public:
    struct Style {
        qreal size;
        qreal tracking;
        bool operator==(const Style&) const = default;
    };
    // 32 pt below 25 characters, 22 pt up to 60, 16 pt from 61; tight tracking below 61.
    static Style styleFor(int characters);

    HeroValue(const QString& value, const std::optional<QString>& caption, Env env,
              QWidget* parent = nullptr);
    Text* valueText() const { return value_; }
    Text* captionText() const { return caption_; }

  private:
    Text* value_;
    Text* caption_ = nullptr;
};

// Children placed in as many columns of at least `minWidth` as fit, rows as tall as their tallest.
class AdaptiveGrid : public QWidget {
  public:
    AdaptiveGrid(qreal minWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    void add(QWidget* child);
    int columnsFor(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    int arrange(int width, bool place) const;
    qreal minWidth_;
    int columnSpacing_, rowSpacing_;
    std::vector<QWidget*> children_;
};

class ValueTile : public QAbstractButton {
  public:
    static constexpr int feedbackMs = 1100;
    ValueTile(QString label, QString value, bool lead, Env env, QWidget* parent = nullptr);
    QString value() const { return value_; }
    bool lead() const { return lead_; }
    bool copied() const { return copied_; }
    bool hovering() const { return hovering_; }
    qreal valueSize() const { return lead_ ? 20 : 14; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    QString label_, value_;
    bool lead_;
    Env env_;
    bool copied_ = false, hovering_ = false;
};

class KVGrid : public QWidget {
  public:
    KVGrid(const std::vector<OutputShape::KVSection>& sections, Env env, QWidget* parent = nullptr);
    const std::vector<ValueTile*>& tiles() const { return tiles_; }

  private:
    std::vector<ValueTile*> tiles_;
};

// Rows of the list, painted: number, text (two lines at most), a faint copy chip that brightens
// on hover.
class ListRows : public QWidget {
  public:
    ListRows(std::vector<QString> items, Env env, QWidget* parent = nullptr);
    std::size_t drawn() const { return items_.size(); }
    QRectF chipRect(std::size_t row) const;
    QRectF rowRect(std::size_t row) const;
    bool copied(std::size_t row) const;
    std::optional<std::size_t> hovered() const { return hovered_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void layoutRows(int width);
    std::vector<QString> items_;
    std::vector<qreal> tops_;  // one more than rows: the last is the bottom
    std::vector<int> copiedCount_;
    int laidWidth_ = -1;
    Env env_;
    std::optional<std::size_t> hovered_;
};

class CopyList : public Inset {
  public:
    CopyList(const std::vector<std::string>& items, Env env, QWidget* parent = nullptr);
    QString countText() const;
    CopyChip* copyAll() const { return copyAll_; }
    ListRows* rows() const { return rows_; }

  private:
    std::size_t count_;
    CopyChip* copyAll_;
    ListRows* rows_;
};

class Swatch : public QAbstractButton {
  public:
    static constexpr int feedbackMs = 1000;
    Swatch(QString hex, qreal height, Env env, QWidget* parent = nullptr);
    QString hex() const { return hex_; }
    qreal blockHeight() const { return height_; }
    bool copied() const { return copied_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    QString hex_;
    qreal height_;
    Env env_;
    bool copied_ = false, hovering_ = false;
};

class SwatchRows : public Inset {
  public:
    // At least two rows of one colour each form a strip; anything else is grouped.
    static bool stripLayout(const std::vector<OutputShape::SwatchRow>& rows);
    SwatchRows(const std::vector<OutputShape::SwatchRow>& rows, Env env, QWidget* parent = nullptr);
    bool strip() const { return strip_; }
    const std::vector<Swatch*>& swatches() const { return swatches_; }

  private:
    bool strip_;
    std::vector<Swatch*> swatches_;
};

class DiffLines : public QWidget {
  public:
    explicit DiffLines(std::vector<OutputShape::DiffLine> lines, QWidget* parent = nullptr);
    std::size_t drawn() const { return lines_.size(); }
    static qreal rowHeight();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<OutputShape::DiffLine> lines_;
};

class DiffView : public Inset {
  public:
    DiffView(const std::optional<std::string>& summary,
             const std::vector<OutputShape::DiffLine>& lines, QWidget* parent = nullptr);
    // The pills' texts, empty without a summary.
    QString addedText() const { return added_; }
    QString removedText() const { return removed_; }
    DiffLines* body() const { return body_; }

  private:
    QString added_, removed_;
    DiffLines* body_;
};

class BarList : public Inset {
  public:
    static constexpr int animationMs = 400;
    // The fill for a track `track` wide at animation progress `shown` (0…1): the fraction of the
    // track, whole track at 1 and above, never below 3.
    static qreal fillWidth(double fraction, qreal track, double shown);

    BarList(const std::vector<OutputShape::Bar>& bars, Env env, QWidget* parent = nullptr);
    std::size_t drawn() const { return bars_.size(); }
    double shown() const { return shown_; }
    qreal trackWidth() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    std::vector<OutputShape::Bar> bars_;
    Env env_;
    double shown_ = 0;
    bool started_ = false;
};

class TableGrid : public QWidget {
  public:
    TableGrid(std::vector<std::string> header, std::vector<std::vector<std::string>> rows,
              QWidget* parent = nullptr);
    const std::vector<qreal>& columnWidths() const { return widths_; }
    std::size_t drawn() const { return rows_.size(); }
    QSize sizeHint() const override;
    // The text drawn for a cell: "—" for an empty one.
    static QString shown(const QString& cell);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<QString> header_;
    std::vector<std::vector<QString>> rows_;
    std::vector<float> headerNatural_;
    std::vector<std::vector<float>> natural_;  // each cell's text width, to elide only the wide
    std::vector<qreal> widths_;
};

class DataTable : public Inset {
  public:
    DataTable(const std::vector<std::string>& header,
              const std::vector<std::vector<std::string>>& rows, QWidget* parent = nullptr);
    QString title() const { return title_->text(); }
    // Empty when every row is drawn.
    QString footer() const { return footer_ ? footer_->text() : QString(); }
    TableGrid* grid() const { return grid_; }

  private:
    Text* title_;
    Text* footer_ = nullptr;
    TableGrid* grid_;
};

// The view for one shape; nothing for plain.
QWidget* buildShapeView(const OutputShape& shape, const Env& env, QWidget* parent = nullptr);

}  // namespace quorvant::app::results
