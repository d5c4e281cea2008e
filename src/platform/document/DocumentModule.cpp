// The document module: Qt's rich-text layout paginated into its PDF writer, on the offscreen
// platform. A program that has no Qt application yet gets one here, made once and kept; the
// desktop program's own application is used as it is.
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QThreadPool>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/LayerModule.hpp"
#include "platform/document/Document.hpp"
#include "platform/document/DocumentAbi.h"
#include "platform/document/FindableEmoji.hpp"
#include "platform/document/InternalLinks.hpp"

namespace quorvant::document {

namespace abi {

struct Outcome {
    Pdf pdf;
    enum class Failure { none, tooManyPages, noPlatform } failure = Failure::none;
};

}  // namespace abi

namespace {

// Text is laid out in device units this many times finer than a point, so glyph positions are
// not rounded to whole points.
constexpr double kResolution = 1200;
constexpr double kScale = kResolution / 72;

// A document that never fetches anything: no network, no local files behind <img> or <link>.
// Its pictures are the ones the page holds as data: addresses, added before the layout.
class SealedDocument : public QTextDocument {
  protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The PDF's bytes, appended as they come: a QBuffer resizes its array to the exact size on every
// write, which copies the whole file again each time.
class AppendDevice : public QIODevice {
  public:
    explicit AppendDevice(std::string& out) : out_(out) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        out_.append(data, static_cast<std::size_t>(size));
        return size;
    }

  private:
    std::string& out_;
};

// A picture of more pixels than this, or past this many in one document, is left out.
constexpr std::int64_t kMaxPicturePixels = 50'000'000;
constexpr std::int64_t kMaxDocumentPixels = 150'000'000;

// The picture a data: address holds, decoded when its size fits what is left of the budget.
QImage dataPicture(const QString& address, std::int64_t& budget) {
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return {};
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0) return {};
    const QString meta = address.mid(5, comma - 5);
    QByteArray bytes;
    if (meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        QByteArray text;
        text.reserve(address.size() - comma);
        for (qsizetype i = comma + 1; i < address.size(); ++i) {
            const QChar c = address[i];
            if (!c.isSpace()) text.append(c.toLatin1());
        }
        auto decoded =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return {};
        bytes = std::move(*decoded);
    } else {
        bytes = QByteArray::fromPercentEncoding(address.mid(comma + 1).toUtf8());
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    if (pixels > kMaxPicturePixels || pixels > budget) return {};
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    budget -= pixels;
    return image;
}

// Keeps the pictures the page holds as data: addresses, each scaled down to fit `fit` (in CSS
// pixels), under names of the document's own so the layout never looks for them on disk; every
// other picture (an address elsewhere, a file, one past the budget) is taken out.
void keepPictures(QTextDocument& document, QSizeF fit) {
    struct Picture {
        int position;
        QTextImageFormat format;
        bool kept;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            for (int k = 0; k < fragment.length(); ++k)
                pictures.push_back(
                    {fragment.position() + k, fragment.charFormat().toImageFormat(), false});
        }
    std::int64_t budget = kMaxDocumentPixels;
    int count = 0;
    for (Picture& picture : pictures) {
        const QImage image = dataPicture(picture.format.name(), budget);
        if (image.isNull()) continue;
        const QString name = QStringLiteral("quorvant-picture:%1").arg(++count);
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        const QSizeF natural = image.deviceIndependentSize();
        const bool hasWidth = picture.format.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = picture.format.hasProperty(QTextFormat::ImageHeight);
        double width = hasWidth ? picture.format.width() : natural.width();
        double height = hasHeight ? picture.format.height() : natural.height();
        if (hasWidth && !hasHeight) height = width * natural.height() / natural.width();
        if (hasHeight && !hasWidth) width = height * natural.width() / natural.height();
        if (width <= 0 || height <= 0) {
            width = natural.width();
            height = natural.height();
        }
        const double scale = std::min({1.0, fit.width() / width, fit.height() / height});
        picture.format.setName(name);
        picture.format.setWidth(width * scale);
        picture.format.setHeight(height * scale);
        picture.kept = true;
    }
    // Back to front: taking a picture out moves every position after it.
    QTextCursor cursor(&document);
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        if (it->kept)
            cursor.setCharFormat(it->format);
        else
            cursor.removeSelectedText();
    }
}

// A paragraph that holds only pictures and stands off the left edge is a picture the document
// places across the page: its margin, in CSS pixels as every length the page gives, is made
// device units, and kept small enough that the pictures stay within the text's width (`width`,
// in device units).
void placePictures(QTextDocument& document, double width) {
    const double unit = kScale * 72 / 96;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.leftMargin() <= 0 || block.length() <= 1) continue;
        double pictures = 0;
        bool only = true;
        for (auto it = block.begin(); !it.atEnd() && only; ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat chars = fragment.charFormat();
            if (!chars.isImageFormat()) {
                only = fragment.text().trimmed().isEmpty();
                continue;
            }
            pictures += chars.toImageFormat().width() * unit * fragment.length();
        }
        if (!only || pictures <= 0) continue;
        format.setLeftMargin(
            std::clamp(format.leftMargin() * unit, 0.0, std::max(0.0, width - pictures)));
        QTextCursor(block).setBlockFormat(format);
    }
}

