// The content of one PDF editor window: the toolbar row, and below it the page thumbnails beside
// the editing surface. The document, the surface, undo and saving belong to the model.
#pragma once

#include <QWidget>

namespace quorvant::app::pdfedit {

class PdfEditorModel;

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
