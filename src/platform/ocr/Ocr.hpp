// Printed text found in page images by tesseract: lines or words with their confidence and
// boxes, the language names tesseract reads from BCP 47 codes, the script a page is written in,
// and searchable PDFs of recognised pages. The engine loads with its module on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::ocr {

// An 8-bit grey page, top row first, `width` bytes a row. Text is read from the grey picture;
// `rgb`, when given (3 bytes a pixel, red first, same rows), is the picture the PDF writer shows,
// so a colour page keeps its colour.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> gray;
    std::vector<std::uint8_t> rgb;
};

// One recognised line (or word): its text, a confidence 0…1, and its box in 0…1 of the page's
// width and height with the origin at the bottom-left corner, y growing upward. A page whose text
// stands on its side or on its head is measured turned so its text stands upright.
struct Line {
    std::string text;
    float confidence = 0;
    double x = 0, y = 0, width = 0, height = 0;
};

// The tesseract data folder: $TESSDATA_PREFIX, else Debian's.
Path dataFolder();

// The tesseract language of a BCP 47 code ("en-US" → "eng", "zh-Hans" → "chi_sim", "zh-TW" →
// "chi_tra"); none for a code the table does not hold.
std::optional<std::string> tesseractLanguage(std::string_view code);
// The Debian package that installs a tesseract language ("chi_sim" → "tesseract-ocr-chi-sim").
std::string package(std::string_view language);

// The languages to load, joined with "+" for tesseract. Codes are read through the table, each
// language once; "auto" and an empty list choose the user's language when its data is installed,
// and English (a page's first reading, before its own language is detected). Throws
// ToolError.invalidInput for a code the table lacks, for a language whose data is not installed
// (naming its package) and for more than eight languages.
std::string languages(const std::vector<std::string>& codes);

// Whether the codes leave the languages to detection: none at all, or only "auto".
bool automatic(const std::vector<std::string>& codes);
// Whether tesseract's data for a language ("deu") is installed.
bool installed(const std::string& language);
// The language a page in `script` (as script detection names it: "Cyrillic", "Han" …) is read in
// first, when its data is installed; none for Latin, which the languages above read.
std::optional<std::string> scriptLanguage(std::string_view script);

// One tesseract engine with its languages loaded; not thread-safe, so each run makes its own.
class Engine {
  public:
    // `accurate` loads the dictionaries, which correct words; fast reads without them. Throws
    // ToolError.buildFault when the module cannot be loaded, and ToolError.failed when
    // tesseract cannot start with these languages.
    Engine(const std::string& languages, bool accurate);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The page's lines (or words), in the order tesseract reports them. `dpi` tells tesseract
    // the page's resolution when known (0: it estimates). Throws ToolError.failed when
    // recognition fails.
    std::vector<Line> lines(const Bitmap& page, int dpi = 0);
    std::vector<Line> words(const Bitmap& page, int dpi = 0);
    // The page at `dpi` recognised for a searchable PDF: the text layer PdfWriter::addPage lays
    // over its picture. Throws ToolError.failed when recognition fails.
    std::string textLayer(const Bitmap& page, int dpi);

  private:
    void* handle_ = nullptr;
};

// Tesseract's script detection, its engine started on first use and kept for the next page; not
// thread-safe, so each run makes its own.
class ScriptDetector {
  public:
    ScriptDetector() = default;
    ~ScriptDetector();
    ScriptDetector(const ScriptDetector&) = delete;
    ScriptDetector& operator=(const ScriptDetector&) = delete;

    // The script most of the page is written in ("Latin", "Cyrillic", "Han" …); none when its
    // data (osd) is not installed or the page holds too little text to tell. Throws
    // ToolError.buildFault when the module cannot be loaded.
    std::optional<std::string> script(const Bitmap& page, int dpi = 0);

  private:
    void* handle_ = nullptr;
    bool opened_ = false;
};

// A searchable-PDF writer, one page image at a time: each page becomes the picture with the
// recognised text laid invisibly over it (or, with `textOnly`, the text alone), each word
// stretched over its own ink. Pages are recognised apart (Engine::textLayer), on any thread, and
// added in order.
class PdfWriter {
  public:
    // Writes `file`, which must end in ".pdf". Throws ToolError.failed when it cannot be begun.
    PdfWriter(const Path& file, const std::string& title, bool textOnly);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Adds the page at `dpi`, in colour when the page has `rgb`, with the text layer an engine
    // recognised on it at that resolution. Throws ToolError.failed.
    void addPage(const Bitmap& page, int dpi, const std::string& textLayer);
    // Completes the file. Throws ToolError.failed.
    void finish();

  private:
    void* handle_ = nullptr;
    bool finished_ = false;
};

}  // namespace quorvant::ocr
