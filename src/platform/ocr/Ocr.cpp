// The OCR layer's light half: the engine and the PDF writer reach tesseract only through the
// functions the ocr module exports, so the library loads on the first recognition.
#include "platform/ocr/Ocr.hpp"

#include "base/LayerRecord.hpp"
#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/ocr/OcrAbi.h"

namespace quorvant::ocr {

namespace {

// Wraps the recognition module's function table in C++ classes for reading lines, words and
// scripts and for building PDFs. Calls that take a page check its buffers first and pass the
// module a view of raw pointers; results and error messages come back in layer::Buffer objects,
// and each status goes through layer::check. Engine, ScriptDetector and PdfWriter each hold a
// module handle that their destructor gives back. A PDF is built by constructing the writer,
// adding pages and then calling finish().
const QuorvantOcrTable& module() {
    // The static is set on the first call and shared afterwards; if that initialisation throws,
    // the next call tries again.
    static const auto& t = layer::table<QuorvantOcrTable>(kOcrModule, QUORVANT_OCR_ABI);
    return t;
}

// The module gets bare pointers without lengths, so sizes must match exactly, with no row padding:
// a 100 x 50 page needs 5000 gray bytes and either no rgb or 15000.
void checkPage(const Bitmap& page) {
    if (page.width < 1 || page.height < 1 ||
        page.gray.size() != static_cast<std::size_t>(page.width) * page.height ||
        (!page.rgb.empty() && page.rgb.size() != page.gray.size() * 3))
        throw ToolError::failed("Text recognition failed.");
}

// Copies no pixels, so the bitmap must outlive the call that uses the view. A null colour pointer
// means the page is gray only.
QuorvantOcrPage view(const Bitmap& page) {
    return {page.width, page.height, page.gray.data(),
            page.rgb.empty() ? nullptr : page.rgb.data()};
}

std::vector<Line> read(void* engine, const Bitmap& page, int dpi, bool words) {
    const QuorvantOcrTable& t = module();
    checkPage(page);
    const QuorvantOcrPage p = view(page);
    layer::Buffer lines(t.header), message(t.header);
    layer::check(t.read(engine, &p, dpi, words, lines.out(), message.out()), message);
    // The buffer holds a 64-bit count followed by that many records. Fields carry no tags, so they
    // must be read in exactly the order and types the module wrote.
    layer::RecordReader r(lines.view());
    std::vector<Line> out;
    const auto count = r.number<std::uint64_t>();
    // Testing bad() on each pass stops a damaged count from growing the vector long after the data
    // has run out.
    for (std::uint64_t i = 0; i < count && !r.bad(); ++i) {
        Line line;
        line.text = r.text();
        line.confidence = r.number<float>();
        line.x = r.number<double>();
        line.y = r.number<double>();
        line.width = r.number<double>();
        line.height = r.number<double>();
        out.push_back(std::move(line));
    }
    if (!r.ok()) layer::throwMismatch(kOcrModule);
    return out;
}

}  // namespace

Engine::Engine(const std::string& languages, bool accurate) {
    const QuorvantOcrTable& t = module();
    layer::Buffer message(t.header);
    layer::check(t.open(layer::span(dataFolder().native()), layer::span(languages), accurate,
                        &handle_, message.out()),
                 message);
}

Engine::~Engine() {
    module().close(handle_);
}

std::vector<Line> Engine::lines(const Bitmap& page, int dpi) {
    return read(handle_, page, dpi, false);
}

std::vector<Line> Engine::words(const Bitmap& page, int dpi) {
    return read(handle_, page, dpi, true);
}

// Hands back the module's result as one string without parsing it into records, unlike read().
std::string Engine::textLayer(const Bitmap& page, int dpi) {
    const QuorvantOcrTable& t = module();
    checkPage(page);
    const QuorvantOcrPage p = view(page);
    layer::Buffer words(t.header), message(t.header);
    layer::check(t.pdf_read(handle_, &p, dpi, words.out(), message.out()), message);
    return words.text();
}

ScriptDetector::~ScriptDetector() {
    // The handle is opened by the first script() call, so it may still be null here.
    if (handle_) module().close(handle_);
}

std::optional<std::string> ScriptDetector::script(const Bitmap& page, int dpi) {
    const QuorvantOcrTable& t = module();
    checkPage(page);
    if (!opened_) {
        // Set before the attempt, so opening is tried once; after a failure, later calls go
        // straight to the handle test below.
        opened_ = true;
        layer::Buffer message(t.header);
        layer::check(t.osd_open(layer::span(dataFolder().native()), &handle_, message.out()),
                     message);
    }
    if (!handle_) return std::nullopt;
    const QuorvantOcrPage p = view(page);
    layer::Buffer name(t.header), message(t.header);
    int named = 0;
    layer::check(t.osd_script(handle_, &p, dpi, &named, name.out(), message.out()), message);
    // A successful call can still find no script, which gives an empty optional and not an error.
    if (!named) return std::nullopt;
    return name.text();
}

PdfWriter::PdfWriter(const Path& file, const std::string& title, bool textOnly) {
    const QuorvantOcrTable& t = module();
    const std::string name = file.string();
    // The comparison is case-sensitive: "scan.pdf" passes and becomes the base "scan", while
    // "scan.PDF" is refused.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pdf") != 0)
        throw ToolError::failed("Couldn\u2019t write " + file.filename().string() + ".");
    // The writer adds the extension itself.
    const std::string base = name.substr(0, name.size() - 4);
    layer::Buffer message(t.header);
    layer::check(t.pdf_begin(layer::span(base), layer::span(dataFolder().native()),
                             layer::span(title), textOnly, &handle_, message.out()),
                 message);
}

// Only frees the handle. It does not call finish(), so the owner must do that to end the document.
PdfWriter::~PdfWriter() {
    module().pdf_free(handle_);
}

void PdfWriter::addPage(const Bitmap& page, int dpi, const std::string& textLayer) {
    const QuorvantOcrTable& t = module();
    checkPage(page);
    const QuorvantOcrPage p = view(page);
    layer::Buffer message(t.header);
    layer::check(t.pdf_add(handle_, &p, dpi, layer::span(textLayer), message.out()), message);
}

void PdfWriter::finish() {
    const QuorvantOcrTable& t = module();
    if (finished_) return;
    // Marked before the call, so pdf_end runs at most once per writer, even when it fails.
    finished_ = true;
    layer::Buffer message(t.header);
    layer::check(t.pdf_end(handle_, message.out()), message);
}

}  // namespace quorvant::ocr
