/*
 * Opens a PDF through poppler and keeps an editable model beside it: pages and sizes are read on
 * unlocking, marks page by page when first asked for, and edits go to both the mark and its live
 * poppler annotation. Marks use page points with y upward, poppler annotations fractions of the
 * page with y downward. snapshot names the marks and writes the changed PDF; reload takes such
 * bytes, and marks still held elsewhere find their new annotations by name. lock_ serializes work
 * with poppler, while page sizes and text have small locks of their own, so reading them never
 * waits for a render.
 */
#include "app/pdfedit/EditDocument.hpp"

#include <poppler-annotation.h>
#include <poppler-form.h>
#include <poppler-qt6.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>

#include "app/pdfedit/DocumentText.hpp"
#include "platform/pdf/PdfPages.hpp"

namespace quorvant::app::pdfedit {

namespace {

// Text and geometry annotations each cover two types, told apart by a second property; the static
// casts hold because subType() has already named the class. loadMarks and build compare these
// strings, so a changed spelling must change there too.
QString typeName(const Poppler::Annotation& a) {
    switch (a.subType()) {
        case Poppler::Annotation::AText:
            return static_cast<const Poppler::TextAnnotation&>(a).textType() ==
                           Poppler::TextAnnotation::InPlace
                       ? QStringLiteral("FreeText")
                       : QStringLiteral("Text");
        case Poppler::Annotation::AGeom:
            return static_cast<const Poppler::GeomAnnotation&>(a).geomType() ==
                           Poppler::GeomAnnotation::InscribedCircle
                       ? QStringLiteral("Circle")
                       : QStringLiteral("Square");
        case Poppler::Annotation::AHighlight:
            switch (static_cast<const Poppler::HighlightAnnotation&>(a).highlightType()) {
                case Poppler::HighlightAnnotation::Underline:
                    return QStringLiteral("Underline");
                case Poppler::HighlightAnnotation::StrikeOut:
                    return QStringLiteral("StrikeOut");
                case Poppler::HighlightAnnotation::Squiggly:
                    return QStringLiteral("Squiggly");
                default:
                    return QStringLiteral("Highlight");
            }
        case Poppler::Annotation::AInk:
            return QStringLiteral("Ink");
        case Poppler::Annotation::AStamp:
            return QStringLiteral("Stamp");
        case Poppler::Annotation::ALine:
            return QStringLiteral("Line");
        case Poppler::Annotation::ALink:
            return QStringLiteral("Link");
        case Poppler::Annotation::AWidget:
            return QStringLiteral("Widget");
        case Poppler::Annotation::ACaret:
            return QStringLiteral("Caret");
        case Poppler::Annotation::AFileAttachment:
            return QStringLiteral("FileAttachment");
        case Poppler::Annotation::ASound:
            return QStringLiteral("Sound");
        case Poppler::Annotation::AMovie:
            return QStringLiteral("Movie");
        case Poppler::Annotation::AScreen:
            return QStringLiteral("Screen");
        case Poppler::Annotation::ARichMedia:
            return QStringLiteral("RichMedia");
        default:
            return QStringLiteral("Annotation");
    }
}

// The sentence refusing the document in `bytes` before poppler reads it (PdfPages.hpp).
std::optional<QString> treesRefusal(const QByteArray& bytes, const QString& password,
                                    const QString& name) {
    // Built with an explicit length, because a PDF holds zero bytes that would otherwise end the
    // string early.
    const auto why = pdf::treesRefusal(std::string(bytes.constData(), bytes.size()),
                                       password.toStdString(), name.toStdString());
    if (!why) return std::nullopt;
    return QString::fromStdString(*why);
}

}  // namespace

// Defined here, where the poppler headers make the annotation type complete, as destroying the
// owned `live` requires.
Mark::Mark() = default;
Mark::~Mark() = default;

// Returns null when the file can't be read, is refused or can't be parsed; only a refusal fills
// `refusal`. A document that needs a password is still returned, with no pages read, and the
// caller goes on with unlock.
std::unique_ptr<EditDocument> EditDocument::load(const QString& file, QString* refusal) {
    // Read whole, so that the readers of the text see the very bytes the pages come from, even
    // when the file is written over while the window is open.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return nullptr;
    QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) return nullptr;
    const QString name = QFileInfo(file).fileName();
    // Before poppler builds anything of it (a locked file is looked at again once unlocked).
    if (const auto why = treesRefusal(data, {}, name)) {
        if (refusal) *refusal = *why;
        return nullptr;
    }
    preparePoppler();
    auto doc = Poppler::Document::loadFromData(data);
    if (!doc) return nullptr;
    std::unique_ptr<EditDocument> result(new EditDocument);
    result->doc_ = std::move(doc);
    result->data_ = std::move(data);
    result->name_ = name;
    // Render hints belong to the poppler document, not to this object, so reload sets them again
    // on its new one.
    result->doc_->setRenderHint(Poppler::Document::Antialiasing);
    result->doc_->setRenderHint(Poppler::Document::TextAntialiasing);
    // With no password needed, unlock skips its password part and goes straight to reading the
    // pages and setting up the text.
    if (!result->doc_->isLocked()) result->unlock({});
    return result;
}

