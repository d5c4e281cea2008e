// The content of one PDF editor window: the toolbar row, and below it the page thumbnails beside
// the editing surface. The document, the surface, undo and saving belong to the model.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace quorvant::app::pdfedit {

class PdfEditorModel;

// A square icon button of the editor's toolbar: 30 by 28, the symbol at 13, a rounded
// background that is dark while active and light while the pointer is over it.
class ToolbarIcon : public QAbstractButton {
  public:
    ToolbarIcon(QString symbol, bool active, bool disabled, QString help,
                std::function<void()> action, QWidget* parent = nullptr);
    bool active() const { return active_; }
    void setActive(bool active);
    bool hovering() const { return hovering_; }
    QSize sizeHint() const override { return {30, 28}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QString symbol_;
    bool active_;
    bool hovering_ = false;
};

// The short vertical rule between toolbar groups: 1 by 20 with 4 points either side.
class Divider1 : public QWidget {
  public:
    explicit Divider1(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class PdfEditorView : public QWidget {
  public:
    explicit PdfEditorView(PdfEditorModel& model, QWidget* parent = nullptr);

    QWidget* toolbarRow() const { return toolbar_; }
    QWidget* thumbsColumn() const { return thumbsColumn_; }

  private:
    void sync();

    PdfEditorModel& model_;
    QWidget* toolbar_ = nullptr;
    QWidget* thumbsColumn_ = nullptr;
};

}  // namespace quorvant::app::pdfedit
