// Opens PDF documents in editor windows: the open dialog, the password of a locked document, one
// model and window per opened document, and the question before a window with changes closes.
// The opened file itself is never written.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/pdfedit/PdfEditorModel.hpp"
#include "app/windows/UnsavedWork.hpp"

namespace quorvant::app::pdfedit {

class EditingPdfView;
class PdfEditorView;

class PdfEditorWindow : public QWidget {
  public:
    // Opens `doc`, read from `url`, on a surface and a model of its own.
    PdfEditorWindow(const QString& url, std::shared_ptr<EditDocument> doc, EditorPrompts prompts,
                    std::function<bool(PdfEditorWindow&)> shouldClose,
                    std::function<void(PdfEditorWindow&)> willClose);
    ~PdfEditorWindow() override;
    // How many editor windows exist now, closed ones not yet deleted among them.
    static int count();
    PdfEditorModel& model() { return *model_; }
    PdfEditorView* content() const { return content_; }
    EditingPdfView* surface() const { return surface_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // A child of the content; the model, which drives it, goes first.
    EditingPdfView* surface_;
    std::unique_ptr<PdfEditorModel> model_;
    PdfEditorView* content_ = nullptr;
    std::function<bool(PdfEditorWindow&)> shouldClose_;
    std::function<void(PdfEditorWindow&)> willClose_;
};

class PdfEditorWindows : public QObject {
  public:
    using CloseChoice = windowkit::CloseChoice;
    struct Prompts {
        std::function<std::optional<QString>()> openPath;
        std::function<std::optional<QString>(QWidget* parent)> password;
        std::function<CloseChoice(QWidget* parent)> closePrompt;
        EditorPrompts editor;
    };

    explicit PdfEditorWindows(Prompts prompts = {});
    ~PdfEditorWindows() override;

    void choose();
    // The new window, or nothing when the file did not open (a toast says why, or the user
    // cancelled the password).
    PdfEditorWindow* open(const QString& file);
    const std::map<PdfEditorWindow*, PdfEditorModel*>& windows() const { return open_; }

    // Closes each window as the person closes one: a window with unsaved changes
    // comes forward and asks first. False as soon as one stays open (the rest stay too).
    bool closeAsking();

    bool windowShouldClose(PdfEditorWindow& window);
    void windowWillClose(PdfEditorWindow& window);

    // Called when the last open window closed (it is deleted right after).
    std::function<void()> onLastClosed;

  private:
    Prompts prompts_;
    std::map<PdfEditorWindow*, PdfEditorModel*> open_;
};

}  // namespace quorvant::app::pdfedit
