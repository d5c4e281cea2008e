// Text recognition in the languages a run asked for, or, when it left them to detection, in those
// found on each file's first page with text: the script by tesseract's script detection, then the
// language by cld2 from a first reading, and the page read again in that language and English
// when the first reading used others.
#pragma once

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
    // The languages chosen without looking at a page.
    const std::string& fallback() const { return base_; }
    // An engine for these languages, made once a run; it lives as long as the reader.
    ocr::Engine& engine(const std::string& languages);

  private:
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
    std::map<std::string, std::unique_ptr<ocr::Engine>> engines_;
};

}  // namespace quorvant
