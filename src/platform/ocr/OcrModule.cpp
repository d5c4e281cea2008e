// The ocr module: tesseract and leptonica behind a few plain functions, with tesseract's own
// messages sent nowhere. A module of its own, so the library loads only when text is recognised.
#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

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

// "Couldn’t write the searchable PDF: No space left on device." (the program's own sentences
// say the system's reason the same way); the sentence alone without one.
std::string withReason(const std::string& sentence, int err) {
    if (err == 0) return sentence;
    return sentence.substr(0, sentence.size() - 1) + ": " + std::strerror(err) + ".";
}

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

// ---- Searchable PDF ---------------------------------------------------------------------------

// Numbers in PDF syntax: at most three decimals, a point whatever the locale.
std::string number(double v) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    if (ec != std::errc()) return "0";
    std::string s(buffer, end);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// The UTF-16 code units of UTF-8 text, as big-endian hex; invalid bytes become U+FFFD. `units`
// counts them.
std::string utf16Hex(std::string_view text, std::size_t* units) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    std::size_t count = 0;
    const auto unit = [&](unsigned u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(u >> shift) & 15];
        ++count;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 0;
        char32_t cp = 0xFFFD;
        if (length > 0 && i + length <= text.size()) {
            cp = length == 1 ? c : c & (0x7F >> length);
            bool ok = true;
            for (int k = 1; k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                ok = ok && (next & 0xC0) == 0x80;
                cp = (cp << 6) | (next & 0x3F);
            }
            if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
            i += ok ? length : 1;
        } else {
            ++i;
        }
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    if (units) *units = count;
    return out;
}

// Bytes zlib-compressed by leptonica; empty when they couldn't be.
std::string deflated(std::string_view data) {
    size_t size = 0;
    l_uint8* packed =
        zlibCompress(reinterpret_cast<const l_uint8*>(data.data()), data.size(), &size);
    if (!packed) return {};
    std::string out(reinterpret_cast<const char*>(packed), size);
    lept_free(packed);
    return out;
}

// The text layer's font: every character one glyph that draws nothing, half an em wide, read
// back as its own UTF-16 code (tesseract's GlyphLessFont, embedded when its data has it).
constexpr const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
    "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
// A glyph's width in thousandths of the font size.
constexpr double kGlyphWidth = 500;
constexpr int kJpegQuality = 85;

// The PDF matrix that applies `first`, then `second` (both a b c d e f).
std::array<double, 6> then(const std::array<double, 6>& first,
                           const std::array<double, 6>& second) {
    const auto& [a, b, c, d, e, f] = first;
    const auto& [p, q, r, t, u, v] = second;
    return {a * p + b * r, a * q + b * t,     c * p + d * r,
            c * q + d * t, e * p + f * r + u, e * q + f * t + v};
}

// A searchable PDF written one page at a time: each page is its picture with every recognised
// word over it in invisible text. A word starts at its box's left edge and is stretched
// (horizontal scaling) to its box's width; the words of a line share the line's baseline and a
// size as tall as the line, so what a reader selects, finds or blacks out is the ink itself.
class SearchablePdf {
  public:
    SearchablePdf(const std::string& path, const std::string& fontFile, std::string title,
                  bool textOnly)
        : file_(std::fopen(path.c_str(), "wbe")), title_(std::move(title)), textOnly_(textOnly) {
        if (!file_) {
            error_ = errno;
            return;
        }
        write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
        for (int n = 1; n <= 3; ++n) reserve();  // catalog, page tree, information
        writeFont(fontFile);
    }
    ~SearchablePdf() {
        if (file_) std::fclose(file_);
    }
    SearchablePdf(const SearchablePdf&) = delete;
    SearchablePdf& operator=(const SearchablePdf&) = delete;

    bool good() const { return file_ && good_; }
    // Why the file couldn't be made or written (errno); 0 while nothing failed there.
    int error() const { return error_; }

