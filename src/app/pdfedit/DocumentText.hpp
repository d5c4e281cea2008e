// The text of every page of one version of a document, read once for find and kept while the
// pages stay as they are. Worker threads read it, each on a poppler document of its own made
// from the same bytes, so finding never waits for renders or edits of the editor's document,
// and a search for more letters finds what the first one read.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::app::pdfedit {

// Text folded for find: lower case (case folded), without accents, width forms made plain; each
// character on its own, so that a page's text and a search text fold the same way and every
// folded unit can be traced back to the character it came from.
std::u16string foldForFind(const QString& text);

// poppler sets up state shared by every document the first time it reads a page, unguarded:
// this reads a blank page once, so that renders and readers on many threads find it ready. The
// GUI thread calls it before an editor starts any of them.
void preparePoppler();

// One page's words in reading order, folded, with the box of every character.
class PageText {
  public:
    struct Box {
        float left, top, right, bottom;  // page points, y downward
    };

    // `folded` is the page's text: words with a space where the page has one and a line break
    // after each line; `origin` gives each folded unit its character's index in `boxes` (-1 for
    // the spaces and line breaks added between words).
    PageText(std::u16string folded, std::vector<std::int32_t> origin, std::vector<Box> boxes,
             double height);

    // Where `needle` (folded) stands on the page, one rectangle per occurrence, in reading
    // order, in page points (y upward).
    std::vector<QRectF> find(std::u16string_view needle) const;

  private:
    std::u16string folded_;
    std::vector<std::int32_t> origin_;
    std::vector<Box> boxes_;
    double height_ = 0;
};

// Whether a reader of any document is still at work (or about to be). Readers of a document that
// went stop after their current page.
bool readersAtWork();

class DocumentText {
  public:
    // `bytes` are read with `password`; `pages` is the document's page count.
    DocumentText(QByteArray bytes, QString password, int pages);
    // Readers still at work stop after their current page.
    ~DocumentText();
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    int pageCount() const { return pages_; }
    // The text of `page`, read already or waited for (the first call starts the readers);
    // nothing when `cancelled` turns true before it is there. Any thread but the GUI thread.
    std::shared_ptr<const PageText> page(int page, const std::function<bool()>& cancelled);
    // How many pages the readers have read so far.
    int pagesRead() const;
    // At once unless the readers are at work; else when they are done, or `cancelled` turns true.
    // Work that can wait (thumbnails) gives the readers the processor while a search waits.
    void waitWhileReading(const std::function<bool()>& cancelled) const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    int pages_ = 0;
};

}  // namespace quorvant::app::pdfedit
