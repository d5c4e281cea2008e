// The palette's content: the search row, the list of matching commands (or a request row, or a
// hint), and the footer with the status and key hints, all drawn from one PaletteModel.
#pragma once

#include <QWidget>

#include "app/SearchPanel.hpp"
#include "app/palette/PaletteModel.hpp"

class QVariantAnimation;

namespace quorvant::design {
class KeyHint;
}

namespace quorvant::app {

class PaletteList;
class PaletteMessage;
class PaletteStatusText;

class PaletteView : public SearchPanelView {
  public:
    static constexpr int kWidth = 640;

    PaletteView(PaletteModel& model, QWidget* parent = nullptr);

    // Status changes fade in unless motion is reduced.
    void setReduceMotion(bool reduce);
    bool reduceMotion() const { return reduceMotion_; }

    PaletteList* list() const { return list_; }
    PaletteMessage* message() const { return message_; }
    PaletteStatusText* statusText() const { return status_; }
    // What the footer shows now, as text ("Working…" while running).
    QString statusShown() const;

  private:
    void modelResults();
    void modelSelection();
    PaletteModel& model_;
    PaletteList* list_;
    PaletteMessage* message_;
    PaletteStatusText* status_;
    bool reduceMotion_ = false;
};

// The command rows, drawn in one widget: 36 points each, the highlighted one filled.
class PaletteList : public QWidget {
  public:
    PaletteList(PaletteModel& model, QWidget* parent = nullptr);
    void reload();
    // The row under a point of this widget, or -1.
    int rowAt(QPoint p) const;
    QRect rowRect(int row) const;
    // What a row says beside its command's title: that the command needs a model that isn't
    // installed, or nothing.
    static QString note(const Command& command);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    PaletteModel& model_;
};

// The area shown instead of rows: the request row, or a hint.
class PaletteMessage : public QWidget {
  public:
    PaletteMessage(PaletteModel& model, QWidget* parent = nullptr);
    bool showsRequest() const;
    QString hint() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    PaletteModel& model_;
};

class PaletteStatusText : public QWidget {
  public:
    PaletteStatusText(PaletteModel& model, const bool& reduceMotion, QWidget* parent = nullptr);
    void statusChanged();
    // Shows the status fully now, ending a fade under way.
    void settle();
    qreal opacity() const { return opacity_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PaletteModel& model_;
    const bool& reduceMotion_;
    QVariantAnimation* fade_;
    QTimer* spin_;
    qreal opacity_ = 1;
    int angle_ = 0;
};

}  // namespace quorvant::app
