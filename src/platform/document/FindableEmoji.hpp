// Emoji in a laid-out document. Qt's PDF writer draws a colour face's glyphs (Noto Color Emoji's)
// as nothing and maps no character past U+FFFF back to text, so an emoji would be an empty gap a
// reader can't find. Each emoji becomes a picture of it drawn in the colour face, and once the PDF
// is written its text is laid invisibly over the picture, so it shows and is found and copied.
#pragma once

#include <string>
#include <vector>

class QTextDocument;

namespace quorvant::document::emoji {

// Replaces every emoji of the document (one picture for each, sequences and flags whole) with a
// picture of it as tall as the text around it.
void toPictures(QTextDocument& document);

// One emoji drawn on a page: its text, its box in points from the page's bottom-left corner, and
// the baseline and size of the text around it, which its own text takes so a reader reads it in
// its line.
struct Placed {
    int page = 0;  // from 0
    double x = 0, y = 0, width = 0, height = 0;
    double baseline = 0, size = 0;
    std::string text;
};

// Where the layout put each emoji picture, its pages `area` device units tall, `scale` device
// units a point, each page's text `margin` points from its top and left, pages `pageHeight`
// points tall.
std::vector<Placed> placed(QTextDocument& document, double area, double scale, double margin,
                           double pageHeight);

// The PDF with each emoji's text laid invisibly over its box, added as an update at its end; the
// PDF as it was when there is nothing to add or its structure isn't the writer's own.
std::string withText(std::string pdf, const std::vector<Placed>& placed);

}  // namespace quorvant::document::emoji
