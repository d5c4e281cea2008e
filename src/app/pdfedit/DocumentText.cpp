#include "app/pdfedit/DocumentText.hpp"
#include "app/windows/ModuleWorkers.hpp"

#include <poppler-qt6.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace quorvant::app::pdfedit {

namespace {

// Folding goes one character at a time, and the normalizers cost far more than a look-up: a
// page holds few distinct characters, so a page's reading (and a search text) keeps what it
// folded. Not kept per thread: a thread's own storage would hold the module in memory until the
// thread ends, and the GUI thread never does.
using FoldedCache = std::unordered_map<char32_t, std::u16string>;

// `text` without its non-spacing marks.
QString withoutMarks(const QString& text) {
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) != QChar::Mark_NonSpacing) out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// One character folded with Qt's character tables (the editor reaches no ICU of its own):
// decomposed, its accents dropped, a wide or narrow form made plain (which can bring marks of its
// own, as half-width voiced marks do), lower case, composed again.
QString foldCharacter(char32_t c) {
    const QString decomposed =
        withoutMarks(QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D));
    QString plain;
    for (const char32_t d : decomposed.toUcs4()) {
        const QString one = QString::fromUcs4(&d, 1);
        const QChar::Decomposition tag = QChar::decompositionTag(d);
        plain += tag == QChar::Wide || tag == QChar::Narrow
                     ? one.normalized(QString::NormalizationForm_KD)
                     : one;
    }
    return withoutMarks(plain).toLower().normalized(QString::NormalizationForm_C);
}

void appendFolded(char32_t c, std::u16string& out, FoldedCache& known) {
    if (c < 0x80) {
        out.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        return;
    }
    auto it = known.find(c);
    if (it == known.end()) {
        // Case folding on top of lower case: a final sigma finds a medial one and back.
        const QString folded = foldCharacter(c).toCaseFolded();
        it = known.emplace(c, folded.toStdU16String()).first;
    }
    out += it->second;
}

// Calls `each` with every code point of `text`; a lone surrogate stands for itself.
template <typename Each>
void forEachCodePoint(const QString& text, Each each) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i + 1].unicode());
            ++i;
        }
        each(c);
    }
}

std::shared_ptr<const PageText> readPage(const Poppler::Document* doc, int index) {
    std::u16string folded;
    std::vector<std::int32_t> origin;
    std::vector<PageText::Box> boxes;
    FoldedCache known;
    double height = 0;
    std::unique_ptr<Poppler::Page> page =
        doc && index < doc->numPages() ? doc->page(index) : nullptr;
    if (page) {
        height = page->pageSizeF().height();
        const auto words = page->textList();
        for (const auto& word : words) {
            const QRectF whole = word->boundingBox();
            int k = 0;
            forEachCodePoint(word->text(), [&](char32_t c) {
                QRectF b = word->charBoundingBox(k++);
                if (b.isEmpty()) b = whole;
                boxes.push_back(
                    {float(b.left()), float(b.top()), float(b.right()), float(b.bottom())});
                appendFolded(c, folded, known);
                origin.resize(folded.size(), static_cast<std::int32_t>(boxes.size() - 1));
            });
            // A line's last word has no next one; a search never runs across lines.
            const char16_t gap = !word->nextWord() ? u'\n' : word->hasSpaceAfter() ? u' ' : 0;
            if (gap) {
                folded.push_back(gap);
                origin.push_back(-1);
            }
        }
    }
    return std::make_shared<const PageText>(std::move(folded), std::move(origin), std::move(boxes),
                                            height);
}

// One blank page, with a cross-reference table poppler reads as it is.
QByteArray blankPdf() {
    const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 4\n0000000000 65535 f \n";
    for (int i = 0; i < 3; ++i) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype at = pdf.size();
    return pdf + xref + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(at) +
           "\n%%EOF\n";
}

// The readers' own threads, four at the most: work waiting for them (thumbnails) can never hold
// them up.
windowkit::ModuleWorkers& readerWorkers() {
    static windowkit::ModuleWorkers workers(4);
    return workers;
}

}  // namespace

bool readersAtWork() {
    return readerWorkers().running() > 0;
}

void preparePoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto doc = Poppler::Document::loadFromData(blankPdf())) {
            if (auto page = doc->page(0)) page->textList();
        }
    });
}

std::u16string foldForFind(const QString& text) {
    std::u16string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    FoldedCache known;
    forEachCodePoint(text, [&](char32_t c) { appendFolded(c, out, known); });
    return out;
}

