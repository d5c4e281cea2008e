// The pad on which a signature is drawn with the pointer, and the alert that shows it. The
// signature stays in memory for one editor window; it is never written anywhere.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <optional>

namespace quorvant::app::pdfedit {

class SignaturePad : public QWidget {
    Q_OBJECT
  public:
    explicit SignaturePad(QWidget* parent = nullptr);

    void reset();
    const QPainterPath& path() const { return path_; }
    // Dark blue ink on a transparent picture cropped to the strokes with 4 points around them;
    // a null image when nothing is drawn.
    QImage image() const;

    static QColor inkColor() { return QColor::fromRgbF(0.05f, 0.1f, 0.35f, 1.0f); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPainterPath path_;
    bool drawing_ = false;
};

// "Draw your signature" with the buttons "Use", "Cancel" and "Clear" ("Clear" empties the pad
// and keeps the alert open). The picture on "Use" with something drawn; else nothing.
std::optional<QImage> runSignatureAlert(QWidget* parent);

}  // namespace quorvant::app::pdfedit
