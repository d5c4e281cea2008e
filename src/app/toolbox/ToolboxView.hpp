// The toolbox window: a sidebar (search, recent tools, the categories; an icon rail when narrow
// or collapsed), a top bar with the sidebar toggle and the breadcrumb, and one content page:
// search results, the open tool's page or a category page of tool cards.
#pragma once

#include <QAbstractButton>
#include <QLayout>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/toolpage/ToolPage.hpp"
#include "app/toolpage/ToolboxModel.hpp"

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvant::app {

class Page;

// One tool on a list page: its symbol, title, summary and first modes; a click opens it.
// Drawn whole by the card itself, without child widgets: a search shows and lays out many cards
// per keystroke, and the texts are measured once per width.
class ToolCard : public QAbstractButton {
  public:
    static constexpr int minHeight = 168, margin = 16;
    ToolCard(const Tool& tool, bool showCategory, QWidget* parent = nullptr);
    ~ToolCard() override;
    // How long the card takes to show or drop its hover look (border, shadow, arrow).
    static constexpr int hoverMs = 150;
    const Tool& tool() const { return tool_; }
    bool hovering() const { return hovering_; }
    // How far the hover look has come in: 0 at rest, 1 while hovered once the change is over.
    double hoverAmount() const { return hover_; }
    // The clock of the hover change (a real timer when empty); reduced motion changes at once.
    void setMotion(Scheduler scheduler, bool reduceMotion);
    // The mode chips that fit whole at the card's width, and the "+N" after them that counts
    // the modes left out (empty when every mode shows).
    QStringList chips() const;
    QString moreModes() const;
    // The same for a card of this width.
    QStringList chips(int width) const;
    QString moreModes(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint&) const override { return true; }

  private:
    struct Layout;
    const Layout& layoutFor(int width) const;

    const Tool& tool_;
    bool showCategory_;
    void animateHover();

    bool hovering_ = false;
    double hover_ = 0;
    quint64 hoverGeneration_ = 0;
    Scheduler schedule_;
    bool reduceMotion_ = false;
    QStringList modeTitles_;
    mutable std::vector<std::unique_ptr<Layout>> layouts_;  // the last few widths asked for
};

// Cards in as many columns as fit at 260 each (none wider than 480), 12 apart.
class CardGridLayout : public QLayout {
  public:
    static constexpr int minColumn = 260, maxColumn = 480, spacing = 12;
    explicit CardGridLayout(bool centred, QWidget* parent = nullptr);
    ~CardGridLayout() override;
    static int columns(int width);
    // Replaces the laid-out cards without deleting any; the ones left out are hidden.
    void setCards(const std::vector<QWidget*>& cards);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> items_;
    bool centred_;
};

class ToolboxView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* collapsedKey = "toolbox.sidebarCollapsed";
    static constexpr int narrowBelow = 860;
    static constexpr int railWidth = 80, sidebarWidth = 248;
    // The sidebar widens or narrows over this time when the rail comes or goes.
    static constexpr int railMs = 150;

    explicit ToolboxView(ToolboxModel& model, ToolPageOptions pageOptions = {},
                         QWidget* parent = nullptr);
    ~ToolboxView() override;

    ToolboxModel& model() const { return model_; }
    bool collapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    bool narrow() const { return width() < narrowBelow; }
    bool rail() const { return narrow() || collapsed_; }
    void expandAndSearch(bool narrow);
    // The desktop's reduce-motion setting, for the page on show and those built later.
    void setReduceMotion(bool reduce);

    // ---- what shows, for the shell and tests
    QLineEdit* searchField() const { return searchEdit_; }
    QAbstractButton* sidebarToggle() const { return toggle_; }
    QWidget* sidebar() const { return sidebar_; }
    ToolPage* toolPage() const { return toolPage_; }
    QWidget* currentPage() const { return page_; }
    QStringList breadcrumb() const;
    // The sidebar's entry (row or rail button) with this title; null when none shows.
    QAbstractButton* sidebarEntry(const QString& title) const;
    // The visible card of this tool on the page that shows; null when none.
    ToolCard* card(const std::string& toolID) const;
    QString pageTitle() const;
    QString pageLine() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();
    void syncSidebar();
    void syncTopBar();
    void syncSearchTrailing();
    void syncPage();
    void showPage(QWidget* page);
    Page* categoryPage();
    Page* searchPage();
    Page* dropPage();
    ToolCard* cardFor(std::map<std::string, ToolCard*>& cache, const Tool& tool, bool withCategory);
    void resizeSidebar(bool isRail);

    ToolboxModel& model_;
    ToolPageOptions pageOptions_;
    bool collapsed_ = false;
    bool lastRail_ = false;
    bool lastNarrow_ = false;
    quint64 railGeneration_ = 0;
    std::string sidebarKey_, topBarKey_;

    QWidget* sidebar_;
    QVBoxLayout* sidebarLayout_;
    QWidget* brand_ = nullptr;
    QWidget* searchBox_;
    QLineEdit* searchEdit_;
    QWidget* searchTrailing_ = nullptr;
    QWidget* searchHint_ = nullptr;
    QWidget* entries_ = nullptr;
    QAbstractButton* toggle_;
    QHBoxLayout* crumbs_;
    QVBoxLayout* contentLayout_;
    QWidget* page_ = nullptr;
    ToolPage* toolPage_ = nullptr;
    std::string pageTool_;

    // The list pages stay and are updated in place; their cards are kept per tool id.
    Page* category_ = nullptr;
    QLabel* categoryTitle_ = nullptr;
    QLabel* categoryLine_ = nullptr;
    QWidget* categoryTile_ = nullptr;
    QWidget* categoryTileHost_ = nullptr;
    QWidget* categoryGrid_ = nullptr;
    QLabel* categoryEmpty_ = nullptr;
    Page* search_ = nullptr;
    QLabel* searchTitle_ = nullptr;
    QLabel* searchLine_ = nullptr;
    QWidget* searchGrid_ = nullptr;
    std::map<std::string, ToolCard*> categoryCards_, searchCards_;
    Page* drop_ = nullptr;
    QLabel* dropTitle_ = nullptr;
    QLabel* dropLine_ = nullptr;
};

}  // namespace quorvant::app