// ---- Tables -----------------------------------------------------------------------------------
//
// Qt's rich text reads no <col> element, no table width from a style sheet, and a cell's padding
// only in px: left as it lays them out, pandoc's tables (whose widths stand in <col>s) and every
// table whose style sets its padding in other units are drawn as narrow as their words with
// nothing between two cells, and text extraction reads two cells as one word ("ZEPHYR-427").

// The least room on either side of a cell's text, in CSS px (3 pt): what one cell says never
// joins the next.
constexpr double kLeastCellPadding = 4;

// The width a <col> element's attributes give its column: "style='width: 65%'", or a width
// attribute in percent or px; variable without either.
QTextLength columnWidth(const QString& attributes) {
    static const QRegularExpression styled(
        QStringLiteral(R"((?:^|[\s;"'])width\s*:\s*([0-9]*\.?[0-9]+)\s*(%|px)?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(
        QStringLiteral(R"((?:^|\s)width\s*=\s*["']?([0-9]*\.?[0-9]+)\s*(%)?)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&styled, &plain}) {
        const QRegularExpressionMatch m = pattern->match(attributes);
        if (!m.hasMatch()) continue;
        const double value = m.captured(1).toDouble();
        if (value <= 0) break;
        return m.captured(2) == QLatin1String("%")
                   ? QTextLength(QTextLength::PercentageLength, std::min(value, 100.0))
                   : QTextLength(QTextLength::FixedLength, value);
    }
    return {};
}

// The widths each table's <col> elements give its columns (a col's span counted), tables in the
// order they open; empty for a table without them.
std::vector<QList<QTextLength>> columnWidths(const QString& html) {
    static const QRegularExpression tag(QStringLiteral(R"(<(/?)(table|col)\b([^>]*)>)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spanned(QStringLiteral(R"((?:^|\s)span\s*=\s*["']?([0-9]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<QList<QTextLength>> widths;
    std::vector<std::size_t> open;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.capturedView(1).isEmpty();
        if (m.capturedView(2).compare(QLatin1String("table"), Qt::CaseInsensitive) == 0) {
            if (!closing) {
                open.push_back(widths.size());
                widths.emplace_back();
            } else if (!open.empty()) {
                open.pop_back();
            }
            continue;
        }
        if (closing || open.empty()) continue;
        const QString attributes = m.captured(3);
        const QRegularExpressionMatch span = spanned.match(attributes);
        const int count = span.hasMatch() ? std::clamp(span.captured(1).toInt(), 1, 1000) : 1;
        for (int k = 0; k < count; ++k) widths[open.back()].append(columnWidth(attributes));
    }
    return widths;
}

// Every table of the document laid out as its page asks: as wide as the text unless it says
// otherwise (the built-in style sheet's rule), its columns as its <col>s give them (`widths`, the
// tables in the order they open), and each cell with at least the least padding either side.
void spaceTables(QTextDocument& document, const std::vector<QList<QTextLength>>& widths) {
    std::vector<QTextTable*> tables;
    const std::function<void(QTextFrame*)> collect = [&](QTextFrame* frame) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) tables.push_back(table);
        for (QTextFrame* child : frame->childFrames()) collect(child);
    };
    collect(document.rootFrame());
    // Tables the layout dropped would give the others the wrong columns.
    const bool counted = tables.size() == widths.size();
    for (std::size_t k = 0; k < tables.size(); ++k) {
        QTextTable* table = tables[k];
        QTextTableFormat format = table->format();
        if (format.width().type() == QTextLength::VariableLength)
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        const QList<QTextLength> given = format.columnWidthConstraints();
        const bool unset = std::all_of(given.begin(), given.end(), [](const QTextLength& l) {
            return l.type() == QTextLength::VariableLength;
        });
        if (counted && unset && widths[k].size() == table->columns())
            format.setColumnWidthConstraints(widths[k]);
        table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column) continue;  // spanned
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                const auto padding = [&](QTextFormat::Property side, double own) {
                    return cellFormat.hasProperty(side) ? own : format.cellPadding();
                };
                const double left =
                    padding(QTextFormat::TableCellLeftPadding, cellFormat.leftPadding());
                const double right =
                    padding(QTextFormat::TableCellRightPadding, cellFormat.rightPadding());
                if (left >= kLeastCellPadding && right >= kLeastCellPadding) continue;
                cellFormat.setLeftPadding(std::max(left, kLeastCellPadding));
                cellFormat.setRightPadding(std::max(right, kLeastCellPadding));
                cell.setFormat(cellFormat);
            }
    }
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool ensureApplication() {
    static std::once_flag made;
    std::call_once(made, [] {
        if (QCoreApplication::instance()) return;
        qInstallMessageHandler(quiet);
        static int argc = 3;
        static char name[] = "quorvant", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        // Kept for the life of the process: tearing Qt down while other threads may still lay
        // out text is not worth the memory it gives back.
        new QGuiApplication(argc, argv);
    });
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void render(const std::string& page, double width, double height, double margin,
            const Footer* footer, int maxPages, abi::Outcome& out) {
    if (!ensureApplication()) {
        out.failure = abi::Outcome::Failure::noPlatform;
        return;
    }
    std::string bytes;
    AppendDevice device(bytes);
    QPdfWriter writer(&device);
    writer.setResolution(static_cast<int>(kResolution));
    writer.setCreator(QString());
    writer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));

    const double band = footer ? 16 : 0;
    const QSizeF area((width - 2 * margin) * kScale, (height - 2 * margin - band) * kScale);

    SealedDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    QFont base = document.defaultFont();
    base.setHintingPreference(QFont::PreferNoHinting);
    document.setDefaultFont(base);
    const QString html = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    document.setHtml(html);
    spaceTables(document, columnWidths(html));
    // Pictures are measured in CSS pixels, 96 to the inch.
    keepPictures(document, QSizeF(area.width(), area.height()) / kScale * (96.0 / 72));
    placePictures(document, area.width());
    emoji::toPictures(document);
    document.setPageSize(QSizeF(std::max(area.width(), 1.0), std::max(area.height(), 1.0)));
    const int count = std::max(document.pageCount(), 1);
    if (count > maxPages) {
        out.failure = abi::Outcome::Failure::tooManyPages;
        return;
    }
    const std::vector<emoji::Placed> emojiBoxes =
        emoji::placed(document, area.height(), kScale, margin, height);
    const std::map<std::string, links::Place> places =
        links::places(document, area.height(), kScale, margin, height);

    QFont footerFont("Helvetica");
    footerFont.setPointSizeF(8);
    footerFont.setWeight(QFont::DemiBold);
    footerFont.setHintingPreference(QFont::PreferNoHinting);

    QPainter painter(&writer);
    for (int i = 0; i < count; ++i) {
        if (i > 0) writer.newPage();
        painter.save();
        const double top = i * area.height();
        painter.translate(margin * kScale, margin * kScale - top);
        const QRectF clip(0, top, area.width(), area.height());
        painter.setClipRect(clip);
        // The layout draws every block that touches the clip, and a block that starts exactly at
        // the page break touches both pages: drawn clipped away on the page before, its text would
        // still be there for search and extraction. A unit inside the page leaves it to one page.
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip.adjusted(0, 1, 0, -1);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        if (footer) {
            const QString text = QString::fromStdString((*footer)(i + 1, count));
            painter.setFont(footerFont);
            painter.setPen(QColor::fromRgbF(0.45f, 0.45f, 0.45f));
            const QFontMetricsF metrics(footerFont, &writer);
            const double baseline = (height - 0.5 * margin) * kScale - metrics.descent();
            painter.drawText(QPointF(margin * kScale, baseline), text);
        }
    }
    painter.end();
    // Large pictures are converted on Qt's shared worker threads; they are ended here rather
    // than left idling past the run (and the process's exit).
    QThreadPool::globalInstance()->waitForDone();
    out.pdf.bytes = links::leadingInside(emoji::withText(std::move(bytes), emojiBoxes), places);
    out.pdf.pages = count;
}

std::mutex oneAtATime;

}  // namespace

}  // namespace quorvant::document

