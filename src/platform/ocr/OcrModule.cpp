// The ocr module: tesseract and leptonica behind a few plain functions, with tesseract's own
// messages sent nowhere. A module of its own, so the library loads only when text is recognised.
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/LayerModule.hpp"
#include "base/LayerRecord.hpp"
#include "platform/ocr/Ocr.hpp"
#include "platform/ocr/OcrAbi.h"

namespace {

using Bitmap = QuorvantOcrPage;
using quorvant::ocr::Line;

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// An 8-bit leptonica picture of the page; leptonica keeps each row in 32-bit words, bytes in
// big-endian order within a word.
PixPtr toPix(const Bitmap& page) {
    PixPtr pix(pixCreate(page.width, page.height, 8));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < page.height; ++y) {
        l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::uint8_t* row = page.gray + static_cast<std::size_t>(y) * page.width;
        for (int x = 0; x < page.width; ++x) SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}

// A 32-bit leptonica picture of the page's colour: red, green and blue in each word's top three
// bytes.
PixPtr toColourPix(const Bitmap& page) {
    PixPtr pix(pixCreate(page.width, page.height, 32));
    if (!pix) return nullptr;
    pixSetSpp(pix.get(), 3);
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < page.height; ++y) {
        l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::uint8_t* row = page.rgb + static_cast<std::size_t>(y) * page.width * 3;
        for (int x = 0; x < page.width; ++x) {
            l_uint32 value = 0;
            composeRGBPixel(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], &value);
            line[x] = value;
        }
    }
    return pix;
}

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

void* openEngine(const char* dataPath, const char* languages, bool accurate, std::string* error) {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Messages and warnings go to the debug file; none reaches our output. Without the
    // dictionaries a fast read skips their word corrections.
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (!accurate) {
        for (const char* dawg : {"load_system_dawg", "load_freq_dawg", "load_punc_dawg",
                                 "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"}) {
            names.emplace_back(dawg);
            values.emplace_back("0");
        }
    }
    if (api->Init(dataPath, languages, tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                  false) != 0) {
        *error = std::string("Text recognition couldn\u2019t start with the languages ") +
                 languages + ".";
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api.release();
}

void closeEngine(void* engine) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    if (api) api->End();
    delete api;
}

bool readPage(void* engine, const Bitmap* page, int dpi, bool words, std::vector<Line>* out,
              std::string* error) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    api->SetImage(page->gray, page->width, page->height, 1, page->width);
    if (dpi > 0) api->SetSourceResolution(dpi);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        *error = "Text recognition failed.";
        return false;
    }
    const auto level = words ? tesseract::RIL_WORD : tesseract::RIL_TEXTLINE;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    const double w = page->width, h = page->height;
    if (it) {
        do {
            if (it->Empty(level)) continue;
            std::unique_ptr<char[]> text(it->GetUTF8Text(level));
            std::string s = trimmed(text.get());
            if (s.empty()) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(level, &left, &top, &right, &bottom)) continue;
            Line line;
            line.text = std::move(s);
            line.confidence = std::clamp(it->Confidence(level) / 100.0f, 0.0f, 1.0f);
            // Tesseract measures from the top-left corner; lines are measured from the
            // bottom-left.
            line.x = left / w;
            line.width = (right - left) / w;
            line.y = 1.0 - bottom / h;
            line.height = (bottom - top) / h;
            out->push_back(std::move(line));
        } while (it->Next(level));
    }
    api->Clear();
    return true;
}

void* openDetector(const char* dataPath) {
    // Script detection is the legacy engine's work, with data of its own ("osd").
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (api->Init(dataPath, "osd", tesseract::OEM_TESSERACT_ONLY, nullptr, 0, &names, &values,
                  false) != 0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    return api.release();
}

bool detectScript(void* engine, const Bitmap* page, int dpi, std::string* script) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    api->SetImage(page->gray, page->width, page->height, 1, page->width);
    if (dpi > 0) api->SetSourceResolution(dpi);
    int degrees = 0;
    float orientationConfidence = 0, scriptConfidence = 0;
    const char* name = nullptr;
    const bool named =
        api->DetectOrientationScript(&degrees, &orientationConfidence, &name, &scriptConfidence) &&
        name && *name;
    if (named) *script = name;
    api->Clear();
    return named;
}

struct PdfJob {
    std::unique_ptr<tesseract::TessPDFRenderer> renderer;
};

void* beginPdf(const char* base, const char* dataPath, const char* title, bool textOnly,
               std::string* error) {
    auto job = std::make_unique<PdfJob>();
    job->renderer = std::make_unique<tesseract::TessPDFRenderer>(base, dataPath, textOnly);
    if (!job->renderer->happy() || !job->renderer->BeginDocument(title)) {
        *error = "Couldn\u2019t begin the searchable PDF.";
        return nullptr;
    }
    return job.release();
}

