// The settings window of three background modules: a tab each for the text expander's snippets,
// folder actions' watched folders and the browser router's host rules, each under its module's
// switch. Every edit writes the engine's whole list back at once. Made on first show and kept;
// closing only hides it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvant {
class Defaults;
}

namespace quorvant::design {
class Button;
class Field;
class Picker;
class Toggle;
}  // namespace quorvant::design

namespace quorvant::app {

class BrowserRouter;
class Expander;
class FolderActions;

enum class AutomationTab { snippets, folders, browser };
// "Snippets", "Folder actions", "Browser".
QString tabTitle(AutomationTab tab);

struct AutomationSinks {
    Expander* expander = nullptr;
    FolderActions* folders = nullptr;
    BrowserRouter* router = nullptr;
    Defaults* defaults = nullptr;
    // A module switch was written: the program brings the modules in line.
    std::function<void()> modulesChanged;
    // Shows a folder in the file manager; the desktop's handler of folders when empty.
    std::function<void(const QString& folder)> openFolder;
    // Asks for a folder; nothing when cancelled. A folders-only file dialog when empty.
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
};

// A small plain button showing one symbol: a row's open and remove buttons.
class RowSymbolButton : public QWidget {
  public:
    RowSymbolButton(const QString& symbol, const QString& name, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    std::function<void()> onClick;
    QSize sizeHint() const override { return {20, 20}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString symbol_;
};

class AutomationView : public QWidget {
  public:
    AutomationView(AutomationSinks sinks, AutomationTab tab, QWidget* parent = nullptr);

    AutomationTab tab() const { return tab_; }
    void setTab(AutomationTab tab);

    // The controls as they are now (rebuilt when the tab or the list changes).
    const std::vector<design::Button*>& tabButtons() const { return tabButtons_; }
    design::Toggle* moduleSwitch() const { return moduleSwitch_; }
    design::Button* addButton() const { return addButton_; }
    // One row per record, in list order.
    const std::vector<QWidget*>& rows() const { return rows_; }
    // The empty folder list's text; null when not shown.
    QWidget* emptyText() const { return emptyText_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuild();
    QWidget* moduleRow(QWidget* parent);
    // A row's remove button: `remove` changes the list, then the rows are made again.
    RowSymbolButton* removeButton(QWidget* row, std::function<void()> remove);
    void fillSnippets(QWidget* list);
    void fillFolders(QWidget* list);
    void fillBrowser(QWidget* list);
    void add();

    AutomationSinks sinks_;
    AutomationTab tab_;
    QWidget* tabBar_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<design::Button*> tabButtons_;
    design::Toggle* moduleSwitch_ = nullptr;
    design::Button* addButton_ = nullptr;
    std::vector<QWidget*> rows_;
    QWidget* emptyText_ = nullptr;
};

class AutomationWindow {
  public:
    explicit AutomationWindow(AutomationSinks sinks);
    ~AutomationWindow();

    // Makes the window the first time (660 × 480, centred), puts a new view on the given tab in
    // it, and brings it to the front.
    void show(AutomationTab tab);
    QWidget* window() const { return window_.get(); }
    AutomationView* view() const { return view_; }

  private:
    AutomationSinks sinks_;
    std::unique_ptr<QWidget> window_;
    AutomationView* view_ = nullptr;
};

}  // namespace quorvant::app
