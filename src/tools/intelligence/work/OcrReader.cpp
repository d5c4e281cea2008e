// Detection on a file's first page with text, then every page read in what it found.
#include "tools/intelligence/OcrReader.hpp"

#include <algorithm>

#include "core/util/InOrder.hpp"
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

std::vector<ocr::Engine*> OcrReader::engines(const std::string& languages, std::size_t count) {
    std::vector<std::unique_ptr<ocr::Engine>>& made = engines_[languages];
    while (made.size() < count) made.push_back(std::make_unique<ocr::Engine>(languages, accurate_));
    std::vector<ocr::Engine*> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(made[i].get());
    return out;
}

ocr::Engine& OcrReader::engine(const std::string& languages) {
    return *engines(languages, 1).front();
}

std::size_t OcrReader::batchSize() const {
    return settled_ ? threadsFor(kMostReaders, kMostReaders) : 1;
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

std::vector<std::vector<ocr::Line>> OcrReader::readPages(const std::vector<ocr::Bitmap>& pages,
                                                         int dpi,
                                                         const std::function<void()>& before) {
    std::vector<std::vector<ocr::Line>> out;
    while (out.size() < pages.size() && !settled_) {
        before();
        out.push_back(lines(pages[out.size()], dpi));
    }
    const std::size_t first = out.size();
    if (first == pages.size()) return out;
    const std::vector<ocr::Engine*> readers = engines(*settled_, pages.size() - first);
    // Each page has an engine of its own: there are as many as pages.
    for (auto& found : inOrder<std::vector<ocr::Line>>(
             readers.size(), readers.size(),
             [&](std::size_t i) { return readers[i]->lines(pages[first + i], dpi); }, before))
        out.push_back(std::move(found));
    return out;
}

std::vector<std::string> OcrReader::textLayers(const std::vector<ocr::Bitmap>& pages, int dpi,
                                               const std::function<void()>& before) {
    const std::vector<ocr::Engine*> readers = engines(settled_.value_or(base_), pages.size());
    return inOrder<std::string>(
        pages.size(), pages.size(),
        [&](std::size_t i) { return readers[i]->textLayer(pages[i], dpi); }, before);
}

}  // namespace quorvant
