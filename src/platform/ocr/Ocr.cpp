// The OCR layer's light half: the engine and the PDF writer reach tesseract only through the
// functions the ocr module exports, so the library loads on the first recognition.
#include "platform/ocr/Ocr.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::ocr {

namespace {

using Open = void* (*)(const char* dataPath, const char* languages, bool accurate,
                       std::string* error);
using Close = void (*)(void* engine);
using Read = bool (*)(void* engine, const Bitmap* page, int dpi, bool words, std::vector<Line>* out,
                      std::string* error);
using OsdOpen = void* (*)(const char* dataPath);
using OsdScript = bool (*)(void* engine, const Bitmap* page, int dpi, std::string* script);
using PdfBegin = void* (*)(void* engine, const char* base, const char* dataPath, const char* title,
                           bool textOnly, std::string* error);
using PdfAdd = bool (*)(void* writer, void* engine, const Bitmap* page, int dpi,
                        std::string* error);
using PdfEnd = bool (*)(void* writer, std::string* error);
using PdfFree = void (*)(void* writer);

template <typename F>
F entry(const char* name) {
    return ModuleLoader::shared().function<F>(kOcrModule, name);
}

void checkPage(const Bitmap& page) {
    if (page.width < 1 || page.height < 1 ||
        page.gray.size() != static_cast<std::size_t>(page.width) * page.height ||
        (!page.rgb.empty() && page.rgb.size() != page.gray.size() * 3))
        throw ToolError::failed("Text recognition failed.");
}

}  // namespace

Engine::Engine(const std::string& languages, bool accurate) {
    static const auto open = entry<Open>("quorvant_ocr_open");
    std::string error;
    handle_ = open(dataFolder().c_str(), languages.c_str(), accurate, &error);
    if (!handle_) throw ToolError::failed(error);
}

Engine::~Engine() {
    static const auto close = entry<Close>("quorvant_ocr_close");
    close(handle_);
}

std::vector<Line> Engine::lines(const Bitmap& page, int dpi) {
    static const auto read = entry<Read>("quorvant_ocr_read");
    checkPage(page);
    std::vector<Line> out;
    std::string error;
    if (!read(handle_, &page, dpi, false, &out, &error)) throw ToolError::failed(error);
    return out;
}

std::vector<Line> Engine::words(const Bitmap& page, int dpi) {
    static const auto read = entry<Read>("quorvant_ocr_read");
    checkPage(page);
    std::vector<Line> out;
    std::string error;
    if (!read(handle_, &page, dpi, true, &out, &error)) throw ToolError::failed(error);
    return out;
}

ScriptDetector::~ScriptDetector() {
    static const auto close = entry<Close>("quorvant_ocr_close");
    if (handle_) close(handle_);
}

std::optional<std::string> ScriptDetector::script(const Bitmap& page, int dpi) {
    static const auto open = entry<OsdOpen>("quorvant_ocr_osd_open");
    static const auto detect = entry<OsdScript>("quorvant_ocr_osd_script");
    checkPage(page);
    if (!opened_) {
        opened_ = true;
        handle_ = open(dataFolder().c_str());
    }
    std::string name;
    if (!handle_ || !detect(handle_, &page, dpi, &name)) return std::nullopt;
    return name;
}

PdfWriter::PdfWriter(Engine& engine, const Path& file, const std::string& title, bool textOnly)
    : engine_(engine) {
    static const auto begin = entry<PdfBegin>("quorvant_ocr_pdf_begin");
    const std::string name = file.string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pdf") != 0)
        throw ToolError::failed("Couldn\u2019t write " + file.filename().string() + ".");
    // Tesseract adds the extension itself.
    const std::string base = name.substr(0, name.size() - 4);
    std::string error;
    handle_ =
        begin(engine.handle_, base.c_str(), dataFolder().c_str(), title.c_str(), textOnly, &error);
    if (!handle_) throw ToolError::failed(error);
}

PdfWriter::~PdfWriter() {
    static const auto release = entry<PdfFree>("quorvant_ocr_pdf_free");
    release(handle_);
}

void PdfWriter::addPage(const Bitmap& page, int dpi) {
    static const auto add = entry<PdfAdd>("quorvant_ocr_pdf_add");
    checkPage(page);
    std::string error;
    if (!add(handle_, engine_.handle_, &page, dpi, &error)) throw ToolError::failed(error);
}

void PdfWriter::finish() {
    static const auto end = entry<PdfEnd>("quorvant_ocr_pdf_end");
    if (finished_) return;
    finished_ = true;
    std::string error;
    if (!end(handle_, &error)) throw ToolError::failed(error);
}

}  // namespace quorvant::ocr