namespace {

using namespace quorvant;

// What the light half's footer callback could not give: the layout ends there.
struct NoFooter {};

void putText(void* sink, const char* text, std::size_t size) {
    static_cast<std::string*>(sink)->assign(text, size);
}

int pdfEntry(QuorvantBytes page, double width, double height, double margin,
             QuorvantDocumentFooter footer, void* state, int maxPages, int* outcome, int* pages,
             QuorvantBuffer* pdf, QuorvantBuffer* message) {
    *outcome = QUORVANT_DOCUMENT_DONE;
    *pages = 0;
    return layer::guard(message, "The document couldn\u2019t be laid out.", [&] {
        document::Footer asked;
        if (footer)
            asked = [footer, state](int number, int count) {
                std::string text;
                if (!footer(state, number, count, putText, &text)) throw NoFooter{};
                return text;
            };
        document::abi::Outcome out;
        {
            std::lock_guard lock(document::oneAtATime);
            document::render(layer::text(page), width, height, margin, footer ? &asked : nullptr,
                             maxPages, out);
        }
        switch (out.failure) {
            case document::abi::Outcome::Failure::tooManyPages:
                *outcome = QUORVANT_DOCUMENT_TOO_MANY_PAGES;
                break;
            case document::abi::Outcome::Failure::noPlatform:
                *outcome = QUORVANT_DOCUMENT_NO_PLATFORM;
                break;
            case document::abi::Outcome::Failure::none:
                layer::put(pdf, out.pdf.bytes);
                *pages = out.pdf.pages;
                break;
        }
        return QUORVANT_STATUS_OK;
    });
}

const QuorvantDocumentTable kTable = {
    {QUORVANT_DOCUMENT_ABI, sizeof(QuorvantDocumentTable), layer::freeBuffer},
    pdfEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
