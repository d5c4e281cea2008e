// PDF documents for the PDF tools: qpdf opens, unlocks, copies, rotates and saves pages; poppler
// renders them and reads their text; cairo draws new pages. Nothing outside this layer sees a
// type of those libraries. Objects here are not thread-safe: each lives in one run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Path.hpp"
#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"

// cairo's drawing context, for overlays drawn over pages.
struct _cairo;

namespace quorvant {

// A size in points (1/72 inch).
struct PdfSize {
    double width = 0;
    double height = 0;
};

// Every open of a PDF the user gave (qpdf's and poppler's alike) first refuses a file that can't
// be read at all, with the system's reason, so that it is not reported as a damaged PDF:
// ToolError.invalidInput "Couldn’t read “name”: Permission denied." (a folder, a FIFO, a missing
// file likewise).
inline void pdfCheckReadable(const Path& file) {
    const std::string why = readFailure(file);
    if (!why.empty())
        throw ToolError::invalidInput("Couldn\u2019t read \u201c" + file.filename().string() +
                                      "\u201d: " + why + ".");
}

// A document in which no page can be found (a page tree without pages, a /Pages that isn't a
// tree) is refused where it is opened: a tool would otherwise make an empty document, folder or
// text of it and call that success. A page tree nested too deeply to read is refused before, for
// that reason (PdfTrees.hpp).
inline ToolError pdfNoPages(const Path& file) {
    return ToolError::invalidInput("\u201c" + file.filename().string() + "\u201d has no pages.");
}

// An opened PDF, unlocked when it was locked.
class PdfDocument {
  public:
    // Throws ToolError.invalidInput "Can’t open “name” as a PDF." when the file is no readable
    // PDF, "“name” is password protected. Enter its password." when it is locked and the
    // password (tried only when not empty) does not open it, what pdfCheckReadable throws, a
    // sentence naming a tree too deep or too large to follow (pages, form fields, bookmarks, name
    // and number trees, the structure tree: "“name” has a form-field tree nested too deeply to
    // read."), and pdfNoPages when it has no page to read.
    static PdfDocument open(const Path& file, const std::string& password);

    int pageCount() const;
    // Whether the file is encrypted (a password opens it, or restricts what a reader may do).
    bool isProtected() const;
    // The visible size: the crop box, its sides swapped when the page is turned by 90 or 270.
    PdfSize pageSize(int index) const;
    // The page's /Rotate as stored (inherited values included).
    int rotation(int index) const;
    void setRotation(int index, int degrees);
    // Puts the document's own pages in `order` (indices): a page named twice stands twice, the
    // second time with copies of its annotations and form fields; a page not named is removed.
    // The outline, named destinations, links, form fields and page labels stay with the pages
    // kept, each page keeping its label. Bookmarks and named destinations of a removed page are
    // dropped (a bookmark with entries below it stays and opens nothing), as are form fields
    // whose widgets were all on removed pages; whatever else named a removed page, a link say,
    // points nowhere. False, with nothing changed, when `order` is empty or an index names no
    // page. Throws ToolError.failed "Can’t read pages." when the page tree can't be changed.
    bool arrangePages(const std::vector<int>& order);
    // Writes the document, unencrypted. Throws ToolError.failed "Couldn’t write name." with
    // `shownName`.
    void save(const Path& to, const std::string& shownName);
    // Writes the document protected as it was opened: the same encryption, passwords and
    // permissions; an open document stays open. Throws as `save` does.
    void saveKeepingProtection(const Path& to, const std::string& shownName) const;

    struct Impl;
    explicit PdfDocument(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<Impl>& impl() const { return impl_; }

  private:
    std::shared_ptr<Impl> impl_;
};

// A new document put together from pages of opened ones. Sources stay referenced until the
// builder is gone, since their page contents are read only when it is saved.
class PdfBuilder {
  public:
    PdfBuilder();
    ~PdfBuilder();
    PdfBuilder(const PdfBuilder&) = delete;
    PdfBuilder& operator=(const PdfBuilder&) = delete;

