// The model of one PDF editor window: the editing surface and the page thumbnails, the file the
// document came from, the state the window shows, and the operations of its keys.
#pragma once

#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/pdfedit/PdfEditTool.hpp"
#include "core/tool/ToolValues.hpp"

class QListView;
class QStandardItemModel;
class QUndoStack;
class QWidget;

namespace quorvant::app::pdfedit {

class EditDocument;
class EditingPdfView;

// What the model asks the user; each has a default that shows the real dialog, and tests put
// their own answers in.
struct EditorPrompts {
    // The file to write a copy to, or nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& suggested)> savePath;
    // Runs the signature alert; the picture drawn, or nothing for "Cancel".
    std::function<std::optional<QImage>(QWidget* parent)> signature;
    // Shows a saved file in the file manager.
    std::function<void(const QString& file)> reveal;
};

class PdfEditorModel : public QObject {
    Q_OBJECT
  public:
    PdfEditorModel(QString url, std::shared_ptr<EditDocument> doc, EditorPrompts prompts = {});
    ~PdfEditorModel() override;

    EditingPdfView* view() const { return view_; }
    QListView* thumbs() const { return thumbs_; }
    const QString& url() const { return url_; }
    QUndoStack* undoStack() const { return undo_.get(); }

    PDFEditTool tool() const { return tool_; }
    void setTool(PDFEditTool tool);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty);
    int pageIndex() const { return pageIndex_; }
    int pageCount() const { return pageCount_; }
    int zoom() const { return zoom_; }
    bool showThumbs() const { return showThumbs_; }
    void setShowThumbs(bool show);
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    bool searchOpen() const { return searchOpen_; }
    void setSearchOpen(bool open);

    void refresh();
    bool command(const QString& key);
    void goToPage(int n);
    // Asks where to write an edited copy and writes it; true when a copy was written.
    bool save();
    void drawSignature();

    // The suggested name of the next copy: "<name>-edited.pdf" beside the opened file.
    static QString suggestedName(const QString& url);
    // Writes `bytes` to `file` through a temporary file in the same folder; false when any
    // step fails, and then nothing is left behind and an existing file is unchanged.
    static bool writeCopy(const QString& file, const std::string& bytes);

  signals:
    void changed();

  private:
    void renderThumbs(int from, int to);

    QString url_;
    std::shared_ptr<EditDocument> doc_;
    EditorPrompts prompts_;
    std::unique_ptr<QUndoStack> undo_;
    EditingPdfView* view_ = nullptr;  // owned by the window's layout once shown, else by us
    QListView* thumbs_ = nullptr;
    QStandardItemModel* thumbItems_ = nullptr;
    std::unique_ptr<QWidget> keeper_;  // parent of the two views until a window takes them

    PDFEditTool tool_ = PDFEditTool::select;
    QColor color_;
    bool dirty_ = false;
    int pageIndex_ = 1;
    int pageCount_ = 1;
    int zoom_ = 100;
    bool showThumbs_ = true;
    bool canUndo_ = false;
    bool canRedo_ = false;
    bool searchOpen_ = false;
    QSet<int> thumbsQueued_;
    QSet<int> thumbsAgain_;
};

}  // namespace quorvant::app::pdfedit
