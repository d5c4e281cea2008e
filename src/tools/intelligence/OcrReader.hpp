// Text recognition in the languages a run asked for, or, when it left them to detection, in those
// found on each file's first page with text: the script by tesseract's script detection, then the
// language by cld2 from a first reading, and the page read again in that language and English
// when the first reading used others. Once a file's languages are settled, its pages are read side
// by side, an engine each, on a few threads of the run's own.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ocr/Ocr.hpp"

namespace quorvant {

class OcrReader {
  public:
    // Throws what ocr::languages throws for the codes, before any page is read.
    OcrReader(const std::vector<std::string>& codes, bool accurate);

    // A new file: its languages are detected afresh.
    void nextFile();
    // The page's lines, in the order tesseract reports them.
    std::vector<ocr::Line> lines(const ocr::Bitmap& page, int dpi);
    // The languages for the file, detected on this page when they are still open: for the
    // searchable-PDF writer, which reads each page itself.
    std::string languages(const ocr::Bitmap& page, int dpi);
    // How many pages to hand over at once: one while the file's languages are still to be
    // detected, since the first page with text settles them; then as many as are read side by
    // side.
    std::size_t batchSize() const;
    // The pages' lines, in page order, each page's in the order tesseract reports them: one
    // page after another while the languages are still open, then the rest side by side.
    // `before` runs on this thread before each page it takes (a cancellation check); when it
    // throws, the other pages being read are finished and the exception goes on.
    std::vector<std::vector<ocr::Line>> readPages(const std::vector<ocr::Bitmap>& pages, int dpi,
                                                  const std::function<void()>& before);
    // The pages recognised side by side in the file's languages for a searchable PDF (each the
    // text layer ocr::PdfWriter lays over it), in page order; `before` as for readPages.
    std::vector<std::string> textLayers(const std::vector<ocr::Bitmap>& pages, int dpi,
                                        const std::function<void()>& before);

  private:
    // Pages read side by side at most: each reader holds an engine and a page in memory.
    static constexpr std::size_t kMostReaders = 4;
    // An engine for these languages, made once a run; it lives as long as the reader.
    ocr::Engine& engine(const std::string& languages);
    // `count` engines for these languages, made on this thread: tesseract sets parameters all
    // its engines share while one starts.
    std::vector<ocr::Engine*> engines(const std::string& languages, std::size_t count);

    struct Detected {
        std::string languages;
        std::vector<ocr::Line> lines;
        bool settled = false;
    };
    Detected detect(const ocr::Bitmap& page, int dpi);

    std::string base_;
    bool automatic_ = false;
    bool accurate_ = true;
    std::optional<std::string> settled_;
    ocr::ScriptDetector scripts_;
    std::map<std::string, std::vector<std::unique_ptr<ocr::Engine>>> engines_;
};

}  // namespace quorvant