EditDocument::~EditDocument() {
    std::lock_guard guard(lock_);
    // Marks off their pages still own their poppler objects, which need the document.
    marks_.clear();
    // Fields and pages were made from the document, so they go before it.
    fields_.clear();
    pages_.clear();
    doc_.reset();
}

bool EditDocument::isLocked() const {
    std::lock_guard guard(lock_);
    return doc_->isLocked();
}

// Returns true once the pages are there. On false, a non-empty refusal() means the document was
// refused; an empty one means the password didn't open it, which is why the sentence of an earlier
// try is cleared first.
bool EditDocument::unlock(const QString& password) {
    std::lock_guard guard(lock_);
    refusal_.clear();
    if (doc_->isLocked()) {
        // What the password opens is looked at before poppler reads any of it.
        if (const auto why = treesRefusal(data_, password, name_)) {
            refusal_ = *why;
            return false;
        }
        // poppler's unlock returns whether the document is still locked, so true is the failure
        // here.
        if (doc_->unlock(password.toUtf8(), password.toUtf8())) return false;
    }
    if (doc_->isLocked()) return false;
    // Kept because reload has to open the new bytes with it, and the text readers open documents
    // of their own.
    password_ = password;
    readPages();
    auto text = std::make_shared<DocumentText>(data_, password_, static_cast<int>(pages_.size()));
    // Taken while lock_ is held. The order is lock_ first, then textLock_ or sizesLock_; taking
    // lock_ while holding one of those could deadlock.
    std::lock_guard textGuard(textLock_);
    text_ = std::move(text);
    return true;
}

QString EditDocument::refusal() const {
    std::lock_guard guard(lock_);
    return refusal_;
}

// Hands out a shared, immutable list. A caller that keeps it can go on reading the old sizes while
// reload publishes a new list.
EditDocument::PageSizes EditDocument::pageSizes() const {
    std::lock_guard guard(sizesLock_);
    return shownSizes_;
}

int EditDocument::pageCount() const {
    return static_cast<int>(pageSizes()->size());
}

QSizeF EditDocument::pageSize(int page) const {
    // One list serves both the range check and the look-up, so a reload in between can't make the
    // index invalid. A page out of range gives an invalid size.
    const PageSizes sizes = pageSizes();
    if (page < 0 || page >= static_cast<int>(sizes->size())) return {};
    return (*sizes)[static_cast<std::size_t>(page)];
}

// render calls the hook with lock_ held and before it checks the page number, so the hook must not
// call back into methods that take lock_.
void EditDocument::setRenderHook(std::function<void()> hook) {
    std::lock_guard guard(lock_);
    renderHook_ = std::move(hook);
}

