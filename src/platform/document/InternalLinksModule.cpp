// Places in the document's layout, and the links that name them led there in the written PDF.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <optional>
#include <regex>

#include "platform/document/InternalLinks.hpp"
#include "platform/document/WrittenPdf.hpp"

namespace quorvant::document::links {

// An anchor's names sit on the character format of its text, so every fragment of every block is
// looked at. Layout heights run downwards through all pages as one column; each is split into a
// page and a height within it, then turned into points counted upwards.
std::map<std::string, Place> places(QTextDocument& document, double area, double scale,
                                    double margin, double pageHeight) {
    std::map<std::string, Place> out;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout* lines = block.layout();
        if (!lines) continue;
        // Lines are placed relative to their block's text layout; this is where that layout's zero
        // point stands in the document.
        const QPointF origin =
            layout->blockBoundingRect(block).topLeft() - lines->boundingRect().topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QStringList names = fragment.charFormat().anchorNames();
            if (names.isEmpty()) continue;
            // Fragments count from the document's start, lines from their block's: position 120 in
            // a block at 100 is character 20.
            const int at = fragment.position() - block.position();
            const QTextLine line = lines->lineForTextPosition(at);
            if (!line.isValid()) continue;
            const double top = origin.y() + line.y();
            // The extra unit puts a line starting a hair above a page's edge on the next page:
            // with an area of 1000, 999.5 gives page 1, not 0.
            const int page = static_cast<int>(std::floor((top + 1) / area));
            if (page < 0) continue;
            Place p;
            p.page = page;
            p.x = margin + (origin.x() + line.cursorToX(at)) / scale;
            // With area 1000, scale 2, margin 50 and pages 842 high, a top of 1200 lies 200 units
            // down page 1: 842 - (50 + 100) = 692.
            p.y = pageHeight - (margin + (top - page * area) / scale);
            // A name met again keeps its first place, as emplace doesn't overwrite.
            for (const QString& name : names) out.emplace(name.toStdString(), p);
        }
    }
    return out;
}

namespace {

// PDF numbers take a dot and no exponent, which this form gives whatever the locale: 72.5 becomes
// 72.500.
std::string number(double v) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A literal string's text from its opening parenthesis at `at`; none when it doesn't close.
std::optional<std::string> literal(const std::string& pdf, std::size_t at) {
    std::string text;
    int depth = 0;
    for (std::size_t i = at; i < pdf.size(); ++i) {
        const char c = pdf[i];
        if (c == '\\' && i + 1 < pdf.size()) {
            text += pdf[++i];
            continue;
        }
        // Only the outermost pair is dropped; balanced inner ones stay, so (#a(b)) gives #a(b).
        if (c == '(' && depth++ == 0) continue;
        if (c == ')' && --depth == 0) return text;
        text += c;
    }
    return std::nullopt;
}

}  // namespace

std::string leadingInside(std::string pdf, const std::map<std::string, Place>& places) {
    if (places.empty() || pdf.find("/URI (#") == std::string::npos) return pdf;
    const std::optional<written::Trailer> trailer = written::trailer(pdf);
    if (!trailer) return pdf;
    const std::vector<int> pages = written::pages(pdf, *trailer);
    if (pages.empty()) return pdf;
    std::vector<std::pair<int, std::string>> objects;
    const std::regex rect(R"(/Rect\s*\[[^\]]*\])");
    // Replacements are only gathered here, so offsets into the PDF stay right until the loop ends.
    for (std::size_t at = pdf.find("/URI (#"); at != std::string::npos;
         at = pdf.find("/URI (#", at + 1)) {
        const std::optional<std::string> address = literal(pdf, at + 5);
        if (!address) continue;
        const std::string name =
            QUrl::fromPercentEncoding(QByteArray::fromStdString(address->substr(1))).toStdString();
        const auto place = places.find(name);
        if (place == places.end() || place->second.page >= static_cast<int>(pages.size())) continue;
        // The annotation that holds the address.
        const std::size_t head = pdf.rfind(" 0 obj", at);
        // The object number stands between the line's start and " 0 obj"; anything but digits
        // there skips the link, which then stays as written.
        const std::size_t line = head == std::string::npos ? head : pdf.rfind('\n', head);
        if (line == std::string::npos) continue;
        int object = 0;
        const auto [end, ec] = std::from_chars(pdf.data() + line + 1, pdf.data() + head, object);
        if (ec != std::errc() || end != pdf.data() + head) continue;
        const std::optional<std::string> body = written::objectBody(pdf, object);
        std::smatch box;
        if (!body || body->find("/Subtype /Link") == std::string::npos ||
            !std::regex_search(*body, box, rect))
            continue;
        const Place& p = place->second;
        // The new body takes the annotation's number and keeps only its rectangle; the address is
        // gone. The null leaves the reader's zoom as it is.
        objects.emplace_back(object, "<<\n/Type /Annot\n/Subtype /Link\n" + box.str() +
                                         "\n/Border [0 0 0]\n/Dest [" +
                                         std::to_string(pages[static_cast<std::size_t>(p.page)]) +
                                         " 0 R /XYZ " + number(p.x) + " " + number(p.y) +
                                         " null]\n>>");
    }
    // Only numbers already in use are rewritten, so the size stays the same.
    return written::withUpdate(std::move(pdf), *trailer, trailer->size, objects);
}

}  // namespace quorvant::document::links
