// The model of one PDF editor window: the file the document came from, the state the window shows,
// the page thumbnails' rows, and the operations of its keys. It drives the editing surface through
// PageSurface; the views that show it are made by the window.
#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/pdfedit/PageSurface.hpp"
#include "app/pdfedit/PdfEditTool.hpp"
#include "core/tool/ToolValues.hpp"

class QItemSelectionModel;
class QStandardItemModel;
class QThreadPool;
class QUndoStack;
class QWidget;

namespace quorvant::app::pdfedit {

class EditDocument;

// The cell of one page in the thumbnail column: the picture of 96 by 128 and the number under it.
inline constexpr QSize thumbCell(112, 152);
inline constexpr QSize thumbPicture(96, 128);

// What the model asks the user. The windows fill in the real dialogs where a prompt is missing;
// tests put their own answers in.
struct EditorPrompts {
    // The file to write a copy to, or nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& suggested)> savePath;
    // Runs the signature alert; the picture drawn, or nothing for "Cancel".
    std::function<std::optional<QImage>(QWidget* parent)> signature;
    // Shows a saved file in the file manager.
    std::function<void(const QString& file)> reveal;
    // A short message for the person; the program's toast when empty.
    std::function<void(const QString& message)> toast;
};

class PdfEditorModel : public QObject {
    Q_OBJECT
  public:
    // `surface` shows `doc` and outlives the model.
    PdfEditorModel(QString url, std::shared_ptr<EditDocument> doc, PageSurface& surface,
                   EditorPrompts prompts = {});
    ~PdfEditorModel() override;

    PageSurface& surface() const { return *view_; }
    // The thumbnail column's rows (the page numbers, the pictures as they are drawn) and which of
    // them are selected.
    QStandardItemModel* thumbItems() const { return thumbItems_.get(); }
    QItemSelectionModel* thumbSelection() const { return thumbSelection_.get(); }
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

    // Find. Matches are page and rectangle (page points, y upward), in page order.
    struct Match {
        int page = 0;
        QRectF rect;
    };
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const std::vector<Match>& matches() const { return matches_; }
    int matchIndex() const { return matchIndex_; }
    // True while a search still reads pages.
    bool searching() const { return searching_; }
    // Finds `searchText` on every page off the GUI thread, ignoring case and accents; matches
    // arrive page by page, and a newer search drops what an older one would still deliver.
    void search();
    void nextMatch(int step);
    void closeSearch();

    // Page operations, each one undo step.
    std::vector<int> targetPages() const;  // pages counted from 0
    void rotate(const std::vector<int>& pages, int degrees);
    void deletePages();
    void move(int delta);
    void insertBlank();

    // The toolbar's undo and redo: the step, then the document counts as changed.
    void undo();
    void redo();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void actualSize();
    void setZoomPercent(int percent);

    // The page field's text as a page number: an optional sign and digits, nothing else, within
    // a signed 64-bit integer; nothing otherwise.
    static std::optional<std::int64_t> pageNumber(const QString& text);
    // Goes to the page the field names, or stays on the current page.
    void submitPageField(const QString& text);

    // Reads what the window shows from the surface and the pages as last changed; never waits
    // for a page being drawn.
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

    // Whether a thumbnail of any window is still being drawn (or waits to be).
    static bool thumbnailsAtWork();

    // Replaces the document with `bytes` and shows page `page` (from 0). Used by the page
    // operations and their undo steps.
    bool restore(const std::string& bytes, int page);

  signals:
    void changed();
    // The find bar is to take the keys (opened, or asked for again while open).
    void findRequested();

  private:
    void renderThumbs(int from, int to);
    void rebuildThumbs();
    void showMatch();
    // Takes a snapshot, changes it with `edit`, shows the result at `page` and registers the
    // undo step `name`; an undo that gives no redo when `redoable` is false.
    void changePages(const QString& name,
                     const std::function<std::optional<std::string>(const std::string&)>& edit,
                     int page, bool redoable);
    void dropRedo();
    int pagesNow() const { return static_cast<int>(pages_->size()); }

    QString url_;
    std::shared_ptr<EditDocument> doc_;
    // The pages' sizes as the document last published them, taken again when the pages change:
    // the GUI thread counts pages here instead of asking the document.
    std::shared_ptr<const std::vector<QSizeF>> pages_;
    EditorPrompts prompts_;
    std::unique_ptr<QUndoStack> undo_;
    PageSurface* view_;
    std::unique_ptr<QStandardItemModel> thumbItems_;
    std::unique_ptr<QItemSelectionModel> thumbSelection_;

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
    QString searchText_;
    std::vector<Match> matches_;
    int matchIndex_ = 0;
    bool searching_ = false;
    std::shared_ptr<std::atomic<int>> searchGeneration_ = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<QThreadPool> searchPool_;
    bool dropRedo_ = false;
    // Changes when the pages change and when the model goes: thumbnails still being drawn for
    // pages as they were stop.
    std::shared_ptr<std::atomic<int>> thumbsEpoch_ = std::make_shared<std::atomic<int>>(0);
    QSet<int> thumbsQueued_;
    QSet<int> thumbsAgain_;
};

}  // namespace quorvant::app::pdfedit