QImage EditDocument::render(int page, double scale, double devicePixelRatio) const {
    std::lock_guard guard(lock_);
    if (renderHook_) renderHook_();
    if (page < 0 || page >= static_cast<int>(pages_.size()) || !pages_[page]) return {};
    // A PDF point is 1/72 inch, so scale 1 at ratio 1 is 72 dpi. At scale 1.5 and ratio 2 it is
    // 216 dpi: a page 612 points wide becomes 1836 pixels, which the ratio set below shows as 918
    // wide.
    const double dpi = 72.0 * scale * devicePixelRatio;
    QImage image = pages_[static_cast<std::size_t>(page)]->renderToImage(dpi, dpi);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// r.y() is the lower edge, so the height is taken off as well to reach the upper edge. On a 612 by
// 792 page, (61.2, 594, 122.4 by 79.2) becomes (0.1, 0.15, 0.2 by 0.1), since (792 - 594 - 79.2) /
// 792 = 0.15. The page must be in range, and lock_ held by the caller, as sizes_ changes in
// reload.
QRectF EditDocument::toNormalized(int page, const QRectF& r) const {
    const QSizeF s = sizes_[static_cast<std::size_t>(page)];
    return {r.x() / s.width(), (s.height() - r.y() - r.height()) / s.height(),
            r.width() / s.width(), r.height() / s.height()};
}

QPointF EditDocument::toNormalized(int page, const QPointF& p) const {
    const QSizeF s = sizes_[static_cast<std::size_t>(page)];
    return {p.x() / s.width(), (s.height() - p.y()) / s.height()};
}

// Fills a page's marks and form fields once; the caller holds lock_.
void EditDocument::loadMarks(int page) {
    auto& slot = marks_[static_cast<std::size_t>(page)];
    if (slot) return;
    // Set before anything is read, so that a page without marks, or one poppler couldn't give,
    // counts as read and isn't tried again.
    slot.emplace();
    Poppler::Page* p = pages_[static_cast<std::size_t>(page)].get();
    if (!p) return;
    const QSizeF s = sizes_[static_cast<std::size_t>(page)];
    // The inverse of toNormalized: y 0.15 with height 0.1 on a 792-point page gives 792 - 0.25 *
    // 792 = 594, the lower edge again.
    const auto fromNormalized = [&](const QRectF& n) {
        return QRectF(n.x() * s.width(), s.height() - (n.y() + n.height()) * s.height(),
                      n.width() * s.width(), n.height() * s.height());
    };
    for (auto& annotation : p->annotations()) {
        // Widgets are skipped here because form fields are added below from formFields(), with
        // their index; taking both would list each visible field twice.
        const QString type = typeName(*annotation);
        // Links and pop-ups are never picked, so they are left to the page.
        if (type == QLatin1String("Link") || type == QLatin1String("Widget")) continue;
        const QString name = annotation->uniqueName();
        auto mark = std::make_shared<Mark>();
        mark->type = type;
        mark->bounds = fromNormalized(annotation->boundary().normalized());
        mark->color = annotation->style().color();
        mark->lineWidth = annotation->style().width();
        mark->contents = annotation->contents();
        if (annotation->subType() == Poppler::Annotation::AText) {
            const auto& text = static_cast<const Poppler::TextAnnotation&>(*annotation);
            mark->font = text.textFont();
            mark->fontColor = text.textColor();
        } else if (annotation->subType() == Poppler::Annotation::AInk) {
            const auto paths = static_cast<const Poppler::InkAnnotation&>(*annotation).inkPaths();
            if (paths.size() == 1) {
                for (const QPointF& n : paths.front()) {
                    // Ink is kept relative to the corner of the bounds with the smallest x and y,
                    // so moving a mark only changes its bounds. On a 612 by 792 page, (0.25, 0.25)
                    // is the point (153, 594); with bounds starting at (150, 590) it is stored as
                    // (3, 4).
                    mark->ink.emplace_back(n.x() * s.width() - mark->bounds.x(),
                                           s.height() - n.y() * s.height() - mark->bounds.y());
                }
            } else {
                // A mark holds a single path, so ink with several strokes can't be made again from
                // it, and applyGeometry leaves its paths alone.
                mark->rebuildable = false;
            }
        }
        static const QStringList rebuilt{"Highlight", "Underline", "StrikeOut", "Square",
                                         "Circle",    "Ink",       "Text",      "FreeText"};
        // Only types whose look the mark's own data can give back. Stamp is left out although
        // build can make one, because the picture of a stamp read from a file isn't copied into
        // the mark.
        if (!rebuilt.contains(type)) mark->rebuildable = false;
        mark->live = std::move(annotation);
        // A mark the editor held before the document was reloaded takes its annotation back,
        // with the geometry as now read (a turned page measures differently), keeping what only
        // the editor knows (a placed picture, the text box's font).
        if (!name.isEmpty()) {
            std::shared_ptr<Mark> known;
            // named_ holds weak pointers, so a name whose mark is gone gives null here, just like
            // a name never seen, and is then given to the new mark.
            if (const auto it = named_.find(name); it != named_.end()) known = it->second.lock();
            // A known mark that still has its annotation means the page holds the same name twice.
            // The second stays a mark of its own, and named_ keeps pointing at the first until
            // snapshot renames the second.
            if (known && !known->live) {
                known->bounds = mark->bounds;
                known->ink = mark->ink;
                known->live = std::move(mark->live);
                mark = known;
            } else if (!known) {
                named_[name] = mark;
            }
        }
        slot->push_back(std::move(mark));
    }
    auto& fields = fields_[static_cast<std::size_t>(page)];
    fields = p->formFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Skipped fields keep their place in `fields`, so the index stored in a mark is also the
        // one fieldKind and the other field methods take.
        if (!fields[i] || !fields[i]->isVisible()) continue;
        auto mark = std::make_shared<Mark>();
        mark->type = QStringLiteral("Widget");
        mark->bounds = fromNormalized(fields[i]->rect().normalized());
        mark->field = static_cast<int>(i);
        mark->rebuildable = false;
        slot->push_back(std::move(mark));
    }
}