    int pageCount() const;
    // Appends a copy of a source page; a page copied twice gives two independent pages. An index
    // the source has no page for, or a page that cannot be copied, is skipped (false).
    bool appendPage(const PdfDocument& source, int index);
    // Appends every page of a PDF held in memory (one made by PdfImagePages, say).
    void appendDocumentData(std::string bytes);
    // The copy is protected as `source` is (see PdfDocument::saveKeepingProtection); without
    // this call it is written open. Called for several sources, the first protected one gives
    // its protection: a copy of a protected document is never written open.
    void keepProtectionOf(const PdfDocument& source);
    // The copy's pages are labelled as `source`'s pages, one for one: for a copy whose page k
    // stands for the source's page k, drawn anew or not. Labels the source holds damaged leave
    // the copy without labels.
    void keepPageLabelsOf(const PdfDocument& source);
    // The sources' named destinations and page labels go with their pages, and links that name
    // a page point at its copy. A destination follows its page (the first copy, for a page
    // copied twice) and is dropped when its page was left out, where a link naming that page
    // points nowhere; a name an earlier source took is renamed, with the links that use it;
    // pages of a source without labels are numbered as the copy's pages. Without this call the
    // copy has no destinations or labels, and links naming a page point nowhere.
    void keepDestinations();
    // The sources' bookmarks go with their pages, each source's outline after the previous
    // one's, in the order the sources were first used: a bookmark opens the copy of its page (the
    // first, for a page copied twice), and one whose page was left out is dropped unless entries
    // below it were kept, where it stays and opens nothing. Bookmarks that open something other
    // than a page of their document (a web address, say) are kept as they are. Added before any
    // entry of addBookmark.
    void keepOutlines();
    // An outline entry pointing at the top-left corner of page `index`, after the others.
    void addBookmark(const std::string& title, int index);
    // Throws ToolError.failed "Couldn’t write name." with `shownName`.
    void save(const Path& to, const std::string& shownName);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An 8-bit picture with RGBA bytes, alpha premultiplied, top row first; with `jpeg`, those bytes
// are the picture's JPEG encoding and are embedded unchanged.
struct PdfPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> jpeg;
};

// A rectangle on a page, from the bottom-left corner, y upward, in points.
struct PdfRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// New PDF pages that show pictures, drawn by cairo: into a file, or one page into memory.
class PdfImagePages {
  public:
    // Returns none when the file cannot be created.
    static std::unique_ptr<PdfImagePages> create(const Path& file);
    ~PdfImagePages();

    // A page of `page` size showing the picture in `place`.
    void addPage(PdfSize page, PdfRect place, const PdfPicture& picture);
    // Completes the file; false when it could not be written.
    bool finish();

    // One page exactly as many points as the picture has pixels, as PDF bytes.
    static std::string onePage(const PdfPicture& picture);
    // Pictures wider or taller are drawn from a copy scaled down to this (cairo's limit).
    static constexpr int kLargestSide = 32767;

