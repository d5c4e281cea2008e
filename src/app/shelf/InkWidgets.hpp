// Small painted pieces that the shelf and the calendar share: a line of text in one of the
// design's faces and colours, and a plain button that is only a symbol.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

// Text drawn in a design face and colour token, read from the appearance at every paint.
class InkText : public QWidget {
  public:
    InkText(const QString& text, design::Face face, qreal size, design::Token token,
            QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // Up to two lines, wrapped, losing the middle of what does not fit (file names keep their
    // extension); one line by default, cut at the end.
    void setTwoLines(bool on) { twoLines_ = on; }
    // Digits of equal width, so times and day numbers do not shift as they change.
    void setTabularDigits(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QStringList lines(int width) const;
    int digitWidth() const;
    int tabularWidth() const;

    QString text_;
    QFont font_;
    qreal size_;
    design::Token token_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool twoLines_ = false;
    bool tabular_ = false;
};

// A borderless button showing one symbol in gray900.
class SymbolButton : public QAbstractButton {
  public:
    SymbolButton(const QString& symbol, qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString symbol_;
    qreal size_;
};

}  // namespace quorvant::app