// The reference points into marks_: add and remove change the list behind it, and reload ends it.
// Copy the list before changing marks while walking it.
const std::vector<std::shared_ptr<Mark>>& EditDocument::marks(int page) {
    // The lists change on the GUI thread alone, and workers only render: a list already read
    // is returned without waiting for the page being drawn.
    if (const auto& slot = marks_[static_cast<std::size_t>(page)]) return *slot;
    std::lock_guard guard(lock_);
    loadMarks(page);
    return *marks_[static_cast<std::size_t>(page)];
}

std::vector<TextWord> EditDocument::words(int page) {
    std::lock_guard guard(lock_);
    std::vector<TextWord> result;
    Poppler::Page* p = pages_[static_cast<std::size_t>(page)].get();
    if (!p) return result;
    const double h = sizes_[static_cast<std::size_t>(page)].height();
    for (const auto& box : p->textList()) {
        const QRectF b = box->boundingBox();
        // poppler gives word boxes in points with y downward, so the bottom edge becomes the new
        // y: on a 792-point page a box from 72 to 84 gets y 708 and height 12.
        result.push_back({box->text(), QRectF(b.x(), h - b.bottom(), b.width(), b.height()),
                          box->hasSpaceAfter()});
    }
    return result;
}

// Compares addresses, not contents, and looks only at pages whose marks were read. -1 means the
// mark is on none of them, as after remove.
int EditDocument::pageOf(const Mark& mark) const {
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        if (!marks_[i]) continue;
        for (const auto& m : *marks_[i]) {
            if (m.get() == &mark) return static_cast<int>(i);
        }
    }
    return -1;
}