    // A page showing the picture `shown` (grey or colour) at `dpi`, with `layer`, the text
    // operators textLayer made of the page's recognised words.
    bool addPage(Pix* shown, int dpi, std::string_view layer) {
        if (!good()) return false;
        const double scale = 72.0 / dpi;
        const double width = pixGetWidth(shown) * scale, height = pixGetHeight(shown) * scale;
        std::string content;
        const int image = textOnly_ ? 0 : reserve();
        if (image) {
            l_uint8* jpeg = nullptr;
            size_t size = 0;
            if (pixWriteMemJpeg(&jpeg, &size, shown, kJpegQuality, 0) != 0 || !jpeg) return false;
            const std::string bytes(reinterpret_cast<const char*>(jpeg), size);
            lept_free(jpeg);
            stream(image,
                   "/Type /XObject /Subtype /Image /Width " + std::to_string(pixGetWidth(shown)) +
                       " /Height " + std::to_string(pixGetHeight(shown)) + " /ColorSpace " +
                       (pixGetDepth(shown) == 32 ? "/DeviceRGB" : "/DeviceGray") +
                       " /BitsPerComponent 8 /Filter /DCTDecode",
                   bytes);
            content += "q " + number(width) + " 0 0 " + number(height) + " 0 0 cm /Im0 Do Q\n";
        }
        content += "BT\n3 Tr\n";
        content += layer;
        content += "ET\n";
        const int contents = reserve();
        const std::string packed = deflated(content);
        if (packed.empty())
            stream(contents, "", content);
        else
            stream(contents, "/Filter /FlateDecode", packed);
        const int page = reserve();
        pages_.push_back(page);
        object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + " " +
                         number(height) + "] /Contents " + ref(contents) + " /Resources << " +
                         (image ? "/XObject << /Im0 " + ref(image) + " >> " : std::string()) +
                         "/Font << /F0 " + ref(font_) + " >> >> >>");
        return good();
    }

    // The page tree, catalogue, information and cross-references.
    bool finish() {
        if (!good()) return false;
        std::string kids;
        for (int page : pages_) kids += ref(page) + " ";
        object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages_.size()) +
                      " >>");
        object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        object(3, "<< /Title <FEFF" + utf16Hex(title_, nullptr) + "> >>");
        const long xref = offset_;
        std::string table =
            "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (long at : offsets_) {
            char line[32];
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", at);
            table += line;
        }
        write(table);
        write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
              " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
        if (good_ && std::fflush(file_) != 0) fail(errno);
        if (good_ && std::ferror(file_)) fail(EIO);
        // The bytes reach the disk here, so a write it refuses late fails the file.
        if (good_ && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) fail(errno);
        const bool closed = std::fclose(file_) == 0;
        if (!closed && good_) fail(errno);
        file_ = nullptr;
        return good_;
    }

  private:
    void write(std::string_view bytes) {
        if (!file_ || !good_) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            fail(errno != 0 ? errno : EIO);
        offset_ += static_cast<long>(bytes.size());
    }
    void fail(int err) {
        good_ = false;
        if (error_ == 0) error_ = err;
    }
    int reserve() {
        offsets_.push_back(0);
        return static_cast<int>(offsets_.size());
    }
    static std::string ref(int n) { return std::to_string(n) + " 0 R"; }
    void object(int n, std::string_view body) {
        offsets_[n - 1] = offset_;
        write(std::to_string(n) + " 0 obj\n");
        write(body);
        write("\nendobj\n");
    }
    void stream(int n, const std::string& dictionary, std::string_view data) {
        offsets_[n - 1] = offset_;
        write(std::to_string(n) + " 0 obj\n<< " + dictionary + " /Length " +
              std::to_string(data.size()) + " >>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }

    void writeFont(const std::string& fontFile) {
        std::string glyphs;
        if (FILE* f = std::fopen(fontFile.c_str(), "rbe")) {
            char buffer[4096];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && glyphs.size() < (1 << 20))
                glyphs.append(buffer, got);
            std::fclose(f);
        }
        font_ = reserve();
        const int cidFont = reserve(), cidToGid = reserve(), toUnicode = reserve(),
                  descriptor = reserve();
        const int program = glyphs.empty() ? 0 : reserve();
        object(font_,
               "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding "
               "/Identity-H /DescendantFonts [ " +
                   ref(cidFont) + " ] /ToUnicode " + ref(toUnicode) + " >>");
        object(cidFont,
               "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont "
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
               ">> /FontDescriptor " +
                   ref(descriptor) + " /CIDToGIDMap " + ref(cidToGid) + " /DW " +
                   number(kGlyphWidth) + " >>");
        // Every code draws glyph 1, the font's one empty glyph.
        std::string map(std::size_t{65536} * 2, '\0');
        for (std::size_t i = 1; i < map.size(); i += 2) map[i] = 1;
        const std::string packed = deflated(map);
        if (packed.empty())
            stream(cidToGid, "", map);
        else
            stream(cidToGid, "/Filter /FlateDecode", packed);
        stream(toUnicode, "", kToUnicode);
        object(descriptor,
               "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 "
               "/FontBBox [ 0 0 " +
                   number(kGlyphWidth) +
                   " 1000 ] /ItalicAngle 0 "
                   "/Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80" +
                   (program ? " /FontFile2 " + ref(program) : std::string()) + " >>");
        if (program) stream(program, "/Length1 " + std::to_string(glyphs.size()), glyphs);
    }

  public:
    // The words recognised in `api` as text operators, in points from the bottom-left corner of
    // a page `height` points tall whose pixels are `scale` points each. Made apart from the file,
    // so that pages are recognised on several threads and added in order.
    //
    // `turn` carries the words from the picture tesseract read to the page: points of the page
    // the picture was turned from (as a PDF matrix a b c d e f), the identity when it was read as
    // it stands.
    static std::string textLayer(tesseract::TessBaseAPI* api, double scale, double height,
                                 const std::array<double, 6>& turn = {1, 0, 0, 1, 0, 0}) {
        std::string out;
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it) return out;
        const auto level = tesseract::RIL_WORD;
        double size = -1;
        do {
            if (it->Empty(level)) continue;
            std::unique_ptr<char[]> text(it->GetUTF8Text(level));
            const std::string word = trimmed(text.get());
            int left = 0, top = 0, right = 0, bottom = 0;
            int lineLeft = 0, lineTop = 0, lineRight = 0, lineBottom = 0;
            if (word.empty() || !it->BoundingBox(level, &left, &top, &right, &bottom) ||
                !it->BoundingBox(tesseract::RIL_TEXTLINE, &lineLeft, &lineTop, &lineRight,
                                 &lineBottom) ||
                right <= left)
                continue;
            std::size_t units = 0;
            std::string hex = utf16Hex(word, &units);
            if (units == 0) continue;
            // The line's height, whole, from its highest ascender to its lowest descender.
            const double lineSize = std::max(lineBottom - lineTop, 1) * scale;
            if (lineSize != size) {
                size = lineSize;
                out += "/F0 " + number(size) + " Tf\n";
            }
            const double width = (right - left) * scale;
            const double stretch = 100 * width / (units * kGlyphWidth / 1000 * size);
            // A space after each word but a line's last, so readers that copy by characters
            // keep the words apart; it lies past the word's box.
            if (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, level)) hex += "0020";
            // A right-to-left word (Arabic, Hebrew) runs leftward from its box's right edge,
            // its characters in reading order.
            const bool leftward = it->WordDirection() == tesseract::DIR_RIGHT_TO_LEFT;
            const std::array<double, 6> at = {
                leftward ? -1.0 : 1.0,      0, 0, 1, (leftward ? right : left) * scale,
                height - lineBottom * scale};
            std::string matrix;
            for (double v : then(at, turn)) matrix += number(v) + " ";
            out += matrix + "Tm " + number(stretch) + " Tz [ <" + hex + "> ] TJ\n";
        } while (it->Next(level));
        return out;
    }

  private:
    FILE* file_ = nullptr;
    bool good_ = true;
    int error_ = 0;
    long offset_ = 0;
    std::vector<long> offsets_;
    std::vector<int> pages_;
    int font_ = 0;
    std::string title_;
    bool textOnly_ = false;
};

