// Small drawn pieces of the Permissions window and the welcome tour: a rounded box in token
// colours (cards, tiles, capsules, dots), a tinted symbol in a fixed frame, and text labels.
// Colours are read when painting, so a forced appearance shows at once.
#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

class Box : public QWidget {
  public:
    // radius < 0: a capsule (half the height).
    Box(design::Token fill, qreal radius, bool outlined, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    design::Token fill_;
    qreal radius_;
    bool outlined_;
};

class SymbolView : public QWidget {
  public:
    SymbolView(const QString& name, qreal size, design::Token color, QSize frame,
               QWidget* parent = nullptr);
    QString name() const { return name_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString name_;
    qreal size_;
    design::Token color_;
};

// A plain-text label in one face, size and colour token; `wrap` lets it take more lines.
QLabel* textLabel(QWidget* parent, const QString& text, design::Face face, qreal size,
                  design::Token color, bool wrap = false);

// A 1-point rule across its parent in the border colour.
QWidget* rule(QWidget* parent);

}  // namespace quorvant::app