// Makes the poppler annotation of a mark from its data, ready to be added to a page.
void EditDocument::build(int page, Mark& mark) {
    std::unique_ptr<Poppler::Annotation> a;
    if (mark.type == QLatin1String("Highlight") || mark.type == QLatin1String("Underline") ||
        mark.type == QLatin1String("StrikeOut")) {
        auto h = std::make_unique<Poppler::HighlightAnnotation>();
        h->setHighlightType(
            mark.type == QLatin1String("Underline")   ? Poppler::HighlightAnnotation::Underline
            : mark.type == QLatin1String("StrikeOut") ? Poppler::HighlightAnnotation::StrikeOut
                                                      : Poppler::HighlightAnnotation::Highlight);
        a = std::move(h);
    } else if (mark.type == QLatin1String("Square") || mark.type == QLatin1String("Circle")) {
        auto g = std::make_unique<Poppler::GeomAnnotation>();
        g->setGeomType(mark.type == QLatin1String("Circle")
                           ? Poppler::GeomAnnotation::InscribedCircle
                           : Poppler::GeomAnnotation::InscribedSquare);
        a = std::move(g);
    } else if (mark.type == QLatin1String("Ink")) {
        a = std::make_unique<Poppler::InkAnnotation>();
    } else if (mark.type == QLatin1String("Text")) {
        a = std::make_unique<Poppler::TextAnnotation>(Poppler::TextAnnotation::Linked);
    } else if (mark.type == QLatin1String("FreeText")) {
        auto t = std::make_unique<Poppler::TextAnnotation>(Poppler::TextAnnotation::InPlace);
        t->setTextFont(mark.font);
        t->setTextColor(mark.fontColor);
        a = std::move(t);
    } else if (mark.type == QLatin1String("Stamp")) {
        a = std::make_unique<Poppler::StampAnnotation>();
    } else {
        // Leaves `live` null, which add takes as the sign to leave the page as it is.
        return;
    }
    Poppler::Annotation::Style style;
    style.setColor(mark.color);
    // The colour's alpha is the opacity of markup (a highlight at 0.45); a text box's clear
    // colour means no background, not an invisible box.
    const bool markup = mark.type == QLatin1String("Highlight") ||
                        mark.type == QLatin1String("Underline") ||
                        mark.type == QLatin1String("StrikeOut");
    style.setOpacity(markup && mark.color.isValid() ? mark.color.alphaF() : 1.0);
    style.setWidth(mark.lineWidth);
    a->setStyle(style);
    a->setContents(mark.contents);
    a->setBoundary(toNormalized(page, mark.bounds));
    // A fresh name on each build; add records it in named_, which lets the mark find its
    // annotation again after a reload. Quads and ink paths aren't set here but by applyGeometry,
    // which add calls next.
    a->setUniqueName(QUuid::createUuid().toString(QUuid::WithoutBraces));
    mark.live = std::move(a);
}

// Quads and ink paths are absolute on the page, so they follow the bounds.
void EditDocument::applyGeometry(int page, Mark& mark) {
    // Form fields have no annotation here, so for them only the bounds stored in the mark change.
    if (!mark.live) return;
    mark.live->setBoundary(toNormalized(page, mark.bounds));
    if (auto* h = dynamic_cast<Poppler::HighlightAnnotation*>(mark.live.get())) {
        // With y now downward, topLeft() is the upper left corner as seen on the page.
        const QRectF n = toNormalized(page, mark.bounds);
        Poppler::HighlightAnnotation::Quad quad{};
        // Readers draw markup from its quads: one quad, the bounds, in the order the file
        // format asks for (upper left, upper right, lower right, lower left).
        quad.points[0] = n.topLeft();
        quad.points[1] = n.topRight();
        quad.points[2] = n.bottomRight();
        quad.points[3] = n.bottomLeft();
        quad.feather = 0.1;
        h->setHighlightQuads({quad});
    } else if (auto* ink = dynamic_cast<Poppler::InkAnnotation*>(mark.live.get())) {
        if (!mark.rebuildable) return;
        QVector<QPointF> path;
        // The stored offsets are added to the current corner: (3, 4) with the bounds moved to
        // (160, 590) lands on (163, 594).
        for (const QPointF& p : mark.ink)
            path.push_back(toNormalized(page, p + mark.bounds.topLeft()));
        ink->setInkPaths({path});
    }
}

