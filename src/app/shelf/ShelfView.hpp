// The shelf panel's content: a header with the count and a close button, the empty state or the
// list of files with "Clear", "Tools…" and the "Drag all" bar. Files dropped on it join the list;
// each row drags its file and "Drag all" every file, as local file URLs.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/shelf/ShelfModel.hpp"

class QMenu;
class QMimeData;
class QVBoxLayout;

namespace quorvant::app {

class InkText;

class ShelfView : public QWidget {
  public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 300;

    ShelfView(ShelfModel& model, std::function<void()> close, QWidget* parent = nullptr);

    // What a drag of `files` carries: their URLs as text/uri-list, in shelf order.
    static QMimeData* dragData(const std::vector<Path>& files);
    // The local files among a drop's URLs, in the order of its items.
    static std::vector<Path> droppedFiles(const QMimeData& data);

    // Shows `files` selected in the file manager; the real one unless a test sets another.
    std::function<void(const std::vector<Path>&)> reveal;

    bool targeted() const { return targeted_; }
    QString title() const;
    // The context menu of the row at `index` (its owner is the caller).
    QMenu* rowMenu(int index);
    // The pieces that exist only while the shelf holds files; null when empty.
    QWidget* dragAllBar() const { return dragAll_; }
    QWidget* clearButton() const { return clear_; }
    QWidget* toolsButton() const { return tools_; }
    QWidget* closeButton() const { return close_; }
    // The empty state while it shows, else null.
    QWidget* emptyState() const { return empty_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void rebuild();
    void setTargeted(bool on);

    ShelfModel& model_;
    std::function<void()> closeAction_;
    bool targeted_ = false;
    InkText* title_ = nullptr;
    QWidget* close_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* dragAll_ = nullptr;
    QWidget* clear_ = nullptr;
    QWidget* tools_ = nullptr;
    std::vector<QWidget*> rows_;
};

}  // namespace quorvant::app
