// What the command palette and the clipboard history share. Both are frameless panels of one make:
// a search row at the top, rows below it that scroll, and a footer of key hints, in a rounded
// frame drawn in the design's tokens (SearchPanelView); and a controller that makes the panel when
// it is first shown, closes it when it loses the keyboard and hands it the panel's keys
// (SearchPanelController). What the rows are, and what the keys do, is each panel's own.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "app/KeyablePanel.hpp"

class QKeyEvent;
class QLineEdit;
class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace quorvant::app {

// The frame of a panel of `size` on a screen whose usable area is `available`: centred, its top
// two ninths of the usable height below the usable top.
QRect searchPanelFrame(const QRect& available, QSize size);

class SearchPanelView : public QWidget {
  public:
    static constexpr int kSearchRow = 48;
    static constexpr int kFooter = 32;

    QLineEdit* searchField() const { return search_; }
    QScrollArea* scroller() const { return scroller_; }
    // The highlight under the selected row, painted by the list on `on`.
    static void paintHighlight(QPainter& p, const QWidget* on, const QRect& row);

  protected:
    // The search row: a symbol, then the field with its text size and its hint.
    struct SearchLook {
        QString symbol;
        qreal symbolSize;
        qreal textSize;
        QString placeholder;
    };
    // Makes the search row; the rest is added below it, top down, with the calls that follow.
    SearchPanelView(const SearchLook& look, QWidget* parent);
    // The rows, in a scroller that shows no bars; `list` paints its own background.
    void addList(QWidget* list);
    // Whatever else goes between the rows and the footer.
    void addBelowList(QWidget* widget);
    // The footer, last: `lead` at its left (null: empty room), then a key hint for each pair of
    // keys and what they do.
    void addFooter(QWidget* lead, const std::vector<std::pair<QString, QString>>& hints);

    // What the panel paints inside its frame over the backgrounds, clipped to the frame.
    virtual void paintInside(QPainter&) {}
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent* event) override;

  private:
    // The typed text and the hint in the current appearance's ink.
    void colourSearch();

    QVBoxLayout* column_;
    QLineEdit* search_;
    QScrollArea* scroller_ = nullptr;
};

class SearchPanelController : public QObject {
  public:
    ~SearchPanelController() override;

    // Absent until first shown; kept from then on.
    KeyablePanel* panel() const { return panel_; }
    bool isShown() const;

    virtual void show() = 0;
    // Hides the panel; harmless when hidden.
    void close();
    // The hot key: closes a shown panel, else shows it.
    void toggle();
    // The panel's keys, from the panel and its search field; true when the key was consumed.
    virtual bool handleKey(QKeyEvent* key) = 0;

  protected:
    SearchPanelController() = default;
    // Makes the panel, titled `title`, holding the view `makeView` makes in it. The panel closes
    // when it loses the keyboard.
    void makePanel(const QString& title, const std::function<SearchPanelView*(QWidget*)>& makeView);
    // Deletes the panel: first thing as a controller goes, while what its view shows is still
    // there.
    void dropPanel();
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyablePanel* panel_ = nullptr;
    SearchPanelView* view_ = nullptr;
};

}  // namespace quorvant::app