void* beginPdf(const char* base, const char* dataPath, const char* title, bool textOnly,
               std::string* error) {
    auto job = std::make_unique<SearchablePdf>(std::string(base) + ".pdf",
                                               std::string(dataPath) + "/pdf.ttf", title, textOnly);
    if (!job->good()) {
        *error = withReason("Couldn\u2019t begin the searchable PDF.", job->error());
        return nullptr;
    }
    return job.release();
}

// How many quarter turns clockwise stand the page's text upright, as tesseract's orientation
// detection tells it (its own engine, made on first use on each thread); 0 when the page reads as
// it stands, or its data (osd) is not installed, or the page holds too little text to tell.
int quarterTurns(const char* dataPath, Pix* pix, int dpi) {
    thread_local std::unique_ptr<tesseract::TessBaseAPI> detector;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        detector.reset(static_cast<tesseract::TessBaseAPI*>(openDetector(dataPath)));
    }
    if (!detector) return 0;
    detector->SetImage(pix);
    detector->SetSourceResolution(dpi);
    int degrees = 0;
    float orientationConfidence = 0, scriptConfidence = 0;
    const char* script = nullptr;
    const bool told = detector->DetectOrientationScript(&degrees, &orientationConfidence, &script,
                                                        &scriptConfidence);
    detector->Clear();
    if (!told) return 0;
    // The text stands turned `degrees` clockwise: the quarter turns that make a whole turn of
    // them stand it upright.
    return ((4 - degrees / 90) % 4 + 4) % 4;
}