PageText::PageText(std::u16string folded, std::vector<std::int32_t> origin, std::vector<Box> boxes,
                   double height)
    : folded_(std::move(folded)),
      origin_(std::move(origin)),
      boxes_(std::move(boxes)),
      height_(height) {}

std::vector<QRectF> PageText::find(std::u16string_view needle) const {
    std::vector<QRectF> found;
    if (needle.empty()) return found;
    const std::u16string_view text(folded_);
    const auto box = [&](std::size_t unit) -> const Box* {
        return unit < origin_.size() && origin_[unit] >= 0
                   ? &boxes_[static_cast<std::size_t>(origin_[unit])]
                   : nullptr;
    };
    for (std::size_t at = text.find(needle); at != std::u16string_view::npos;
         at = text.find(needle, at + needle.size())) {
        float left = std::numeric_limits<float>::max(), top = left;
        float right = std::numeric_limits<float>::lowest(), bottom = right;
        for (std::size_t u = at; u < at + needle.size(); ++u) {
            if (const Box* b = box(u)) {
                left = std::min(left, b->left);
                top = std::min(top, b->top);
                right = std::max(right, b->right);
                bottom = std::max(bottom, b->bottom);
            }
        }
        if (left > right) {
            // Only the space between two words: the gap between them.
            const Box* before = at > 0 ? box(at - 1) : nullptr;
            const Box* after = box(at + needle.size());
            if (!before || !after) continue;
            left = std::min(before->right, after->left);
            right = std::max(before->right, after->left);
            top = std::min(before->top, after->top);
            bottom = std::max(before->bottom, after->bottom);
        }
        found.emplace_back(double(left), height_ - double(bottom), double(right - left),
                           double(bottom - top));
    }
    return found;
}

struct DocumentText::Shared {
    QByteArray bytes;
    QString password;
    int pages = 0;
    std::mutex lock;
    std::condition_variable ready;
    std::vector<std::shared_ptr<const PageText>> texts;  // under `lock`
    bool started = false;                                // under `lock`
    std::atomic<int> next{0};
    std::atomic<int> read{0};
    std::atomic<bool> stop{false};
};

DocumentText::DocumentText(QByteArray bytes, QString password, int pages)
    : shared_(std::make_shared<Shared>()), pages_(std::max(0, pages)) {
    shared_->bytes = std::move(bytes);
    shared_->password = std::move(password);
    shared_->pages = pages_;
    shared_->texts.resize(static_cast<std::size_t>(pages_));
}

DocumentText::~DocumentText() {
    shared_->stop = true;
}

int DocumentText::pagesRead() const {
    return shared_->read.load();
}

void DocumentText::waitWhileReading(const std::function<bool()>& cancelled) const {
    std::unique_lock guard(shared_->lock);
    while (shared_->started && !shared_->stop && shared_->read.load() < pages_ &&
           !(cancelled && cancelled()))
        shared_->ready.wait_for(guard, std::chrono::milliseconds(10));
}

std::shared_ptr<const PageText> DocumentText::page(int page,
                                                   const std::function<bool()>& cancelled) {
    if (page < 0 || page >= pages_) return nullptr;
    std::unique_lock guard(shared_->lock);
    if (!shared_->started) {
        shared_->started = true;
        // Pages are handed out in order, so the first pages are there first; one core is left
        // to the window. A reader first opens a document of its own, which costs as much as
        // reading many pages: a short document is read by one.
        const int readers =
            std::clamp(std::min(QThread::idealThreadCount() - 1, shared_->pages / 20 + 1), 1, 4);
        for (int r = 0; r < readers; ++r) {
            readerWorkers().run([shared = shared_] {
                const QByteArray pw = shared->password.toUtf8();
                std::unique_ptr<Poppler::Document> doc =
                    Poppler::Document::loadFromData(shared->bytes, pw, pw);
                if (doc && doc->isLocked()) doc.reset();
                while (!shared->stop) {
                    const int i = shared->next.fetch_add(1);
                    if (i >= shared->pages) break;
                    std::shared_ptr<const PageText> text = readPage(doc.get(), i);
                    {
                        std::lock_guard done(shared->lock);
                        shared->texts[static_cast<std::size_t>(i)] = std::move(text);
                        shared->read.fetch_add(1);
                    }
                    shared->ready.notify_all();
                }
            });
        }
    }
    auto& slot = shared_->texts[static_cast<std::size_t>(page)];
    while (!slot) {
        if (cancelled && cancelled()) return nullptr;
        // A newer search or a closed window says so by a flag, not by a notification: a short
        // wait keeps the answer quick.
        shared_->ready.wait_for(guard, std::chrono::milliseconds(10));
    }
    return slot;
}

}  // namespace quorvant::app::pdfedit
