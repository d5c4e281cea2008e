// The rows of a file tool's page: the input files with their thumbnails, descriptions and batch
// statuses, and the gallery of a batch's results. Both are item views with a delegate, so a list
// of a thousand files costs only the rows on screen; descriptions and pictures are made on
// workers once per row and kept while the row exists.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/toolpage/BatchRunner.hpp"

namespace quorvant::app {

// How much a file changed in size, in the words the page uses.
class SizeDelta {
  public:
    // The file's size; 0 when it cannot be read.
    static std::int64_t bytes(const Path& file);
    // "2.4 MB → 812 KB · −66%"; the result's size alone when the source reads 0 bytes.
    static QString text(const Path& from, const Path& to);
    // (b − a) ÷ a × 100 to the nearest whole number, halves away from zero; a must be > 0.
    static long long percent(std::int64_t a, std::int64_t b);
    // "+12%", "−66%" (minus sign), "±0%".
    static QString signedPercent(long long p);
};

// The status of one input file in the current batch, as its row shows it.
class FileStatusBadge {
  public:
    // "Working…", "50%", the size text, the message, or "Waiting".
    static QString text(const Path& source, const BatchRunner::Status& status);
    // Draws the badge into `box` (leading-aligned when compact, trailing otherwise); the "Show"
    // button's place goes to `show` when drawn.
    static void paint(QPainter& p, const QRectF& box, const Path& source,
                      const BatchRunner::Status& status, bool compact, const QWidget* widget,
                      QRectF* show = nullptr);
};

// Descriptions and pictures of files, made on two workers and delivered on the GUI thread.
class FilePictures : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        QString meta;
        QImage picture;
        bool asked = false;
        bool arrived = false;
    };
    explicit FilePictures(int pixels, QObject* parent = nullptr);
    ~FilePictures() override;
    // The entry for `file`; asks the workers the first time (`describe`: the description too),
    // once the paint that wants it is over.
    const Entry& want(const Path& file, bool describe);
    void forget(const Path& file) { entries_.erase(file); }

    // Drops the pictures no worker has started and waits for those being made. Runs when the
    // application object goes, so that no worker is still reading a file through a module while
    // the process ends and the objects it uses are destroyed under it.
    static void finishAll();

  signals:
    void arrived(const QString& file);

  private:
    // Hands the files asked for to the workers, in the order they were asked for.
    void startAsked();
    int pixels_;
    std::map<Path, Entry> entries_;
    std::vector<std::pair<Path, bool>> asked_;
};

// Rows that each stand for a file: a row dragged out offers its file as a file link.
class FileRowsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  protected:
    // The file a row stands for.
    virtual const Path& fileAt(int row) const = 0;
};

// The input files of a page (accepted, or those it cannot open), keyed by file.
class FileListModel : public FileRowsModel {
    Q_OBJECT
  public:
    explicit FileListModel(QObject* parent = nullptr);
    // Keeps the rows of files still listed, with their descriptions and pictures.
    void setFiles(const std::vector<Path>& files);
    const std::vector<Path>& files() const { return files_; }
    // Red reason before each description ("Not supported here"), or none.
    void setNote(const QString& note) { note_ = note; }
    const QString& note() const { return note_; }
    // The batch status of a file, read whenever a row is drawn.
    std::function<std::optional<BatchRunner::Status>(const Path&)> status;
    bool compact = false;
    // Statuses changed: every row is drawn again.
    void statusesChanged();

    const FilePictures::Entry& entry(int row);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  protected:
    const Path& fileAt(int row) const override { return files_[static_cast<std::size_t>(row)]; }

  private:
    std::vector<Path> files_;
    // The rows of each file, by its path's text.
    std::unordered_multimap<std::string, int> rowsOf_;
    QString note_;
    FilePictures pictures_;
};

// The file rows: 60 high, thumbnail, name, description or badge, remove button.
class FileListView : public QListView {
    Q_OBJECT
  public:
    explicit FileListView(FileListModel* model, QWidget* parent = nullptr);
    FileListModel* files() const { return model_; }
    std::function<void(const Path&)> remove, open, reveal;
    // Rows between these are drawn with a separator line starting 72 from the leading edge.
    bool separators = true;
    // The rows' own opacity (unsupported files are dimmed).
    qreal opacity = 1.0;
    // The place of a row's remove button and "Show" button, in viewport coordinates.
    QRect removeRect(int row) const;
    QRect showRect(int row) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    // The page owns the rows; they may go before the view does.
    QPointer<FileListModel> model_;
};

// The gallery of a batch's results: tiles with the result's picture, name and size change.
class ResultGalleryModel : public FileRowsModel {
    Q_OBJECT
  public:
    explicit ResultGalleryModel(QObject* parent = nullptr);
    void setItems(std::vector<std::pair<Path, Path>> items);
    const std::vector<std::pair<Path, Path>>& items() const { return items_; }
    const FilePictures::Entry& entry(int row);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  protected:
    // A tile stands for the result it shows.
    const Path& fileAt(int row) const override {
        return items_[static_cast<std::size_t>(row)].second;
    }

  private:
    std::vector<std::pair<Path, Path>> items_;
    FilePictures pictures_;
};

class ResultGalleryView : public QListView {
    Q_OBJECT
  public:
    static constexpr int minColumn = 150;
    static constexpr int spacing = 12;
    explicit ResultGalleryView(ResultGalleryModel* model, QWidget* parent = nullptr);
    ResultGalleryModel* results() const { return model_; }
    std::function<void(const Path&)> open, reveal;
    int columns() const;
    // The tiles' cell for the current width.
    QSize cell() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    int columnsFor(int width) const;
    QSize cellFor(int width) const;
    QPointer<ResultGalleryModel> model_;
};

}  // namespace quorvant::app
