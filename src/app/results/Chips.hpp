// The small shared pieces of the result views: the copy button with its short "Copied" feedback,
// and the one-colour label.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "app/results/ResultKit.hpp"

namespace quorvant::app::results {

class CopyChip : public QAbstractButton {
  public:
    // Milliseconds the chip reads "Copied" after a click.
    static constexpr int feedbackMs = 1100;

    CopyChip(QString text, QString label, Env env, QWidget* parent = nullptr);
    QString copyText() const { return text_; }
    QString label() const { return label_; }
    bool copied() const { return copied_; }
    QSize sizeHint() const override;

    // The chip as drawn, also by views that paint many of them in one widget.
    static QSizeF sizeFor(const QString& label, bool copied);
    static void paintChip(QPainter& painter, const QRectF& rect, const QString& label, bool copied,
                          const QWidget* widget);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void copy();
    QString text_, label_;
    Env env_;
    bool copied_ = false;
};

class Pill : public QWidget {
  public:
    Pill(QString text, Token color, QWidget* parent = nullptr);
    QString text() const { return text_; }
    Token color() const { return color_; }
    QSize sizeHint() const override;
    static void paintPill(QPainter& painter, const QRectF& rect, const QString& text,
                          const QColor& color);
    static qreal widthFor(const QString& text);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    Token color_;
};

}  // namespace quorvant::app::results
