// One opened PDF as the editor sees it: its pages and their sizes, the annotations it shows and
// edits (each one a mark that can leave its page and come back, for undo), its form fields, and
// rendering, which worker threads do under the document's lock. The page count and sizes are
// kept apart from that lock, so the GUI thread reads them while a page is being drawn.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Poppler {
class Annotation;
class Document;
class FormField;
class Page;
}  // namespace Poppler

namespace quorvant::app::pdfedit {

class DocumentText;

// An annotation of a page. Geometry is in page points of the page as displayed (rotation
// applied), y upward; `ink` is relative to the origin of `bounds`.
struct Mark {
    Mark();
    ~Mark();
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    QString type;  // "Highlight", "Underline", "StrikeOut", "Square", "Circle", "Ink", "Text",
                   // "FreeText", "Stamp", "Widget" or another name read from the file
    QRectF bounds;
    QColor color;
    double lineWidth = 1;
    QString contents;
    QFont font;
    QColor fontColor = Qt::black;
    std::vector<QPointF> ink;
    QImage image;             // the picture of a signature placed in this window
    bool imageStamp = false;  // placed in this window: drawn from `image` alone
    bool rebuildable = true;  // this editor can add it to a page again after a removal
    int field = -1;           // for "Widget": the index of its form field on the page

    std::unique_ptr<Poppler::Annotation> live;  // while it is on its page
};

struct TextWord {
    QString text;
    QRectF box;  // page points, y upward
    bool spaceAfter = false;
};

class EditDocument {
  public:
    // Nothing when the file is not a PDF poppler can read, and nothing either, with the sentence
    // that says why in `refusal`, when poppler can't be let read it: a tree of it is too deep or
    // too large to follow ("“name” has a form-field tree nested too deeply to read.").
    static std::unique_ptr<EditDocument> load(const QString& file, QString* refusal = nullptr);
    ~EditDocument();

    bool isLocked() const;
    // False when the password does not open it, or when the document it opens is refused as
    // `load` refuses one (`refusal()` then says why).
    bool unlock(const QString& password);
    // Why the last `unlock` refused what the password opened; empty when it didn't.
    QString refusal() const;

    // The pages as they are now: their displayed sizes in points (rotation applied), one per
    // page. A change of pages gives a new list; one already handed out stays as it was. Never
    // waits for a render.
    using PageSizes = std::shared_ptr<const std::vector<QSizeF>>;
    PageSizes pageSizes() const;
    int pageCount() const;
    QSizeF pageSize(int page) const;

    // The page drawn at `scale` (1 = 72 dpi), annotations and fields included. Any thread.
    QImage render(int page, double scale, double devicePixelRatio = 1) const;
    // Runs inside every render while it holds the document, for tests that hold a render up.
    void setRenderHook(std::function<void()> hook);

    // The marks of a page. GUI thread: once a page's marks are read, asking again does not
    // wait for a render.
    const std::vector<std::shared_ptr<Mark>>& marks(int page);
    std::vector<TextWord> words(int page);

    // Puts a mark (new, or removed before) on its page; it becomes the last one.
    void add(int page, const std::shared_ptr<Mark>& mark);
    // Takes it off the page; its data stays for a later `add`.
    void remove(int page, const std::shared_ptr<Mark>& mark);
    void setBounds(Mark& mark, const QRectF& bounds);
    void setContents(Mark& mark, const QString& text, const QRectF& bounds);

    // Form fields: the text of a text field, the state of a check box.
    enum class FieldKind { text, check, other };
    FieldKind fieldKind(int page, int field);
    QString fieldText(int page, int field);
    void setFieldText(int page, int field, const QString& text);
    void toggleField(int page, int field);

    // The document with every change, as a PDF file's bytes; nothing when poppler fails.
    std::optional<std::string> savedWithChanges();
    // The same bytes, after every annotation the editor knows has been given a name (/NM), so
    // that `reload` can find each of them again.
    std::optional<std::string> snapshot();
    // Replaces the document with `bytes` (a snapshot changed or restored), read with the same
    // password. Marks the editor holds find their annotations again by name, so undo steps
    // that hold them keep working. False, with the document unchanged, when poppler cannot
    // read the bytes.
    bool reload(const std::string& bytes);

    // The text of the pages as they are now, for find; a change of pages gives a new one.
    std::shared_ptr<DocumentText> text() const;
    bool holdsImageStamp() const;
    const QString& password() const { return password_; }

  private:
    // The pages of `doc_`, their sizes and empty mark and field lists; the caller holds the lock.
    void readPages();
    EditDocument() = default;
    void loadMarks(int page);
    void build(int page, Mark& mark);
    void applyGeometry(int page, Mark& mark);
    QRectF toNormalized(int page, const QRectF& r) const;
    QPointF toNormalized(int page, const QPointF& p) const;
    int pageOf(const Mark& mark) const;

    mutable std::mutex lock_;
    std::function<void()> renderHook_;
    std::unique_ptr<Poppler::Document> doc_;
    std::vector<std::unique_ptr<Poppler::Page>> pages_;
    std::vector<QSizeF> sizes_;
    std::vector<std::optional<std::vector<std::shared_ptr<Mark>>>> marks_;
    std::vector<std::vector<std::unique_ptr<Poppler::FormField>>> fields_;
    QString password_;
    QString name_;  // the file's name, for a refusal
    QString refusal_;
    QByteArray data_;  // the bytes poppler reads from, and every reader of the text with it
    // The sizes published by `readPages`, under a lock of their own that no render holds.
    mutable std::mutex sizesLock_;
    PageSizes shownSizes_ = std::make_shared<const std::vector<QSizeF>>();
    // Under a lock of its own: the GUI thread asks for it while a worker renders under `lock_`,
    // which it may take again and again before a waiting thread gets it.
    mutable std::mutex textLock_;
    std::shared_ptr<DocumentText> text_;
    // Every mark with a named annotation, so that a reload binds the same object again.
    std::map<QString, std::weak_ptr<Mark>> named_;
    int nextName_ = 0;
};

}  // namespace quorvant::app::pdfedit
