// Opens annotation editor windows: on an image file, on a file the person picks, or on an area
// of the screen the person selects. Each window has its own model and view.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/annotate/AnnotationEditorView.hpp"

namespace quorvant::app::annotate {

struct EditorWindowSinks {
    // The main screen's visible frame; the primary screen's available geometry when empty.
    std::function<QRect()> visibleFrame;
    // Asks for an image file to open; none when cancelled. An open dialog when empty.
    std::function<std::optional<Path>()> askOpenPath;
    // What each window's view uses (clock, save dialog, toast).
    EditorViewSinks view;
    // A picture of an area the person selects; nothing when cancelled. Called on a worker. The
    // screen grab's own selection when empty.
    std::function<std::optional<QImage>()> grab;
};

// One editor window: the view on its own model.
class EditorWindow : public QWidget {
  public:
    EditorWindow(QImage image, std::optional<Path> source, const EditorViewSinks& sinks);
    ~EditorWindow() override;
    // How many editor windows exist now, closed ones not yet deleted among them.
    static int count();
    EditorModel& model() { return model_; }
    AnnotationEditorView* view() const { return view_; }
    std::function<void()> onClose;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    EditorModel model_;
    AnnotationEditorView* view_;
};

class EditorWindows : public QObject {
  public:
    explicit EditorWindows(EditorWindowSinks sinks = {});
    ~EditorWindows() override;

    // The content size for an image of `image` pixels on a screen whose visible frame is
    // `visible`: the image at up to 80 % of the screen (never enlarged), with room for the
    // toolbar, at least 920 × 460.
    static QSize contentSize(QSizeF image, QSizeF visible);

    // Loads the file on a worker, then opens a window titled with its name; the toast
    // "Couldn’t open <name>" when it cannot be read or is past the pixel budget.
    void open(const Path& file);
    // Lets the person pick an image file, then opens it.
    void choose();
    // A window on `image`; titled "Screenshot" without a source file.
    EditorWindow* open(QImage image, std::optional<Path> source);
    // Lets the person select an area of the screen on a worker and opens a window on it;
    // nothing when they cancel or it cannot be read. The captured file never stays behind.
    void capture();

    // Closes each window as the person closes one: a window with unsaved marks comes forward and
    // asks first. False as soon as one stays open (the rest stay too).
    bool closeAsking();

    // Whether an open or a capture has not settled yet.
    bool busy() const { return pending_ > 0; }

    // The open windows, oldest first.
    const std::vector<EditorWindow*>& windows() const { return windows_; }
    // Called after every open or capture has settled (tests wait on it).
    std::function<void()> onSettled;
    // Called when the last open window closed (it is deleted right after).
    std::function<void()> onLastClosed;

  private:
    void settled();

    EditorWindowSinks sinks_;
    std::vector<EditorWindow*> windows_;
    bool capturing_ = false;
    int pending_ = 0;  // opens and captures not settled yet
};

}  // namespace quorvant::app::annotate
