// Links to places inside a laid-out document. Qt's PDF writer writes every link as an address to
// open, so a link to a place of the page ("#fn1", a note's mark and its way back) would send a
// reader to an address that is no page. Each place a link names is found where the layout put it,
// and once the PDF is written each link to one leads there, on its page.
#pragma once

#include <map>
#include <string>

class QTextDocument;

namespace quorvant::document::links {

// A place: its page (from 0) and the top-left of its line, in points from the page's bottom-left.
struct Place {
    int page = 0;
    double x = 0, y = 0;
};

// Every place the laid-out document names (an anchor's name), where the layout put it: its pages
// `area` device units tall, `scale` device units a point, each page's text `margin` points from
// its top and left, pages `pageHeight` points tall.
std::map<std::string, Place> places(QTextDocument& document, double area, double scale,
                                    double margin, double pageHeight);

// The PDF with each link to "#name", a place of `places`, leading to that place instead, added as
// an update at its end; the PDF as it was when there is none or its structure isn't the writer's.
std::string leadingInside(std::string pdf, const std::map<std::string, Place>& places);

}  // namespace quorvant::document::links