void EditDocument::add(int page, const std::shared_ptr<Mark>& mark) {
    std::lock_guard guard(lock_);
    // The page must be read before the annotation is added; read afterwards, it would bring the
    // new annotation in as a second mark.
    loadMarks(page);
    auto& list = *marks_[static_cast<std::size_t>(page)];
    // A removed mark has lost its annotation, so adding it back, as an undo does, builds a new one
    // from the mark's data.
    if (!mark->live) build(page, *mark);
    if (!mark->live) return;
    Poppler::Page* p = pages_[static_cast<std::size_t>(page)].get();
    // poppler gets a plain pointer and the mark stays the owner, unlike in remove, where ownership
    // is given up.
    p->addAnnotation(mark->live.get());
    if (const QString name = mark->live->uniqueName(); !name.isEmpty()) named_[name] = mark;
    applyGeometry(page, *mark);
    // The cast isn't checked, so imageStamp may be set only on marks of type Stamp.
    if (mark->imageStamp && !mark->image.isNull()) {
        static_cast<Poppler::StampAnnotation*>(mark->live.get())->setStampCustomImage(mark->image);
    }
    // A mark already in the list is taken out first, so it never stands there twice and ends up
    // last.
    list.erase(std::remove(list.begin(), list.end(), mark), list.end());
    list.push_back(mark);
}

// The mark itself lives on for whoever still shares it, with the data add needs to build it again.
void EditDocument::remove(int page, const std::shared_ptr<Mark>& mark) {
    std::lock_guard guard(lock_);
    loadMarks(page);
    auto& list = *marks_[static_cast<std::size_t>(page)];
    if (mark->live) {
        // poppler deletes the object it is handed.
        pages_[static_cast<std::size_t>(page)]->removeAnnotation(mark->live.release());
    }
    list.erase(std::remove(list.begin(), list.end(), mark), list.end());
}

// A mark that is on no page only gets new data; its geometry reaches poppler when it is added.
void EditDocument::setBounds(Mark& mark, const QRectF& bounds) {
    std::lock_guard guard(lock_);
    mark.bounds = bounds;
    const int page = pageOf(mark);
    if (page >= 0) applyGeometry(page, mark);
}

void EditDocument::setContents(Mark& mark, const QString& text, const QRectF& bounds) {
    std::lock_guard guard(lock_);
    mark.contents = text;
    mark.bounds = bounds;
    if (mark.live) mark.live->setContents(text);
    const int page = pageOf(mark);
    if (page >= 0) applyGeometry(page, mark);
}

// Says how a field can be edited; `other` means not at all, as for read-only fields and push
// buttons. Radio buttons count as `check`. The field list is empty until marks has read the page,
// so until then the answer is `other`. The methods below use the index unchecked and need one in
// range.
EditDocument::FieldKind EditDocument::fieldKind(int page, int field) {
    std::lock_guard guard(lock_);
    const auto& fields = fields_[static_cast<std::size_t>(page)];
    if (field < 0 || field >= static_cast<int>(fields.size())) return FieldKind::other;
    auto* f = fields[static_cast<std::size_t>(field)].get();
    if (f->isReadOnly()) return FieldKind::other;
    if (f->type() == Poppler::FormField::FormText) return FieldKind::text;
    if (f->type() == Poppler::FormField::FormButton &&
        static_cast<Poppler::FormFieldButton*>(f)->buttonType() != Poppler::FormFieldButton::Push)
        return FieldKind::check;
    return FieldKind::other;
}

QString EditDocument::fieldText(int page, int field) {
    std::lock_guard guard(lock_);
    auto* f = fields_[static_cast<std::size_t>(page)][static_cast<std::size_t>(field)].get();
    return f->type() == Poppler::FormField::FormText
               ? static_cast<Poppler::FormFieldText*>(f)->text()
               : QString();
}

void EditDocument::setFieldText(int page, int field, const QString& text) {
    std::lock_guard guard(lock_);
    auto* f = fields_[static_cast<std::size_t>(page)][static_cast<std::size_t>(field)].get();
    if (f->type() == Poppler::FormField::FormText)
        static_cast<Poppler::FormFieldText*>(f)->setText(text);
}

void EditDocument::toggleField(int page, int field) {
    std::lock_guard guard(lock_);
    auto* f = fields_[static_cast<std::size_t>(page)][static_cast<std::size_t>(field)].get();
    if (f->type() != Poppler::FormField::FormButton) return;
    auto* button = static_cast<Poppler::FormFieldButton*>(f);
    button->setState(!button->state());
}

