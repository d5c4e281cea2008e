// Redact PDF: pages that hold a match become pictures with black boxes over each line of it, so
// none of their text survives; other pages are copied as they are into a new document that
// takes nothing else of the input (information, metadata, outline, attachments, scripts) but its
// page labels, which hold no text of the pages, and the restrictions of a document that opens
// without a password. A match in what a page's annotations hold (a filled form field, a comment)
// flattens the page too, and a match only in the information, metadata, bookmark titles or a
// page label's prefix, which the copy leaves behind, is still a match.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/module/ModuleWork.hpp"
#include "platform/img/Img.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfHiddenText.hpp"
#include "tools/pdf/PageImages.hpp"
#include "tools/pdf/PdfWork.hpp"
#include "tools/text/SharedText.hpp"

namespace quorvant {

namespace {

constexpr double kMinDpi = 72;
constexpr double kMaxDpi = 600;

const Path& oneFile(const ToolInput& input) {
    if (input.files().size() != 1) throw ToolError::invalidInput("Add one PDF file.");
    return input.files().front();
}

void addOnce(std::vector<std::string>& needles, std::string text) {
    if (std::find(needles.begin(), needles.end(), text) == needles.end())
        needles.push_back(std::move(text));
}

// The listed terms: split at commas, blanks trimmed, empty ones dropped.
std::vector<std::string> terms(const std::string& list) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        std::string piece = list.substr(from, comma - from);
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!piece.empty() && blank(piece.back())) piece.pop_back();
        std::size_t start = 0;
        while (start < piece.size() && blank(piece[start])) ++start;
        piece.erase(0, start);
        if (!piece.empty()) addOnce(out, piece);
        from = comma + 1;
    }
    return out;
}

// E-mail addresses, phone numbers and card-like numbers in the document's text, and in what its
// annotations, information and bookmarks hold.
std::vector<std::string> sensitive(const PdfDocument& doc, const PdfRenderer& renderer, int pages,
                                   const ToolContext& context) {
    std::string text;
    for (int i = 0; i < pages; ++i) {
        context.checkCancelled();
        text += renderer.text(i);
        text += '\n';
        for (const PdfAnnotationText& annotation : pdfAnnotationTexts(doc, i))
            for (const std::string& held : annotation.texts) text += held + '\n';
    }
    for (const std::string& held : pdfDocumentTexts(doc, false)) text += held + '\n';
    for (const std::string& held : pdfPageLabelTexts(doc)) text += held + '\n';
    std::vector<std::string> out;
    for (std::string& s :
         sharedtext::regexMatches("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}", text))
        addOnce(out, std::move(s));
    for (std::string& s : sharedtext::phoneNumbers(text)) addOnce(out, std::move(s));
    // The pattern lets each digit take the space or hyphen after it, so a number followed by a
    // word ends in that space; boxed with it, the box would reach into the next word.
    for (std::string& s : sharedtext::regexMatches("\\b(?:\\d[ -]?){13,19}\\b", text)) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '-')) s.pop_back();
        addOnce(out, std::move(s));
    }
    return out;
}

// A box in the page picture's pixels: columns x0 to x1 and rows y0 to y1, the ends excluded.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Ink is a pixel darker than middle grey.
bool inked(const PdfPicture& picture, int x, int y) {
    const std::uint8_t* px =
        picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return px[0] * 299 + px[1] * 587 + px[2] * 114 < 128 * 1000;
}

