// Emoji pictures in the document's layout and their text laid over them in the written PDF.
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "platform/document/FindableEmoji.hpp"
#include "platform/document/WrittenPdf.hpp"

namespace quorvant::document::emoji {

namespace {

const QLatin1String kPrefix("quorvant-emoji:");

// Characters shown as emoji though they stand in the first plane: those Unicode presents as
// emoji by default (a watch, a coffee, a check mark, a star).
bool presentedAsEmoji(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
    for (const auto& [from, to] : kRanges)
        if (c >= from && c <= to) return true;
    return false;
}

// Whether a user-perceived character is an emoji: one from the emoji planes (faces, objects,
// flags), one Unicode shows as emoji, or any character asked to show as one (U+FE0F) or keycap.
bool isEmoji(const QString& cluster) {
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty()) return false;
    const char32_t first = points.front();
    if ((first >= 0x1F000 && first <= 0x1FAFF) || presentedAsEmoji(first)) return true;
    return points.contains(0xFE0F) || points.contains(0x20E3);
}

// The emoji drawn in colour over a transparent square of `pixels`. Every emoji is drawn from the
// system's emoji face, as pango draws the stamps' and signatures' (fontconfig's "emoji" family),
// before the text's own: a text face that has a few emoji in outline (DejaVu Sans's faces) would
// otherwise draw those in black.
QImage picture(const QString& text, const QFont& around, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font = around;
    font.setFamilies(QStringList{QStringLiteral("emoji")} + around.families());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * 0.8))));
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, text);
    painter.end();
    return image;
}

std::string hex(const QByteArray& bytes) {
    return bytes.toHex().toStdString();
}

}  // namespace

void toPictures(QTextDocument& document) {
    struct Found {
        int position;
        int length;
        QString text;
        QTextCharFormat format;
    };
    std::vector<Found> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat()) continue;
            const QString text = fragment.text();
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
            for (qsizetype from = 0; from < text.size();) {
                qsizetype to = clusters.toNextBoundary();
                if (to <= from) to = text.size();
                const QString cluster = text.mid(from, to - from);
                if (isEmoji(cluster))
                    found.push_back({fragment.position() + static_cast<int>(from),
                                     static_cast<int>(to - from), cluster, fragment.charFormat()});
                from = to;
            }
        }
    // Back to front: a picture in place of a sequence moves every position after it.
    QTextCursor cursor(&document);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        QFont font = it->format.font();
        if (!it->format.hasProperty(QTextFormat::FontPointSize) &&
            !it->format.hasProperty(QTextFormat::FontPixelSize))
            font.setPointSizeF(document.defaultFont().pointSizeF());
        // Pictures are measured in CSS pixels, 96 to the inch; the picture is an em square,
        // drawn four times finer than that.
        const double em =
            font.pointSizeF() > 0 ? font.pointSizeF() * 96 / 72 : std::max(font.pixelSize(), 1);
        const int pixels = std::max(8, static_cast<int>(std::ceil(em * 4)));
        const QString name = kPrefix + QString::fromStdString(hex(it->text.toUtf8())) +
                             QLatin1Char('@') + QString::number(pixels);
        if (document.resource(QTextDocument::ImageResource, QUrl(name)).isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(name),
                                 picture(it->text, font, pixels));
        QTextImageFormat image;
        image.merge(it->format);
        image.setObjectType(QTextFormat::ImageObject);
        image.setName(name);
        image.setWidth(em * 1.1);
        image.setHeight(em * 1.1);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertImage(image);
    }
}

std::vector<Placed> placed(QTextDocument& document, double area, double scale, double margin,
                           double pageHeight) {
    std::vector<Placed> out;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout* lines = block.layout();
        if (!lines) continue;
        // Where the block's lines stand in the document: its box, less where its lines start.
        const QPointF origin =
            layout->blockBoundingRect(block).topLeft() - lines->boundingRect().topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString name = image.name();
            if (!name.startsWith(kPrefix)) continue;
            const QString code = name.mid(kPrefix.size()).section(QLatin1Char('@'), 0, 0);
            const std::string text = QByteArray::fromHex(code.toLatin1()).toStdString();
            // In device units: the picture stands on its line's baseline.
            const double width = image.width() * (scale * 72 / 96);
            const double height = image.height() * (scale * 72 / 96);
            for (int k = 0; k < fragment.length(); ++k) {
                const int at = fragment.position() + k - block.position();
                const QTextLine line = lines->lineForTextPosition(at);
                if (!line.isValid()) continue;
                const double x = origin.x() + line.cursorToX(at);
                const double baseline = origin.y() + line.y() + line.ascent();
                const double top = baseline - height;
                const int page = static_cast<int>(std::floor((top + height / 2) / area));
                if (page < 0) continue;
                Placed p;
                p.page = page;
                p.width = width / scale;
                p.height = height / scale;
                p.x = margin + x / scale;
                p.y = pageHeight - (margin + (top - page * area) / scale) - p.height;
                p.baseline = pageHeight - (margin + (baseline - page * area) / scale);
                // The picture is 1.1 em square.
                p.size = p.height / 1.1;
                p.text = text;
                out.push_back(std::move(p));
            }
        }
    }
    return out;
}

