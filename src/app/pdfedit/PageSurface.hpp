// What the PDF editor's model asks of the surface that shows the document and takes the marks
// (EditingPdfView): the model is written against this and never includes a view.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/pdfedit/PdfEditTool.hpp"

class QUndoStack;
class QWidget;

namespace quorvant::app::pdfedit {

// The first of the editor's ink colours, the system's yellow.
QColor systemYellow();

// Found text: a match on a page, in page points (y upward).
struct FoundText {
    int page = -1;
    QRectF rect;
};

class PageSurface {
  public:
    virtual ~PageSurface() = default;

    static constexpr double minScaleFactor = 0.25;
    static constexpr double maxScaleFactor = 5.0;

    // What the surface tells whoever drives it, on the GUI thread: a change of the document, a
    // command key, a tool key, the page shown, the scale, and a page drawn anew.
    std::function<void()> onChange = [] {};
    std::function<bool(const QString&)> onCommand = [](const QString&) { return false; };
    std::function<void(PDFEditTool)> onToolKey = [](PDFEditTool) {};
    std::function<void()> onPageChanged = [] {};
    std::function<void()> onScaleChanged = [] {};
    std::function<void(int)> onPageEdited = [](int) {};

    // The surface as a widget: the parent of dialogs, and what takes the keys.
    virtual QWidget* widget() = 0;
    // Marks the window the surface is in as holding unsaved changes (once it is in one).
    virtual void setDocumentModified(bool modified) = 0;
    // The window the surface is in, the parent of the dialogs it asks for.
    virtual QWidget* dialogParent() = 0;
    virtual void takeFocus() = 0;
    virtual void setUndoStack(QUndoStack* stack) = 0;
    virtual void setTool(PDFEditTool tool) = 0;
    virtual void setColor(const QColor& color) = 0;
    virtual const QImage& signature() const = 0;
    virtual void setSignature(const QImage& image) = 0;

    // Scale (1 = 72 dpi, 100 %), automatic fitting of the page width to the view.
    virtual double scaleFactor() const = 0;
    virtual void setScaleFactor(double scale) = 0;
    virtual void setAutoScales(bool on) = 0;
    virtual int currentPage() const = 0;
    virtual void goToPage(int index) = 0;

    virtual void setHighlights(std::vector<FoundText> found) = 0;
    virtual void addHighlights(const std::vector<FoundText>& found) = 0;
    virtual void setCurrentMatch(std::optional<FoundText> match) = 0;
    virtual void clearTextSelection() = 0;

    // After the document was reloaded (its pages changed).
    virtual void documentReplaced() = 0;
    // Commits the open text; the second also the form field being typed into.
    virtual void commitText() = 0;
    virtual void commitEdits() = 0;
};

}  // namespace quorvant::app::pdfedit