    struct Impl;
    explicit PdfImagePages(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

// The pixel size of a page rendered at `dpi`: the visible size × dpi / 72, truncated, at least 1.
// None when that is not finite or beyond 2^31.
struct PdfPixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
std::optional<PdfPixelSize> pdfPixelSize(PdfSize visible, double dpi);

// Rendering and text through poppler, opened after PdfDocument::open has accepted the file and
// the password.
class PdfRenderer {
  public:
    // Throws ToolError.invalidInput "Can’t open “name” as a PDF." when poppler cannot read it,
    // what pdfCheckReadable throws, the refusal of a tree too deep or too large to follow (as
    // PdfDocument::open), and pdfNoPages when poppler finds no first page.
    static PdfRenderer open(const Path& file, const std::string& password);
    ~PdfRenderer();
    PdfRenderer(PdfRenderer&&) noexcept;

    int pageCount() const;
    // The visible size as poppler sees it.
    std::optional<PdfSize> pageSize(int index) const;
    // The page over opaque white at `dpi`; none when it cannot be rendered. The caller checks the
    // pixel size against its budget first.
    std::optional<PdfPicture> render(int index, double dpi) const;
    // The page's text in reading order.
    std::string text(int index) const;
    // The box of every word the page draws as text, shown or invisible (a searchable scan's),
    // what its annotations draw (filled form fields) included, in the upright page's space (from
    // its bottom-left corner, y upward).
    std::vector<PdfRect> textBoxes(int index) const;
    // Every occurrence of `needle` the page draws, what its annotations draw (filled form fields,
    // comments) included: a rectangle per occurrence, in the upright page's space (from its
    // bottom-left corner, y upward). Case is ignored unless `matchCase`. An occurrence that wraps
    // onto another line is not found.
    std::vector<PdfRect> find(int index, const std::string& needle, bool matchCase) const;

    struct Impl;

  private:
    explicit PdfRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Draws over one page: cairo's context, the page size, the page number (from 1) and the page
// count. Page coordinates: origin at the bottom-left corner of the page as a viewer shows it
// (its crop box, turned as /Rotate asks), y upward, points.
using PdfOverlay = std::function<void(_cairo* context, PdfSize size, int number, int count)>;

// Writes `doc` with the overlay drawn over each of its pages (only over page `onlyPage`, from 1,
// when that is not 0) at the page's visible size, upright as a viewer shows it. The document is
// kept as it is: its outline, named destinations, page labels, links, form fields with their
// values and comments stay, and a protected document stays protected as it was opened (the same
// encryption, passwords and permissions). The mark is page content under the annotations. Throws
// ToolError.failed "Can’t read pages." and "Couldn’t write name." with `shownName`. `between`
// (when given) runs before each page drawn; a cancellation check may throw from it. `doc` is
// changed: it is not saved again.
void pdfMarkPages(const PdfDocument& doc, const Path& to, const std::string& shownName,
                  const PdfOverlay& overlay, int onlyPage = 0,
                  const std::function<void()>& between = {});

// Writes `doc` with page n of `layers` (a PDF of as many pages, a text layer say) laid over its
// page n, stretched over the page's visible area, upright as a viewer shows it. The document is
// kept as pdfMarkPages keeps it, protection included. Throws what PdfDocument::open throws for
// `layers`, ToolError.failed "Can’t read pages." (`layers` with another number of pages among
// them) and "Couldn’t write name." with `shownName`. `between`
// (when given) runs before each page; a cancellation check may throw from it. `doc` is changed:
// it is not saved again.
void pdfLayPages(const PdfDocument& doc, const Path& layers, const Path& to,
                 const std::string& shownName, const std::function<void()>& between = {});

// Where a text stands on a page, through poppler's search, opened after PdfDocument::open has
// accepted the file and the password.
class PdfTextSearch {
  public:
    // Throws ToolError.invalidInput "Can’t open “name” as a PDF." when poppler cannot read it,
    // what pdfCheckReadable throws, the refusal of a tree too deep or too large to follow (as
    // PdfDocument::open), and pdfNoPages when poppler finds no first page.
    static PdfTextSearch open(const Path& file, const std::string& password);
    ~PdfTextSearch();
    PdfTextSearch(PdfTextSearch&&) noexcept;

    int pageCount() const;
    // Every occurrence of `needle` on the page, a rectangle per line an occurrence covers, in the
    // upright page's space (from its bottom-left corner, y upward). Case is ignored unless
    // `matchCase`.
    std::vector<PdfRect> find(int index, const std::string& needle, bool matchCase) const;

    struct Impl;

  private:
    explicit PdfTextSearch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// ToolError.failed "Page N can’t be opened." for the page at `index`.
inline ToolError pdfPageUnopened(int index) {
    return ToolError::failed("Page " + std::to_string(index + 1) + " can\u2019t be opened.");
}

// How many pages to work through: those qpdf found walking the page tree (`walked`), which poppler
// must give too (`loaded`, its own count). A file can claim any /Count; poppler believes it, or
// gives no page at all when the claim is absurd, so that claim never sizes a loop and a page
// poppler lacks fails the file instead of being read as empty.
inline int pdfPagesToRead(int walked, int loaded) {
    if (loaded < walked) throw pdfPageUnopened(loaded < 0 ? 0 : loaded);
    return walked;
}

// One page of `page` size filled by the picture, as PDF bytes; empty when it cannot be made.
std::string pdfPicturePage(const PdfPicture& picture, PdfSize page);

// Whether fontconfig has the family itself, not a stand-in for it.
bool pdfFontInstalled(const std::string& family);

}  // namespace quorvant
