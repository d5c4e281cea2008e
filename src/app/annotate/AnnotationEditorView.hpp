// The content of an annotation editor window: the toolbar row (ten tools, six colours, Undo,
// Save…, Copy), a hairline, and the canvas that shows the image fitted with the marks and the
// gesture in progress, turning drags, clicks and keys into changes of the model.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Scheduler.hpp"
#include "app/annotate/EditorModel.hpp"
#include "app/windows/UnsavedWork.hpp"

class QAbstractButton;
class QLineEdit;

namespace quorvant::app::annotate {

// Where the image sits in a canvas area of `area` points: scale s and the top-left corner o.
struct CanvasFit {
    double scale = 1;
    QPointF origin;
};
CanvasFit fitCanvas(QSizeF area, QSizeF image);
// The stroke unit of an image: the larger of 3 and one 220th of its shorter side, in pixels.
double strokeUnit(QSizeF image);

struct EditorViewSinks {
    // The delay of the Copy label; a real timer when empty.
    Scheduler scheduler;
    // Asks where to save, proposing `name` in `folder` (empty: the dialog's own); none when the
    // person cancels. A save dialog with PNG and JPEG when empty.
    std::function<std::optional<Path>(const QString& name, const QString& folder)> askSavePath;
    // A short failure message; the program's toast when empty.
    std::function<void(const QString&)> toast;
    // The question before a window with unsaved marks closes; "Save changes to a copy?" when
    // empty.
    std::function<windowkit::CloseChoice(QWidget* parent)> closePrompt;
};

class Canvas;

class AnnotationEditorView : public QWidget {
  public:
    static constexpr int copiedMs = 1200;

    explicit AnnotationEditorView(EditorModel& model, EditorViewSinks sinks = {},
                                  QWidget* parent = nullptr);

    EditorModel& model() const { return model_; }
    QWidget* canvas() const;
    QLineEdit* textField() const;
    QAbstractButton* colorButton(int index) const;
    QAbstractButton* undoButton() const { return undo_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* copyButton() const { return copy_; }
    QWidget* busyIndicator() const { return busy_; }
    bool copied() const { return copied_; }

    // Copy and Save… as their buttons do them; Save… answers whether a file was written.
    void copy();
    bool save();
    // Whether the window may close: the text being typed becomes a mark, and unsaved marks ask
    // first (Save as…, Discard or Cancel).
    bool mayClose();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* makeToolbar();
    void sync();

    EditorModel& model_;
    EditorViewSinks sinks_;
    Canvas* canvas_ = nullptr;
    std::vector<QAbstractButton*> tools_, colors_;
    QAbstractButton* undo_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    QWidget* busy_ = nullptr;
    bool copied_ = false;
};

}  // namespace quorvant::app::annotate