// How well tesseract read the page: each word's letters weighed by its confidence. A reading of
// text standing on its side or on its head is mostly unsure.
double readingScore(tesseract::TessBaseAPI* api) {
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    double score = 0;
    if (!it) return score;
    do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        score += it->Confidence(tesseract::RIL_WORD) / 100.0 * std::strlen(text ? text.get() : "");
    } while (it->Next(tesseract::RIL_WORD));
    return score;
}

// The matrix that carries points of a page picture turned `quarters` quarter turns clockwise
// (width × height points once turned) back to the page as it stands.
std::array<double, 6> turnedBack(int quarters, double width, double height) {
    switch (quarters) {
        case 1:  // the page is `height` wide and `width` tall
            return {0, 1, -1, 0, height, 0};
        case 2:
            return {-1, 0, 0, -1, width, height};
        case 3:
            return {0, -1, 1, 0, 0, width};
        default:
            return {1, 0, 0, 1, 0, 0};
    }
}

// Recognises the page for the searchable PDF: its words as the text layer's operators, each laid
// along its line as the page shows it. A page whose text stands on its side or on its head (a
// scan placed upright on a page that /Rotate turns, or a photo taken sideways) is read turned
// upright, when that reads better than the page as it stands.
bool recognisePdfPage(void* engine, const Bitmap* page, int dpi, std::string* layer,
                      std::string* error) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    PixPtr pix = toPix(*page);
    bool ok = pix != nullptr && dpi > 0;
    const double scale = 72.0 / std::max(dpi, 1);
    const auto read = [&](Pix* picture) {
        api->SetImage(picture);
        api->SetSourceResolution(dpi);
        return api->Recognize(nullptr) == 0;
    };
    if (ok) {
        const int quarters = quarterTurns(api->GetDatapath(), pix.get(), dpi);
        PixPtr upright(quarters ? pixRotateOrth(pix.get(), quarters) : nullptr);
        double uprightScore = -1;
        std::string uprightLayer;
        if (upright && read(upright.get())) {
            uprightScore = readingScore(api);
            const double width = pixGetWidth(upright.get()) * scale;
            const double height = pixGetHeight(upright.get()) * scale;
            uprightLayer =
                SearchablePdf::textLayer(api, scale, height, turnedBack(quarters, width, height));
            api->Clear();
        }
        ok = read(pix.get());
        if (ok) {
            // Text on its side may read either way round (tesseract finds lines of upright
            // letters standing on top of each other), so the turned reading wins unless the
            // page as it stands reads clearly better.
            if (uprightScore >= 0 && readingScore(api) <= 1.25 * uprightScore)
                *layer = std::move(uprightLayer);
            else
                *layer = SearchablePdf::textLayer(api, scale, pixGetHeight(pix.get()) * scale);
        }
    }
    api->Clear();
    if (!ok) *error = "Text recognition failed.";
    return ok;
}

// The page's lines (or words), read as its text stands: a page whose text stands on its side or
// on its head is read turned upright when that reads better, and the boxes are those of the page
// so turned, in which its lines follow each other as they are read.
bool readPage(void* engine, const Bitmap* page, int dpi, bool words, std::vector<Line>* out,
              std::string* error) {
    auto* api = static_cast<tesseract::TessBaseAPI*>(engine);
    PixPtr pix = toPix(*page);
    if (!pix) {
        *error = "Text recognition failed.";
        return false;
    }
    const auto read = [&](Pix* picture) {
        api->SetImage(picture);
        if (dpi > 0) api->SetSourceResolution(dpi);
        return api->Recognize(nullptr) == 0;
    };
    const auto level = words ? tesseract::RIL_WORD : tesseract::RIL_TEXTLINE;
    // The lines tesseract found in the picture it read, `w` × `h` pixels.
    const auto collect = [&](double w, double h) {
        std::vector<Line> found;
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it) return found;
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
            found.push_back(std::move(line));
        } while (it->Next(level));
        return found;
    };
    const int quarters = quarterTurns(api->GetDatapath(), pix.get(), dpi > 0 ? dpi : 300);
    PixPtr upright(quarters ? pixRotateOrth(pix.get(), quarters) : nullptr);
    double uprightScore = -1;
    std::vector<Line> uprightLines;
    if (upright && read(upright.get())) {
        uprightScore = readingScore(api);
        uprightLines = collect(pixGetWidth(upright.get()), pixGetHeight(upright.get()));
        api->Clear();
    }
    if (!read(pix.get())) {
        api->Clear();
        *error = "Text recognition failed.";
        return false;
    }
    // As for a searchable page: the turned reading wins unless the page as it stands reads
    // clearly better.
    if (uprightScore >= 0 && readingScore(api) <= 1.25 * uprightScore)
        *out = std::move(uprightLines);
    else
        *out = collect(page->width, page->height);
    api->Clear();
    return true;
}