// The box grown over the ink it cuts through. A scanned page's words are found in a text layer
// that another program laid over the picture, often a little short of the ink (a word's last
// letter, a descender): sideways the box takes in ink that carries on past its edge, across
// gaps no wider than those between letters, and up or down the strokes that cross its edge;
// never more than a letter or so each way, so the next word stays whole. Text drawn by the page
// itself fills its boxes, with white around them, and keeps its boxes as they are.
PixelBox overInk(const PdfPicture& picture, PixelBox box) {
    const int height = box.y1 - box.y0;
    if (height <= 0 || box.x1 <= box.x0) return box;
    const int gap = std::max(1, static_cast<int>(height * 0.08));
    const int sideways = static_cast<int>(height * 0.75), upright = height / 2;
    const auto column = [&](int x) {
        if (x < 0 || x >= picture.width) return false;
        for (int y = box.y0; y < box.y1; ++y)
            if (inked(picture, x, y)) return true;
        return false;
    };
    // Sideways: to the farthest inked column reached through gaps of at most `gap` columns.
    const auto reach = [&](int edge, int step) {
        int last = edge, x = edge + step, blank = 0;
        while (std::abs(x - edge) <= sideways && x >= 0 && x < picture.width) {
            if (column(x)) {
                last = x;
                blank = 0;
            } else if (++blank > gap) {
                break;
            }
            x += step;
        }
        return last;
    };
    const int right = reach(box.x1 - 1, 1) + 1, left = reach(box.x0, -1);
    box.x0 = left;
    box.x1 = right;
    // Up and down: row by row while a stroke of the edge row goes on into the next.
    const auto crossing = [&](int from, int to) {
        if (to < 0 || to >= picture.height) return false;
        for (int x = box.x0; x < box.x1; ++x)
            if (inked(picture, x, from) &&
                (inked(picture, x, to) || (x > 0 && inked(picture, x - 1, to)) ||
                 (x + 1 < picture.width && inked(picture, x + 1, to))))
                return true;
        return false;
    };
    for (int grown = 0; grown < upright && crossing(box.y1 - 1, box.y1); ++grown) ++box.y1;
    for (int grown = 0; grown < upright && crossing(box.y0, box.y0 - 1); ++grown) --box.y0;
    return box;
}

// The page as a picture with every box, grown over the ink it cuts through, filled black: JPEG
// bytes, the raw pixels when no JPEG can be made.
PdfPicture blackedOut(PdfPicture picture, PdfSize visible, const std::vector<PdfRect>& boxes) {
    const double sx = picture.width / visible.width;
    const double sy = picture.height / visible.height;
    // Every box is measured on the page as it was, before any is filled.
    std::vector<PixelBox> pixels;
    for (const PdfRect& b : boxes) {
        const double top = visible.height - (b.y + b.height);
        const auto clampX = [&](double v) {
            return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(picture.width)));
        };
        const auto clampY = [&](double v) {
            return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(picture.height)));
        };
        pixels.push_back(overInk(
            picture,
            {clampX(std::floor(b.x * sx)), clampY(std::floor(top * sy)),
             clampX(std::ceil((b.x + b.width) * sx)), clampY(std::ceil((top + b.height) * sy))}));
    }
    for (const PixelBox& p : pixels) {
        for (int y = p.y0; y < p.y1; ++y) {
            std::uint8_t* row =
                picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4;
            for (int x = p.x0; x < p.x1; ++x) {
                std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
                px[0] = px[1] = px[2] = 0;
                px[3] = 255;
            }
        }
    }
    Image image = Img::fromRgba(picture.width, picture.height, picture.rgba);
    std::vector<std::uint8_t> jpeg = Img::jpegData(image, 0.9);
    if (!jpeg.empty()) {
        picture.jpeg = std::move(jpeg);
        picture.rgba.clear();
    }
    return picture;
}

bool holdsAny(const std::vector<std::string>& texts, const std::vector<std::string>& needles,
              bool matchCase) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return std::any_of(needles.begin(), needles.end(), [&](const std::string& needle) {
            return pdfTextHolds(text, needle, matchCase);
        });
    });
}

PdfRect grown(PdfRect r) {
    return {r.x - 1, r.y - 1, r.width + 2, r.height + 2};
}

bool covered(const std::vector<PdfRect>& boxes, const PdfRect& r) {
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    return std::any_of(boxes.begin(), boxes.end(), [&](const PdfRect& b) {
        return cx >= b.x && cx <= b.x + b.width && cy >= b.y && cy <= b.y + b.height;
    });
}

// Matches in what the page's annotations draw or hold. What they draw gets its boxes; a form field
// or text box whose value holds a match is blacked out whole, however its value is laid out
// (a wrapped line, a comb of boxes); a match only in a comment, an author or a link still
// flattens the page, which leaves every annotation behind.
void annotationMatches(const PdfDocument& doc, const PdfRenderer& renderer, int index,
                       const std::vector<std::string>& needles, bool matchCase,
                       std::map<int, std::vector<PdfRect>>& boxes) {
    const std::vector<PdfAnnotationText> annotations = pdfAnnotationTexts(doc, index);
    if (annotations.empty()) return;
    std::vector<PdfRect> drawn;
    for (const std::string& needle : needles)
        for (const PdfRect& r : renderer.find(index, needle, matchCase)) drawn.push_back(grown(r));
    for (const PdfRect& r : drawn) {
        std::vector<PdfRect>& page = boxes[index];
        if (!covered(page, r)) page.push_back(r);
    }
    for (const PdfAnnotationText& annotation : annotations) {
        if (!holdsAny(annotation.texts, needles, matchCase)) continue;
        std::vector<PdfRect>& page = boxes[index];
        if (annotation.shows) page.push_back(grown(*annotation.shows));
    }
}

