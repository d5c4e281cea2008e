// HTML with a style sheet laid out on pages and written as a PDF of real text. The layout runs in
// a module of its own over Qt's text layout and PDF writer (offscreen, no window), so only
// documents load Qt. One layout at a time; nothing is read from the network or from disk: the
// only pictures shown are those the page holds as data: addresses, within a pixel budget, each
// scaled down to fit the text area.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvant::document {

// A document longer than this is refused.
inline constexpr int kMaxPages = 1000;

// A page nesting tables deeper than this, or any elements deeper than the second, is refused
// before it is laid out: the layout measures a table's cells once to find its columns and again at
// their widths, so each table inside another doubles the work, and elements nested thousands deep
// take it quadratic time.
inline constexpr int kDeepestTables = 8;
inline constexpr int kDeepestElements = 512;

// The page the layout reads: the body in a complete page with the built-in style sheet, then the
// caller's rules, which win over built-in rules of equal weight by coming later.
struct StyledText {
    std::string page;
};

StyledText html(std::string_view body, std::string_view css);

// The footer text of a page, from the page number (from 1) and the page count.
using Footer = std::function<std::string(int page, int count)>;

struct PageSize {
    double width;  // points
    double height;
};

struct Pdf {
    std::string bytes;
    int pages = 0;
};

// Lays the text out on pages of `page` with `margin` points on every side (and a 16-point band
// for the footer when one is given) and returns the PDF. An empty text gives one blank page.
// Throws ToolError.invalidInput when the text nests too deeply ("The document is nested too deeply
// to lay out.") or lays out on more than `maxPages` pages (nothing is
// drawn then), ToolError.unavailable when the layout cannot start.
Pdf pdf(const StyledText& text, PageSize page, double margin, const Footer& footer = {},
        int maxPages = kMaxPages);

}  // namespace quorvant::document