namespace {

// Numbers in PDF syntax: at most three decimals, a point whatever the locale.
std::string number(double v) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string utf16Hex(const std::string& text) {
    std::string out;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    char unit[5];
    for (QChar c : s) {
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c.unicode()));
        out += unit;
    }
    return out;
}

}  // namespace

std::string withText(std::string pdf, const std::vector<Placed>& placed) {
    if (placed.empty()) return pdf;
    const std::optional<written::Trailer> trailer = written::trailer(pdf);
    if (!trailer) return pdf;
    const std::vector<int> pages = written::pages(pdf, *trailer);
    if (pages.empty()) return pdf;
    int size = trailer->size;

    // One code of the font for each emoji, up to a byte's worth.
    std::map<std::string, int> codes;
    for (const Placed& p : placed)
        if (!codes.count(p.text) && codes.size() < 255)
            codes.emplace(p.text, static_cast<int>(codes.size()) + 1);
    std::map<int, std::string> drawn;  // page object → its text operators
    for (const Placed& p : placed) {
        const auto code = codes.find(p.text);
        if (code == codes.end() || p.page >= static_cast<int>(pages.size()) || p.width <= 0)
            continue;
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", code->second);
        // A glyph as wide as the picture, on the line's baseline at the line's size; the glyph is
        // half a unit wide, as readers take a Type 3 glyph to be when they size its text.
        drawn[pages[static_cast<std::size_t>(p.page)]] +=
            "/QvEmoji 1 Tf " + number(2 * p.width) + " 0 0 " + number(p.size) + " " + number(p.x) +
            " " + number(p.baseline) + " Tm <" + byte + "> Tj\n";
    }
    if (drawn.empty()) return pdf;

    std::vector<std::pair<int, std::string>> objects;
    const auto stream = [&](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const int glyph = size++, toUnicode = size++, font = size++, before = size++;
    objects.emplace_back(glyph, stream("500 0 0 -200 500 800 d1"));
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
        std::to_string(codes.size()) + " beginbfchar\n";
    std::string widths;
    for (const auto& [text, code] : codes) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", code);
        cmap += std::string("<") + byte + "> <" + utf16Hex(text) + ">\n";
    }
    for (std::size_t k = 0; k < codes.size(); ++k) widths += "500 ";
    cmap += "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    objects.emplace_back(toUnicode, stream(cmap));
    objects.emplace_back(
        font,
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 500 800] /FontMatrix [0.001 0 "
        "0 0.001 0 0] /CharProcs << /e " +
            std::to_string(glyph) + " 0 R >> /Encoding << /Type /Encoding /Differences [1" +
            [&] {
                std::string names;
                for (std::size_t k = 0; k < codes.size(); ++k) names += " /e";
                return names;
            }() +
            "] >> /FirstChar 1 /LastChar " + std::to_string(codes.size()) + " /Widths [" + widths +
            "] /Resources << >> /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
    // The page's own drawing kept apart, so the text stands on the page as it is.
    objects.emplace_back(before, stream("q"));
    for (const auto& [page, operators] : drawn) {
        std::optional<std::string> body = written::objectBody(pdf, page);
        if (!body) return pdf;
        const std::optional<int> contents = written::reference(*body, "/Contents");
        const std::optional<int> resources = written::reference(*body, "/Resources");
        if (!contents || !resources) return pdf;
        std::optional<std::string> held = written::objectBody(pdf, *resources);
        if (!held) return pdf;
        const std::string ours = "/QvEmoji " + std::to_string(font) + " 0 R\n";
        const std::size_t fonts = held->find("/Font <<");
        if (fonts != std::string::npos) {
            held->insert(fonts + 8, "\n" + ours);
        } else {
            const std::size_t start = held->find("<<");
            if (start == std::string::npos) return pdf;
            held->insert(start + 2, "\n/Font << " + ours + ">>\n");
        }
        objects.emplace_back(*resources, *held);
        const int text = size++;
        objects.emplace_back(text, stream("Q\nBT\n3 Tr\n" + operators + "ET\n"));
        const std::string was = std::to_string(*contents) + " 0 R";
        const std::size_t at = body->find("/Contents");
        const std::size_t refAt = body->find(was, at);
        if (refAt == std::string::npos) return pdf;
        body->replace(
            refAt, was.size(),
            "[" + std::to_string(before) + " 0 R " + was + " " + std::to_string(text) + " 0 R]");
        objects.emplace_back(page, *body);
    }
    return written::withUpdate(std::move(pdf), *trailer, size, objects);
}

}  // namespace quorvant::document::emoji
