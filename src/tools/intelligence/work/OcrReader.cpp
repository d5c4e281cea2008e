// Detection on a file's first page with text, then every page read in what it found.
#include "tools/intelligence/OcrReader.hpp"

#include <algorithm>

#include "platform/language/Language.hpp"

namespace quorvant {

namespace {

std::vector<std::string> split(const std::string& languages) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= languages.size()) {
        const std::size_t plus = languages.find('+', from);
        out.push_back(languages.substr(from, plus == std::string::npos ? plus : plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    return out;
}

// English comes along: names, numbers and loan words in it are common in any text.
std::string withEnglish(const std::string& language) {
    return language == "eng" || !ocr::installed("eng") ? language : language + "+eng";
}

std::string joinedText(const std::vector<ocr::Line>& lines) {
    std::string text;
    for (const ocr::Line& l : lines) text += (text.empty() ? "" : "\n") + l.text;
    return text;
}

}  // namespace

OcrReader::OcrReader(const std::vector<std::string>& codes, bool accurate)
    : base_(ocr::languages(codes)), automatic_(ocr::automatic(codes)), accurate_(accurate) {
    if (!automatic_) settled_ = base_;
}

void OcrReader::nextFile() {
    if (automatic_) settled_.reset();
}

ocr::Engine& OcrReader::engine(const std::string& languages) {
    std::unique_ptr<ocr::Engine>& engine = engines_[languages];
    if (!engine) engine = std::make_unique<ocr::Engine>(languages, accurate_);
    return *engine;
}

OcrReader::Detected OcrReader::detect(const ocr::Bitmap& page, int dpi) {
    Detected found;
    found.languages = base_;
    // Latin pages are read first in the languages chosen without looking; other scripts in
    // their own script's language, since an English reading of them gives nothing to tell.
    if (std::optional<std::string> script = scripts_.script(page, dpi))
        if (std::optional<std::string> language = ocr::scriptLanguage(*script))
            found.languages = withEnglish(*language);
    found.lines = engine(found.languages).lines(page, dpi);
    const std::string text = joinedText(found.lines);
    if (text.empty()) return found;
    found.settled = true;
    const std::optional<std::string> code = language::dominant(text);
    const std::optional<std::string> language = code ? ocr::tesseractLanguage(*code) : std::nullopt;
    if (!language || !ocr::installed(*language)) return found;
    const std::vector<std::string> read = split(found.languages);
    if (std::find(read.begin(), read.end(), *language) != read.end()) return found;
    found.languages = withEnglish(*language);
    found.lines = engine(found.languages).lines(page, dpi);
    return found;
}

std::vector<ocr::Line> OcrReader::lines(const ocr::Bitmap& page, int dpi) {
    if (settled_) return engine(*settled_).lines(page, dpi);
    Detected found = detect(page, dpi);
    if (found.settled) settled_ = found.languages;
    return std::move(found.lines);
}

std::string OcrReader::languages(const ocr::Bitmap& page, int dpi) {
    if (!settled_) {
        Detected found = detect(page, dpi);
        // The writer reads every page in one set of languages: a first page without text leaves
        // them as chosen without looking.
        settled_ = found.settled ? found.languages : base_;
    }
    return *settled_;
}

}  // namespace quorvant