ToolResult redact(const ToolInput& input, const std::string& mode, const Params& params,
                  const ToolContext& context) {
    const Path& file = oneFile(input);
    const std::string& password = params["password"];
    PdfDocument doc = PdfDocument::open(file, password);
    PdfRenderer renderer = PdfRenderer::open(file, password);
    // Pages that poppler can't read would pass for pages with nothing to redact.
    const int pages = pdfPagesToRead(doc.pageCount(), renderer.pageCount());

    std::vector<std::string> needles;
    if (mode == "terms") {
        needles = terms(params["terms"]);
        if (needles.empty()) throw ToolError::invalidInput("Enter words to redact.");
    } else {
        needles = sensitive(doc, renderer, pages, context);
        if (needles.empty()) throw ToolError::invalidInput("Nothing sensitive found.");
    }
    // Case is the word mode's choice; what the sensitive-data mode finds is matched in any case,
    // so the same address written in capitals elsewhere is covered too.
    const bool matchCase = mode == "terms" && params.flag("case");

    PdfTextSearch search = PdfTextSearch::open(file, password);
    const int count = pdfPagesToRead(pages, search.pageCount());
    std::map<int, std::vector<PdfRect>> boxes;
    for (int i = 0; i < count; ++i) {
        context.checkCancelled();
        for (const std::string& needle : needles)
            for (PdfRect r : search.find(i, needle, matchCase)) boxes[i].push_back(grown(r));
        annotationMatches(doc, renderer, i, needles, matchCase, boxes);
    }
    // The copy takes none of the information, metadata or bookmarks, nor page labels whose
    // prefix holds a match: a match there is gone too.
    const bool labelsHold = holdsAny(pdfPageLabelTexts(doc), needles, matchCase);
    if (boxes.empty() && !labelsHold &&
        !holdsAny(pdfDocumentTexts(doc, mode == "terms"), needles, matchCase))
        throw ToolError::invalidInput("No matches found.");

    const double dpi = pdfwork::number(params, "dpi");
    if (!(dpi >= kMinDpi && dpi <= kMaxDpi))
        throw ToolError::invalidInput("Flatten DPI must be between 72 and 600.");
    // Every page to flatten must fit the pixel budget before anything is rendered.
    for (const auto& [index, list] : boxes)
        pdfwork::checkPageFits(index, renderer.pageSize(index), dpi);

    PdfBuilder out;
    // Each page of the copy stands for the input's page of the same number.
    if (!labelsHold) out.keepPageLabelsOf(doc);
    // A document anyone may open keeps its owner's restrictions (no printing, no changes) in the
    // copy; one that needed its password comes out carrying none, ready to be shared.
    if (password.empty()) out.keepProtectionOf(doc);
    for (int i = 0; i < pages; ++i) {
        context.checkCancelled();
        const std::string page = std::to_string(i + 1);
        auto found = boxes.find(i);
        if (found == boxes.end()) {
            if (!out.appendPage(doc, i))
                throw ToolError::failed("Page " + page + " can\u2019t be copied.");
        } else {
            std::optional<PdfSize> visible = renderer.pageSize(i);
            std::optional<PdfPicture> picture = visible ? renderer.render(i, dpi) : std::nullopt;
            if (!picture || picture->width <= 0 || picture->height <= 0 ||
                picture->rgba.size() !=
                    static_cast<std::size_t>(picture->width) * picture->height * 4)
                throw ToolError::failed("Page " + page + " can\u2019t be rendered.");
            const double scale = dpi / 72;
            const PdfSize size{picture->width / scale, picture->height / scale};
            const int before = out.pageCount();
            std::string bytes =
                pdfPicturePage(blackedOut(std::move(*picture), *visible, found->second), size);
            if (!bytes.empty()) out.appendDocumentData(std::move(bytes));
            if (out.pageCount() != before + 1)
                throw ToolError::failed("Page " + page + " can\u2019t be rendered.");
        }
        context.report(static_cast<double>(i + 1) / static_cast<double>(pages));
    }
    Path written = pdfwork::writeNewFile(file, "redacted", "pdf", context, [&](const Path& temp) {
        out.save(temp, pdfwork::plannedName(file, "redacted", "pdf", context));
    });
    return ToolResult::makeFiles({written});
}

}  // namespace

QUORVANT_MODULE_WORK("pdfredact", {"terms", redact}, {"pii", redact});

}  // namespace quorvant
