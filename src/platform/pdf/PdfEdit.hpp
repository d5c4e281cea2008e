// Changes to an opened PDF beyond its pages: encryption, the document information, the structure
// an inspection reports, pages placed anew on new sheets, and images re-encoded in place. Over
// qpdf, like the rest of this layer; nothing here sees a type of that library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pdf/Pdf.hpp"

namespace quorvant {

// What a reader may do with a protected copy. Extracting content for accessibility is always
// allowed.
struct PdfPermissions {
    bool print = true;
    bool copy = false;
    bool edit = false;
};

// Writes the document encrypted with AES-256 (the standard's revision 6). An empty `user` lets
// anyone open it; `owner` (never empty) lifts the restrictions. Throws ToolError.failed
// "Couldn’t write name." with `shownName`.
void pdfWriteEncrypted(const PdfDocument& doc, const Path& to, const std::string& shownName,
                       const std::string& user, const std::string& owner, PdfPermissions allowed);

// Protects `file`, a copy of `source` written by other means (pages redrawn, say), as `source`
// is protected; nothing changes when `source` is open. Throws ToolError.failed "Couldn’t write
// name." with `shownName`.
void pdfProtectLike(const PdfDocument& source, const Path& file, const std::string& shownName);

// What an inspection reads from the document's structure.
struct PdfStructure {
    // "1.7"; an extension level is not shown.
    std::string version;
    bool encrypted = false;
    bool allowsCopy = true;
    bool allowsPrint = true;
    // Children of the outline root.
    int outlineTopLevel = 0;
    // One entry of the document information: its key without the slash; text as text, other
    // values in PDF syntax; and, for a text that reads as a PDF date, that moment in seconds
    // since 1970 (UTC).
    struct Information {
        std::string key;
        std::string value;
        std::optional<double> moment;
    };
    // In key order.
    std::vector<Information> information;
    struct Page {
        PdfSize mediaBox;
        // BaseFont names of the page's own font resources, subset prefixes dropped.
        std::vector<std::string> fonts;
        int xobjects = 0;
    };
    std::vector<Page> pages;
};
PdfStructure pdfStructure(const PdfDocument& doc);

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", every part after the year optional, the "D:" too) as
// seconds since 1970; none when the text is not one, a field is out of range or anything is left
// over.
std::optional<double> pdfDateMoment(const std::string& text);

// Sets a document information entry (its key without the slash: "Title", "Keywords" …), and
// every property of the catalogue's XMP metadata that repeats it (title, author, subject,
// keywords, creator, producer, dates), so the two agree; XMP too damaged to change is removed
// instead.
void pdfSetInformation(PdfDocument& doc, const std::string& key, const std::string& value);
// Leaves only empty Producer and Creator entries, and removes the catalogue's XMP metadata
// stream, which repeats title, author and dates.
void pdfStripInformation(PdfDocument& doc);

// One source page placed on a sheet: fitted into `target` with its aspect ratio kept, centred,
// upright as a viewer shows it and clipped to its crop box. Vector content stays vector.
struct PdfPlacement {
    int page = 0;
    PdfRect target;
};
struct PdfSheet {
    PdfSize size;
    std::vector<PdfPlacement> placed;
};
// Writes the sheets as a new document, protected as `source` was opened (the same encryption,
// passwords and permissions); `between` runs before each sheet (a cancellation check may throw
// from it). When each sheet shows just the page of its number, the sheets are the document's own
// pages: its outline, named destinations, labels, links and form fields (moved with their page)
// stay, and `source` is changed. Throws ToolError.failed "Couldn’t write name." with
// `shownName`.
void pdfImpose(const PdfDocument& source, const std::vector<PdfSheet>& sheets, const Path& to,
               const std::string& shownName, const std::function<void()>& between);

// An image of the document as 8-bit samples, top row first, with `channels` 1 (grey) or 3 (RGB),
// and the largest page (visible size, points) that shows it.
struct PdfRawImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> samples;
    PdfSize page;
    // Stored as JPEG already.
    bool jpeg = false;
};
// A replacement in JPEG form with 1 (grey) or 3 (RGB) channels; a grey image may come back as
// RGB, which shows the same.
struct PdfJpegImage {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> jpeg;
};
// Offers every 8-bit grey or RGB image of the pages (each once) to `recode`; a replacement is
// stored only when it is smaller than the image's stored data. Images of more than `maxPixels`
// pixels, or whose data decodes to more than their size says, stay as they are. `recode` runs on
// worker threads, several images at once holding at most `maxPixels` between them; the result is
// the same whichever finishes first. `between` runs on the caller's thread before each image and
// as each finishes (a cancellation check may throw from it). Returns the number of images
// replaced.
int pdfRecodeImages(PdfDocument& doc, std::int64_t maxPixels,
                    const std::function<std::optional<PdfJpegImage>(const PdfRawImage&)>& recode,
                    const std::function<void()>& between);
// Writes with object streams and compressed streams, protected as the document was opened. An
// open document's identifier is made from its content, so the same document always gives the
// same bytes; a protected one keeps its own. Throws ToolError.failed "Couldn’t write name." with
// `shownName`.
void pdfSaveCompact(const PdfDocument& doc, const Path& to, const std::string& shownName);

}  // namespace quorvant
