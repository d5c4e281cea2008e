// The surface on which the PDF editor shows a document and on which annotations are made,
// selected, moved, resized, edited and deleted: pages in one scrolling column, rendered off the
// GUI thread, with the selection and the shapes being drawn painted over them.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/pdfedit/EditDocument.hpp"
#include "app/pdfedit/PageSurface.hpp"
#include "app/pdfedit/PdfEditTool.hpp"

class QThreadPool;
class QUndoStack;

namespace quorvant::app::pdfedit {

// The one-line field in which text boxes and notes are typed in place.
class InlineField : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    std::function<void()> onReturn;
    std::function<void()> onEscape;
    std::function<void()> onFocusLost;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class EditingPdfView : public QAbstractScrollArea, public PageSurface {
    Q_OBJECT
  public:
    struct Selected {
        int page = -1;
        std::shared_ptr<Mark> mark;
    };
    struct Moving {
        QRectF origin;
        QPointF start;
        bool resize = false;
    };
    struct Editing {
        int page = -1;
        QPointF at;
        std::shared_ptr<Mark> mark;
        bool note = false;
    };

    explicit EditingPdfView(std::shared_ptr<EditDocument> document, QWidget* parent = nullptr);
    ~EditingPdfView() override;

    EditDocument& document() { return *doc_; }
    QWidget* widget() override { return this; }
    void setDocumentModified(bool modified) override {
        if (QWidget* w = window(); w && w != this) w->setWindowModified(modified);
    }
    QWidget* dialogParent() override { return window(); }
    void takeFocus() override { setFocus(Qt::OtherFocusReason); }
    void setUndoStack(QUndoStack* stack) override { undo_ = stack; }
    QUndoStack* undoStack() const { return undo_; }

    PDFEditTool tool() const { return tool_; }
    void setTool(PDFEditTool tool) override;
    QColor color() const { return color_; }
    void setColor(const QColor& color) override { color_ = color; }
    const QImage& signature() const override { return signature_; }
    void setSignature(const QImage& image) override { signature_ = image; }

    const std::optional<Selected>& selection() const { return selection_; }
    void select(int page, const std::shared_ptr<Mark>& mark);
    void clearSelection();

    // Scale (1 = 72 dpi, 100 %), automatic fitting of the page width to the view.
    double scaleFactor() const override { return scale_; }
    void setScaleFactor(double scale) override;
    bool autoScales() const { return autoScale_; }
    void setAutoScales(bool on) override;
    // The space around every page, above the first one too.
    static constexpr double pageGap = 12;

    int currentPage() const override;
    void goToPage(int index) override;

    // Positions: viewport pixels and page points (y upward).
    QRectF pageRect(int page) const;
    std::optional<int> pageAt(const QPointF& point) const;
    int nearestPage(const QPointF& point) const;
    QPointF toPage(int page, const QPointF& point) const;
    QPointF fromPage(int page, const QPointF& point) const;
    QRectF fromPage(int page, const QRectF& rect) const;

    // The annotation under a point (viewport pixels): the last added first, bounds grown by 4.
    std::optional<Selected> hit(const QPointF& point);
    static bool isResizable(const Mark& mark);
    static bool isFixedInPlace(const Mark& mark);

    // Undoable changes; each reports through onChange.
    void added(int page, const std::shared_ptr<Mark>& mark, const QString& name);
    void remove(int page, const std::shared_ptr<Mark>& mark, const QString& name);
    void setBounds(const std::shared_ptr<Mark>& mark, const QRectF& bounds, const QRectF& was);
    void setContents(const std::shared_ptr<Mark>& mark, const QString& text, const QRectF& bounds);
    void deleteSelection();

    // In-place text.
    void beginText(int page, const QPointF& at, const std::shared_ptr<Mark>& mark);
    void commitText() override;
    void cancelText();
    // Commits the open text and the form field being typed into.
    void commitEdits() override;
    InlineField* inlineField() const { return field_; }
    static QRectF textBounds(const QString& text, const QFont& font, const QPointF& anchor);
    static QFont textBoxFont();

    // The PDF view's own text selection.
    QString selectedText() const;
    std::vector<std::pair<int, QRectF>> selectionLines() const;
    void selectAllText();
    void clearTextSelection() override;
    void copy();

    // After the document was reloaded (its pages changed): open text is given up, selections
    // cleared, every page laid out and drawn again.
    void documentReplaced() override;

    // Found text: every match highlighted, one of them shown as the current selection.
    using Found = FoundText;
    void setHighlights(std::vector<Found> found) override;
    void addHighlights(const std::vector<Found>& found) override;
    const std::vector<Found>& highlights() const { return highlights_; }
    void setCurrentMatch(std::optional<Found> match) override;
    const std::optional<Found>& currentMatch() const { return current_; }

    // True when every page in view is drawn at the current scale and state.
    bool renderedAll() const;
    QLineEdit* formField() const { return formEditor_; }

  signals:
    void pageChanged();
    void scaleChanged();
    // The drawing of a page changed (an annotation or a field).
    void pageEdited(int page);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class MarkCommand;
    friend class BoundsCommand;
    friend class ContentsCommand;

    struct Rendered {
        QImage image;
        double scale = 0;
        int generation = -1;
        bool pending = false;
    };
    struct TextPoint {
        int page = -1;
        int word = -1;
    };

    void press(QMouseEvent* event, int clicks);
    bool grabHandle(const QPointF& point);
    void placePress(const QPointF& point);
    void selectPress(const QPointF& point, int clicks);
    void markupSelection();
    void startTextSelection(const QPointF& point);
    void addInk(const std::vector<QPointF>& points, int page);
    QPointF clampToPage(int page, const QPointF& p) const;
    void relayout();
    void requestRenders();
    void invalidate(int page);
    void invalidate(const Mark& mark);
    int pageOf(const Mark& mark);
    void placeField();
    std::optional<TextPoint> wordAt(const QPointF& point, bool nearest);
    const std::vector<TextWord>& wordsOf(int page);
    void editField(int page, const Mark& widget);
    void commitFormField();
    bool handleCommandKey(QKeyEvent* event);
    void reportPage();

    // The primitives, without undo registration.
    void putOn(int page, const std::shared_ptr<Mark>& mark);
    void takeOff(int page, const std::shared_ptr<Mark>& mark);
    void applyBounds(const std::shared_ptr<Mark>& mark, const QRectF& bounds);
    void applyContents(const std::shared_ptr<Mark>& mark, const QString& text, const QRectF& b);

    std::shared_ptr<EditDocument> doc_;
    QUndoStack* undo_ = nullptr;
    PDFEditTool tool_ = PDFEditTool::select;
    QColor color_;
    QImage signature_;
    std::optional<Selected> selection_;
    int dragPage_ = -1;
    std::vector<QPointF> livePoints_;
    std::optional<QRectF> liveBox_;
    std::optional<QPointF> dragStart_;
    std::optional<Moving> moving_;
    QPointer<InlineField> field_;
    std::optional<Editing> editing_;

    double scale_ = 1;
    bool autoScale_ = true;
    std::vector<QRectF> layout_;  // content coordinates at the current scale
    QSizeF content_;
    std::vector<Rendered> rendered_;
    std::vector<int> generation_;
    std::unique_ptr<QThreadPool> pool_;
    std::map<int, std::vector<TextWord>> words_;
    std::optional<TextPoint> textFrom_;
    std::optional<TextPoint> textTo_;
    bool selectingText_ = false;
    QPointer<QLineEdit> formEditor_;
    int formPage_ = -1;
    int formIndex_ = -1;
    int lastPage_ = 0;
    std::vector<Found> highlights_;
    std::optional<Found> current_;
};

}  // namespace quorvant::app::pdfedit