bool addPdfPage(void* writer, void* engine, const Bitmap* page, int dpi, std::string* error) {
    auto* job = static_cast<PdfJob*>(writer);
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    PixPtr pix = toPix(*page);
    // Text is read from the grey picture; the page shows the colour one when there is one.
    PixPtr shown = !page->rgb ? nullptr : toColourPix(*page);
    bool ok = pix != nullptr && (!page->rgb || shown != nullptr);
    if (ok) {
        api->SetImage(pix.get());
        // The engine keeps the original picture for the PDF and frees it when it is replaced.
        api->SetInputImage(shown ? shown.release() : pix.release());
        api->SetSourceResolution(dpi);
        ok = api->Recognize(nullptr) == 0 && job->renderer->AddImage(api);
    }
    api->Clear();
    api->SetInputImage(nullptr);
    if (!ok) *error = "Text recognition failed.";
    return ok;
}

bool endPdf(void* writer, std::string* error) {
    auto* job = static_cast<PdfJob*>(writer);
    if (!job->renderer->EndDocument() || !job->renderer->happy()) {
        *error = "Couldn\u2019t write the searchable PDF.";
        return false;
    }
    return true;
}

void freePdf(void* writer) {
    delete static_cast<PdfJob*>(writer);
}

using namespace quorvant;

constexpr const char* kFailed = "Text recognition failed.";

// Leptonica writes its errors to standard error; the tools speak for themselves.
void quiet() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
    } catch (...) {
    }
}

int openEntry(QuorvantSpan dataPath, QuorvantSpan languages, int accurate, void** engine,
              QuorvantBuffer* message) {
    quiet();
    *engine = nullptr;
    return layer::guard(message, kFailed, [&] {
        std::string error;
        *engine = openEngine(layer::text(dataPath).c_str(), layer::text(languages).c_str(),
                             accurate != 0, &error);
        return *engine ? QUORVANT_LAYER_OK : layer::refuse(message, error);
    });
}

int readEntry(void* engine, const QuorvantOcrPage* page, int dpi, int words, QuorvantBuffer* lines,
              QuorvantBuffer* message) {
    quiet();
    return layer::guard(message, kFailed, [&] {
        std::vector<Line> found;
        std::string error;
        if (!readPage(engine, page, dpi, words != 0, &found, &error))
            return layer::refuse(message, error);
        layer::RecordWriter w;
        w.number(static_cast<std::uint64_t>(found.size()));
        for (const Line& line : found) {
            w.text(line.text);
            w.number(line.confidence);
            for (double v : {line.x, line.y, line.width, line.height}) w.number(v);
        }
        layer::put(lines, w.bytes());
        return QUORVANT_LAYER_OK;
    });
}

int osdOpenEntry(QuorvantSpan dataPath, void** engine, QuorvantBuffer* message) {
    quiet();
    *engine = nullptr;
    return layer::guard(message, kFailed, [&] {
        *engine = openDetector(layer::text(dataPath).c_str());
        return QUORVANT_LAYER_OK;
    });
}

int osdScriptEntry(void* engine, const QuorvantOcrPage* page, int dpi, int* named,
                   QuorvantBuffer* script, QuorvantBuffer* message) {
    quiet();
    *named = 0;
    return layer::guard(message, kFailed, [&] {
        std::string name;
        *named = detectScript(engine, page, dpi, &name);
        layer::put(script, name);
        return QUORVANT_LAYER_OK;
    });
}

int pdfBeginEntry(QuorvantSpan base, QuorvantSpan dataPath, QuorvantSpan title, int textOnly,
                  void** writer, QuorvantBuffer* message) {
    quiet();
    *writer = nullptr;
    return layer::guard(message, "Couldn\u2019t begin the searchable PDF.", [&] {
        std::string error;
        *writer = beginPdf(layer::text(base).c_str(), layer::text(dataPath).c_str(),
                           layer::text(title).c_str(), textOnly != 0, &error);
        return *writer ? QUORVANT_LAYER_OK : layer::refuse(message, error);
    });
}

int pdfAddEntry(void* writer, void* engine, const QuorvantOcrPage* page, int dpi,
                QuorvantBuffer* message) {
    quiet();
    return layer::guard(message, kFailed, [&] {
        std::string error;
        return addPdfPage(writer, engine, page, dpi, &error) ? QUORVANT_LAYER_OK
                                                             : layer::refuse(message, error);
    });
}

int pdfEndEntry(void* writer, QuorvantBuffer* message) {
    return layer::guard(message, "Couldn\u2019t write the searchable PDF.", [&] {
        std::string error;
        return endPdf(writer, &error) ? QUORVANT_LAYER_OK : layer::refuse(message, error);
    });
}

const QuorvantOcrTable kTable = {
    {QUORVANT_OCR_ABI, sizeof(QuorvantOcrTable), layer::freeBuffer},
    openEntry,
    closeEngine,
    readEntry,
    osdOpenEntry,
    osdScriptEntry,
    pdfBeginEntry,
    pdfAddEntry,
    pdfEndEntry,
    freePdf,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantLayerHeader* quorvant_layer_table() {
    return &kTable.header;
}
