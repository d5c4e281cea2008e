// The content of one PDF editor window: the toolbar row, and below it the page thumbnails beside
// the editing surface. The document, the surface, undo and saving belong to the model.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>

#include "app/design/ColorScheme.hpp"

class QLabel;
class QListView;
class QMenu;
class QToolButton;

namespace quorvant::app::pdfedit {

class EditingPdfView;
class PdfEditorModel;

// A square icon button of the editor's toolbar: 30 by 28, the symbol at 13, a rounded
// background that is dark while active and light while the pointer is over it.
class ToolbarIcon : public QAbstractButton {
  public:
    ToolbarIcon(QString symbol, bool active, bool disabled, QString help,
                std::function<void()> action, QWidget* parent = nullptr);
    bool active() const { return active_; }
    void setActive(bool active);
    bool hovering() const { return hovering_; }
    QSize sizeHint() const override { return {30, 28}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QString symbol_;
    bool active_;
    bool hovering_ = false;
};

// The short vertical rule between toolbar groups: 1 by 20 with 4 points either side.
class Divider1 : public QWidget {
  public:
    explicit Divider1(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// An ink colour of the toolbar: a 14-point circle in a 20-point hit area, ringed while chosen.
class ColorSwatch : public QAbstractButton {
  public:
    ColorSwatch(QColor color, QWidget* parent = nullptr);
    const QColor& color() const { return color_; }
    bool ringed() const { return ringed_; }
    void setRinged(bool ringed);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    bool ringed_ = false;
};

// The find field: Return steps or searches again, Escape closes, Ctrl+G steps.
class FindField : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    std::function<void()> onReturn;
    std::function<void()> onEscape;
    std::function<void()> onNext;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The toolbar's ink colours, in order: yellow, green, pink, blue, red, black.
const std::array<QColor, 6>& swatchColors();
// The zoom menu's presets in percent.
inline constexpr std::array<int, 7> zoomPresets = {50, 75, 100, 125, 150, 200, 300};

class PdfEditorView : public QWidget, public design::Themed {
  public:
    // Takes `surface`, the model's editing surface, into its layout.
    PdfEditorView(PdfEditorModel& model, EditingPdfView& surface, QWidget* parent = nullptr);

    QWidget* toolbarRow() const { return toolbar_; }
    QWidget* thumbsColumn() const { return thumbsColumn_; }
    QListView* thumbs() const { return thumbs_; }
    QWidget* findBar() const { return findBar_; }

    // The toolbar's parts, for tests and for the window.
    ToolbarIcon* thumbsIcon() const { return thumbsIcon_; }
    ToolbarIcon* undoIcon() const { return undoIcon_; }
    ToolbarIcon* redoIcon() const { return redoIcon_; }
    const std::array<ToolbarIcon*, 9>& toolIcons() const { return toolIcons_; }
    const std::array<ColorSwatch*, 6>& swatches() const { return swatches_; }
    QLineEdit* pageField() const { return pageField_; }
    QLabel* pageCountLabel() const { return pageCount_; }
    ToolbarIcon* zoomOutIcon() const { return zoomOut_; }
    ToolbarIcon* zoomInIcon() const { return zoomIn_; }
    QToolButton* zoomButton() const { return zoomButton_; }
    QMenu* zoomMenu() const { return zoomMenu_; }
    ToolbarIcon* findIcon() const { return findIcon_; }
    QToolButton* pagesButton() const { return pagesButton_; }
    QMenu* pagesMenu() const { return pagesMenu_; }
    QAbstractButton* saveButton() const { return saveButton_; }

    // The find bar's parts.
    FindField* findField() const { return findField_; }
    QLabel* matchCount() const { return matchCount_; }
    ToolbarIcon* previousIcon() const { return previous_; }
    ToolbarIcon* nextIcon() const { return next_; }
    ToolbarIcon* closeIcon() const { return close_; }

    // The colours Qt draws with here (fields, the thumbnails' numbers, the menu buttons' ink),
    // again for the appearance now current.
    void applyAppearance() override;

  private:
    void buildToolbar();
    void buildFindBar(QWidget* bar);
    void sync();

    PdfEditorModel& model_;
    QWidget* toolbar_ = nullptr;
    QWidget* thumbsColumn_ = nullptr;
    QListView* thumbs_ = nullptr;
    QWidget* findBar_ = nullptr;
    QWidget* findRule_ = nullptr;

    ToolbarIcon* thumbsIcon_ = nullptr;
    ToolbarIcon* undoIcon_ = nullptr;
    ToolbarIcon* redoIcon_ = nullptr;
    std::array<ToolbarIcon*, 9> toolIcons_{};
    std::array<ColorSwatch*, 6> swatches_{};
    QLineEdit* pageField_ = nullptr;
    QLabel* pageCount_ = nullptr;
    ToolbarIcon* zoomOut_ = nullptr;
    ToolbarIcon* zoomIn_ = nullptr;
    QToolButton* zoomButton_ = nullptr;
    QMenu* zoomMenu_ = nullptr;
    ToolbarIcon* findIcon_ = nullptr;
    QToolButton* pagesButton_ = nullptr;
    QMenu* pagesMenu_ = nullptr;
    QAbstractButton* saveButton_ = nullptr;

    QLabel* findGlass_ = nullptr;
    FindField* findField_ = nullptr;
    QLabel* matchCount_ = nullptr;
    ToolbarIcon* previous_ = nullptr;
    ToolbarIcon* next_ = nullptr;
    ToolbarIcon* close_ = nullptr;

    int shownPage_ = -1;
    bool findShown_ = false;
};

}  // namespace quorvant::app::pdfedit