std::optional<std::string> EditDocument::savedWithChanges() {
    std::lock_guard guard(lock_);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto converter = doc_->pdfConverter();
    converter->setOutputDevice(&buffer);
    // Without this option poppler writes the document as it was loaded, leaving out changed
    // annotations and fields.
    converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
    if (!converter->convert()) return std::nullopt;
    return bytes.toStdString();
}

// Gives every live mark a name that is its own before writing, so that reload can match each one
// to its annotation. Marks on pages not read yet have no object to match.
std::optional<std::string> EditDocument::snapshot() {
    {
        std::lock_guard guard(lock_);
        for (std::size_t page = 0; page < marks_.size(); ++page) {
            if (!marks_[page]) continue;
            for (const auto& m : *marks_[page]) {
                if (!m->live) continue;
                QString name = m->live->uniqueName();
                // A name also counts as taken when its former mark is gone: lock() then gives
                // null, which differs from `m`. If two marks are both called "a" and the first is
                // the registered one, the second gets "quorvant-" and the next number.
                const auto known = named_.find(name);
                // A file may give two annotations one name; the second gets its own.
                if (name.isEmpty() || (known != named_.end() && known->second.lock() != m)) {
                    name = QStringLiteral("quorvant-%1").arg(++nextName_);
                    m->live->setUniqueName(name);
                }
                named_[name] = m;
            }
        }
    }
    // Called after the inner block has released lock_, because savedWithChanges takes it itself.
    return savedWithChanges();
}

bool EditDocument::reload(const std::string& bytes) {
    std::lock_guard guard(lock_);
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray pw = password_.toUtf8();
    auto doc = Poppler::Document::loadFromData(data, pw, pw);
    // Nothing has been changed up to here, so on failure the old document, marks and text stay in
    // use.
    if (!doc || doc->isLocked()) return false;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    // Annotations belong to their document: the marks let go of them before it goes.
    for (auto& page : marks_) {
        if (!page) continue;
        // A mark shared elsewhere survives the clearing below with an empty `live`, which is how
        // loadMarks knows it may take a new annotation.
        for (auto& m : *page) m->live.reset();
    }
    marks_.clear();
    fields_.clear();
    pages_.clear();
    sizes_.clear();
    doc_ = std::move(doc);
    data_ = std::move(data);
    readPages();
    // The text read so far belongs to the pages as they were.
    auto text = std::make_shared<DocumentText>(data_, password_, static_cast<int>(pages_.size()));
    {
        std::lock_guard textGuard(textLock_);
        // Swapped rather than assigned: the old text now sits in the local pointer and is let go
        // at the end of the method, outside textLock_. Its readers then stop, unless a search
        // still holds it.
        text_.swap(text);
    }
    // Drops the names of marks that nobody held through the clearing, so named_ doesn't grow with
    // each reload.
    for (auto it = named_.begin(); it != named_.end();) {
        it = it->second.expired() ? named_.erase(it) : std::next(it);
    }
    return true;
}

std::shared_ptr<DocumentText> EditDocument::text() const {
    std::lock_guard guard(textLock_);
    return text_;
}

// Pages whose marks haven't been read are passed over, which after a reload is all of them until
// marks is called again.
bool EditDocument::holdsImageStamp() const {
    std::lock_guard guard(lock_);
    for (const auto& page : marks_) {
        if (!page) continue;
        for (const auto& m : *page) {
            if (m->imageStamp) return true;
        }
    }
    return false;
}

void EditDocument::readPages() {
    pages_.clear();
    sizes_.clear();
    for (int i = 0; i < doc_->numPages(); ++i) {
        auto page = doc_->page(i);
        sizes_.push_back(page ? page->pageSizeF() : QSizeF(612, 792));
        pages_.push_back(std::move(page));
    }
    // An empty optional means not read yet, as opposed to an empty list, which means a page
    // without marks.
    marks_.assign(pages_.size(), std::nullopt);
    fields_.resize(pages_.size());
    // A copy, so sizes_ can be cleared in a later reload without touching lists already handed
    // out.
    auto published = std::make_shared<const std::vector<QSizeF>>(sizes_);
    std::lock_guard guard(sizesLock_);
    shownSizes_ = std::move(published);
}

}  // namespace quorvant::app::pdfedit
