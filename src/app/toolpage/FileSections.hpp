// The parts of a file tool's page around its file list: the drop target and the add-more row,
// the figures of a preview or a batch, the before/after comparison of a live preview, and the
// batch section with its progress, totals and gallery.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/toolpage/BatchRunner.hpp"
#include "platform/filetypes/FileType.hpp"

class QLabel;
class QVBoxLayout;

namespace quorvant::app {

class ResultGalleryModel;
class ResultGalleryView;
class WorkingBar;

// A title over a value: "Before" / "2.4 MB · 1200 × 800 · PNG".
QWidget* makePreviewStat(const QString& title, const QString& value, QWidget* parent);

// The empty drop target ("Drop images here") and the add-more row ("Drop more images here").
// Either one is highlighted while a drag carrying files is over the zone; a click anywhere
// calls `choose`.
class DropTarget : public QWidget {
  public:
    DropTarget(std::vector<FileType> types, bool multiple, bool addMore, bool fills,
               std::function<void()> choose, QWidget* parent = nullptr);
    void setTargeted(bool targeted);
    bool targeted() const { return targeted_; }
    QString title() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void build();
    std::vector<FileType> types_;
    bool multiple_, addMore_, targeted_ = false;
    std::function<void()> choose_;
    QWidget* content_ = nullptr;
};

// The source file and its preview on top of each other, with a divider the user drags.
// Pictures (at most 1400 pixels) are decoded on a worker.
class BeforeAfter : public QWidget {
  public:
    BeforeAfter(Path before, Path after, int height, QWidget* parent = nullptr);
    double split() const { return split_; }
    bool hasPictures() const { return !before_.isNull() && !after_.isNull(); }
    // A picture of `file` for the comparison (off the GUI thread), or a null image.
    static QImage load(const Path& file);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void follow(double x);
    Path beforeFile_, afterFile_;
    QImage before_, after_;
    double split_ = 0.5;
};

// A preview's pill: the signed percentage of the size change, green when it shrank.
struct SizePill {
    QString text;
    bool smaller = false;
    static SizePill of(const Path& from, const Path& to);
};

// Progress, totals with the saving and the gallery of a batch; updated in place as the batch
// goes on, so the gallery keeps its tiles and pictures.
class BatchSection : public QWidget {
  public:
    explicit BatchSection(QWidget* parent = nullptr);
    void update(const BatchRunner& batch);
    std::function<void(const Path&)> open, reveal;
    ResultGalleryView* gallery() const { return gallery_; }
    // The saving's text ("Saved 75%", "+12%", "Same size"), empty without one.
    QString pillText() const { return pillText_; }
    // (input total, result total) → the pill's text and whether it is a saving.
    static std::pair<QString, bool> saving(std::int64_t before, std::int64_t after);

  private:
    QVBoxLayout* column_;
    WorkingBar* bar_ = nullptr;
    QWidget* totals_ = nullptr;
    ResultGalleryModel* model_;
    ResultGalleryView* gallery_;
    QString pillText_;
};

}  // namespace quorvant::app