bool addPdfPage(void* writer, const Bitmap* page, int dpi, std::string_view layer,
                std::string* error) {
    auto* job = static_cast<SearchablePdf*>(writer);
    // The page shows the colour picture when there is one, else the grey one.
    PixPtr shown = !page->rgb ? toPix(*page) : toColourPix(*page);
    const bool ok = shown != nullptr && dpi > 0 && job->addPage(shown.get(), dpi, layer);
    // A page the file couldn't take is a failed write, not a failed recognition.
    if (!ok)
        *error = job->error() != 0
                     ? withReason("Couldn\u2019t write the searchable PDF.", job->error())
                     : std::string("Text recognition failed.");
    return ok;
}

bool endPdf(void* writer, std::string* error) {
    auto* job = static_cast<SearchablePdf*>(writer);
    if (!job->finish()) {
        *error = withReason("Couldn\u2019t write the searchable PDF.", job->error());
        return false;
    }
    return true;
}

void freePdf(void* writer) {
    delete static_cast<SearchablePdf*>(writer);
}

using namespace quorvant;

constexpr const char* kFailed = "Text recognition failed.";

// Leptonica writes its errors to standard error; the tools speak for themselves. And tesseract
// recognises with one thread: its OpenMP regions ask for four to ten threads each, whose waits
// spin, so on a machine already busy they fight each other and every other program for the cores
// (a three-page read took thirty times as long beside eight busy processes). Pages are spread
// over the program's own workers instead. OpenMP keeps these settings for each thread, so every
// entry that runs tesseract makes them on the thread it runs on: with dynamic adjustment on and
// one thread asked for, a region's own request for more is bounded to that one.
void quiet() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
    } catch (...) {
    }
    omp_set_dynamic(1);
    omp_set_num_threads(1);
}

int openEntry(QuorvantBytes dataPath, QuorvantBytes languages, int accurate, void** engine,
              QuorvantBuffer* message) {
    quiet();
    *engine = nullptr;
    return layer::guard(message, kFailed, [&] {
        std::string error;
        *engine = openEngine(layer::text(dataPath).c_str(), layer::text(languages).c_str(),
                             accurate != 0, &error);
        return *engine ? QUORVANT_STATUS_OK : layer::refuse(message, error);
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
        return QUORVANT_STATUS_OK;
    });
}

int osdOpenEntry(QuorvantBytes dataPath, void** engine, QuorvantBuffer* message) {
    quiet();
    *engine = nullptr;
    return layer::guard(message, kFailed, [&] {
        *engine = openDetector(layer::text(dataPath).c_str());
        return QUORVANT_STATUS_OK;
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
        return QUORVANT_STATUS_OK;
    });
}

int pdfBeginEntry(QuorvantBytes base, QuorvantBytes dataPath, QuorvantBytes title, int textOnly,
                  void** writer, QuorvantBuffer* message) {
    quiet();
    *writer = nullptr;
    return layer::guard(message, "Couldn\u2019t begin the searchable PDF.", [&] {
        std::string error;
        *writer = beginPdf(layer::text(base).c_str(), layer::text(dataPath).c_str(),
                           layer::text(title).c_str(), textOnly != 0, &error);
        return *writer ? QUORVANT_STATUS_OK : layer::refuse(message, error);
    });
}

int pdfReadEntry(void* engine, const QuorvantOcrPage* page, int dpi, QuorvantBuffer* words,
                 QuorvantBuffer* message) {
    quiet();
    return layer::guard(message, kFailed, [&] {
        std::string error, found;
        if (!recognisePdfPage(engine, page, dpi, &found, &error))
            return layer::refuse(message, error);
        layer::put(words, found);
        return QUORVANT_STATUS_OK;
    });
}

int pdfAddEntry(void* writer, const QuorvantOcrPage* page, int dpi, QuorvantBytes words,
                QuorvantBuffer* message) {
    quiet();
    return layer::guard(message, kFailed, [&] {
        std::string error;
        return addPdfPage(writer, page, dpi, layer::view(words), &error)
                   ? QUORVANT_STATUS_OK
                   : layer::refuse(message, error);
    });
}

int pdfEndEntry(void* writer, QuorvantBuffer* message) {
    return layer::guard(message, "Couldn\u2019t write the searchable PDF.", [&] {
        std::string error;
        return endPdf(writer, &error) ? QUORVANT_STATUS_OK : layer::refuse(message, error);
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
    pdfReadEntry,
    pdfAddEntry,
    pdfEndEntry,
    freePdf,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
