// The clipboard panel's content: the search field, the matching entries as rows (or a message
// when there are none) and the footer with the history's size and the key hints.
#pragma once

#include <QWidget>

#include "app/SearchPanel.hpp"
#include "app/clipboard/ClipboardModel.hpp"

namespace quorvant::app {

class ClipList;

class ClipboardView : public SearchPanelView {
  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;

    ClipboardView(ClipboardModel& model, QWidget* parent = nullptr);

    ClipList* list() const { return list_; }
    // What the list area says instead of rows; empty while rows show.
    QString message() const;
    // The footer's text, e.g. "3 items · encrypted on this computer".
    QString footer() const;

  protected:
    void paintInside(QPainter& p) override;

  private:
    void modelItems();
    void modelSelection();
    ClipboardModel& model_;
    ClipList* list_;
};

// The rows, drawn in one widget; each row holds two lines of text at most.
class ClipList : public QWidget {
  public:
    ClipList(ClipboardModel& model, QWidget* parent = nullptr);
    void reload();
    QRect rowRect(int row) const;
    int rowAt(QPoint p) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    QStringList lines(int row, bool selected) const;
    ClipboardModel& model_;
    std::vector<int> tops_;  // each row's top, and the end after the last
};

}  // namespace quorvant::app
