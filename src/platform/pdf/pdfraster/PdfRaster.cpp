#include "platform/pdf/PdfRaster.hpp"

#include <Error.h>
#include <GlobalParams.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/GooString.h>
#include <jpeglib.h>
#include <png.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"
#include "platform/fonts/FontConfig.hpp"
#include "platform/pdf/PopplerShared.hpp"

namespace quorvant {

namespace {

void quiet(const std::string&, void*) {}

// libpng and libjpeg report errors by jumping back to the last setjmp. Each step below sets its
// own and holds nothing that needs destroying, so a jump leaves no C++ object behind.

struct PngOut {
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool pngStart(PngOut& out, std::FILE* file, int width, int height, double dpi) {
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!out.png) return false;
    out.info = png_create_info_struct(out.png);
    if (!out.info) return false;
    if (setjmp(png_jmpbuf(out.png))) return false;
    png_init_io(out.png, file);
    png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Rendered pages are mostly flat colour, where filtering buys little and costs time.
    png_set_filter(out.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // pHYs holds pixels per metre.
    const double perMetre = std::round(dpi / 0.0254);
    if (perMetre >= 1 && perMetre <= 2147483647.0) {
        const auto ppm = static_cast<png_uint_32>(perMetre);
        png_set_pHYs(out.png, out.info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    png_write_info(out.png, out.info);
    return true;
}

bool pngRows(PngOut& out, const std::uint8_t* rows, int count, std::size_t stride) {
    if (setjmp(png_jmpbuf(out.png))) return false;
    for (int y = 0; y < count; ++y)
        png_write_row(out.png, const_cast<png_bytep>(rows + static_cast<std::size_t>(y) * stride));
    return true;
}

bool pngFinish(PngOut& out) {
    if (setjmp(png_jmpbuf(out.png))) return false;
    png_write_end(out.png, out.info);
    return true;
}

void pngDrop(PngOut& out) {
    if (out.png) png_destroy_write_struct(&out.png, out.info ? &out.info : nullptr);
}

struct JpegOut {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    std::jmp_buf jump;
    bool made = false;
};

void jpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegOut*>(cinfo->client_data)->jump, 1);
}

void jpegMessage(j_common_ptr, int) {}

bool jpegStart(JpegOut& out, std::FILE* file, int width, int height, double dpi, int quality) {
    out.cinfo.err = jpeg_std_error(&out.err);
    out.err.error_exit = jpegError;
    out.err.emit_message = jpegMessage;
    out.cinfo.client_data = &out;
    if (setjmp(out.jump)) return false;
    jpeg_create_compress(&out.cinfo);
    out.made = true;
    jpeg_stdio_dest(&out.cinfo, file);
    out.cinfo.image_width = static_cast<JDIMENSION>(width);
    out.cinfo.image_height = static_cast<JDIMENSION>(height);
    out.cinfo.input_components = 3;
    out.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&out.cinfo);
    jpeg_set_quality(&out.cinfo, std::clamp(quality, 1, 100), TRUE);
    // Full colour resolution at high quality: text edges keep their colour.
    if (quality >= 90)
        for (int c = 0; c < out.cinfo.num_components; ++c) {
            out.cinfo.comp_info[c].h_samp_factor = 1;
            out.cinfo.comp_info[c].v_samp_factor = 1;
        }
    // JFIF density holds whole dots per inch up to 65535.
    out.cinfo.write_JFIF_header = TRUE;
    const double density = std::round(dpi);
    if (density >= 1) {
        out.cinfo.density_unit = 1;
        out.cinfo.X_density = out.cinfo.Y_density = static_cast<UINT16>(std::min(density, 65535.0));
    }
    jpeg_start_compress(&out.cinfo, TRUE);
    return true;
}

bool jpegRows(JpegOut& out, const std::uint8_t* rows, int count, std::size_t stride) {
    if (setjmp(out.jump)) return false;
    for (int y = 0; y < count; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + static_cast<std::size_t>(y) * stride);
        jpeg_write_scanlines(&out.cinfo, &row, 1);
    }
    return true;
}

bool jpegFinish(JpegOut& out) {
    if (setjmp(out.jump)) return false;
    jpeg_finish_compress(&out.cinfo);
    return true;
}

void jpegDrop(JpegOut& out) {
    if (out.made) jpeg_destroy_compress(&out.cinfo);
}

// One image file being written row by row.
class RowFile {
  public:
    RowFile(const Path& to, const std::string& shown, PdfRasterFormat format, int width, int height,
            double dpi, int quality)
        : to_(to), shown_(shown), format_(format) {
        file_ = std::fopen(to.c_str(), "wb");
        if (!file_)
            throw ToolError::failed(withReason("Couldn\u2019t create " + shown_ + ".", errno));
        const bool ok = format_ == PdfRasterFormat::png
                            ? pngStart(png_, file_, width, height, dpi)
                            : jpegStart(jpeg_, file_, width, height, dpi, quality);
        if (!ok) fail();
    }
    ~RowFile() {
        drop();
        if (file_) std::fclose(file_);
    }
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    void rows(const std::uint8_t* data, int count, std::size_t stride) {
        const bool ok = format_ == PdfRasterFormat::png ? pngRows(png_, data, count, stride)
                                                        : jpegRows(jpeg_, data, count, stride);
        if (!ok) fail();
    }

    void finish() {
        const bool ok = format_ == PdfRasterFormat::png ? pngFinish(png_) : jpegFinish(jpeg_);
        drop();
        std::FILE* f = file_;
        file_ = nullptr;
        const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
        const int err = flushed ? 0 : errno;
        if (std::fclose(f) != 0 || !ok || !flushed) {
            throw ToolError::failed(withReason("Couldn\u2019t write " + shown_ + ".",
                                               writeFailure(to_, err != 0 ? err : errno)));
        }
    }

  private:
    [[noreturn]] void fail() {
        throw ToolError::failed(
            withReason("Couldn\u2019t write " + shown_ + ".", writeFailure(to_, errno)));
    }
    void drop() {
        if (format_ == PdfRasterFormat::png)
            pngDrop(png_);
        else
            jpegDrop(jpeg_);
        png_ = {};
        jpeg_.made = false;
    }

    Path to_;
    std::string shown_;
    PdfRasterFormat format_;
    std::FILE* file_ = nullptr;
    PngOut png_;
    JpegOut jpeg_;
};

// What a page may ask of the renderer before it is drawn: a tiny file can declare a picture of
// billions of pixels or inflate to gigabytes of drawing instructions, and either would keep
// the renderer busy for many minutes.
constexpr double kMostPicturePixels = 256.0 * 1000 * 1000;
constexpr std::size_t kMostContentBytes = std::size_t(256) << 20;
constexpr int kDeepestForm = 12;

std::string pageWord(int index) {
    return "Page " + std::to_string(index + 1);
}

// Walks a page's resources and drawing instructions without drawing anything: the size each
// picture declares, and the instructions decoded up to the bound, forms included once each.
class PageCost {
  public:
    PageCost(int index, const std::stop_token& stop) : index_(index), stop_(stop) {}

    void resources(const Object& dict, int depth) {
        if (!dict.isDict() || depth > kDeepestForm) return;
        const Object xobjects = dict.dictLookup("XObject");
        if (!xobjects.isDict()) return;
        Dict* all = xobjects.getDict();
        for (int i = 0; i < all->getLength(); ++i) {
            const Object& ref = all->getValNF(i);
            if (ref.isRef() && !seen_.insert({ref.getRef().num, ref.getRef().gen}).second) continue;
            const Object item = all->getVal(i);
            if (!item.isStream()) continue;
            Dict* info = item.streamGetDict();
            const Object subtype = info->lookup("Subtype");
            if (subtype.isName("Image")) {
                const Object w = info->lookup("Width");
                const Object h = info->lookup("Height");
                if (w.isNum() && h.isNum() &&
                    std::fabs(w.getNum()) * std::fabs(h.getNum()) > kMostPicturePixels)
                    throw ToolError::invalidInput(
                        pageWord(index_) +
                        " holds a picture larger than the 256 megapixels an image may have.");
            } else if (subtype.isName("Form")) {
                content(item);
                resources(info->lookup("Resources"), depth + 1);
            }
        }
    }

    // One content stream, or an array of them.
    void content(const Object& stream) {
        if (stream.isArray()) {
            for (int i = 0; i < stream.arrayGetLength(); ++i) content(stream.arrayGet(i));
            return;
        }
        if (!stream.isStream()) return;
        Stream* str = stream.getStream();
        str->reset();
        unsigned char buffer[65536];
        int n;
        while ((n = str->doGetChars(sizeof buffer, buffer)) > 0) {
            bytes_ += static_cast<std::size_t>(n);
            if (bytes_ > kMostContentBytes || stop_.stop_requested()) {
                str->close();
                if (stop_.stop_requested()) return;
                throw ToolError::invalidInput(
                    pageWord(index_) +
                    " holds more than 256 MB of drawing instructions, far more than a page needs.");
            }
        }
        str->close();
    }

  private:
    int index_;
    const std::stop_token& stop_;
    std::size_t bytes_ = 0;
    std::set<std::pair<int, int>> seen_;
};

// poppler's own reports, while a document of its own is open for a look at its trees.
void quietCore(ErrorCategory, Goffset, const char*) {}

// The file as poppler's own document, refused when one of its trees is too deep or too large;
// none when poppler can't open it. Called while a GlobalParamsIniter holds poppler's settings,
// which its documents read, as each of poppler's interfaces holds them for its own documents.
std::unique_ptr<PDFDoc> coreChecked(const Path& file, const std::string& password) {
    std::optional<GooString> key;
    if (!password.empty()) key.emplace(password);
    auto core = std::make_unique<PDFDoc>(std::make_unique<GooString>(file.c_str()), key, key);
    if (!core->isOk()) return nullptr;
    if (const auto fault = popplershared::treeFault(*core))
        throw pdftrees::refusal(file.filename().string(), *fault);
    return core;
}

bool stopAsked(void* stop) {
    return static_cast<const std::stop_token*>(stop)->stop_requested();
}

}  // namespace

struct PdfRaster::Impl {
    std::unique_ptr<poppler::document> doc;
    // The same file for the renderer itself, which stops between drawing instructions when asked.
    std::unique_ptr<PDFDoc> core;
};

PdfRaster::PdfRaster(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfRaster::~PdfRaster() = default;
PdfRaster::PdfRaster(PdfRaster&&) noexcept = default;

PdfRaster PdfRaster::open(const Path& file, const std::string& password) {
    auto impl = std::make_unique<Impl>();
    impl->doc = popplershared::open(file, password, &impl->core);
    return PdfRaster(std::move(impl));
}

int PdfRaster::pageCount() const {
    return impl_->doc->pages();
}

namespace popplershared {

void start() {
    static std::once_flag once;
    // poppler reports every oddity of a damaged file on standard error; the tools speak for
    // themselves.
    std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
    // Poppler looks up a font a page names but doesn't carry while it draws the page, on
    // whichever thread draws it.
    fontconfig::settle();
}

std::unique_ptr<poppler::document> open(const Path& file, const std::string& password,
                                        std::unique_ptr<PDFDoc>* core) {
    pdfCheckReadable(file);
    start();
    const GlobalParamsIniter params(quietCore);
    std::unique_ptr<PDFDoc> checked = coreChecked(file, password);
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_file(file.string(), password, password));
    const std::string name = file.filename().string();
    if (!doc) throw ToolError::invalidInput("Can\u2019t open \u201c" + name + "\u201d as a PDF.");
    // poppler keeps a file it could not decrypt open, locked.
    if (doc->is_locked())
        throw ToolError::invalidInput("\u201c" + name +
                                      "\u201d is password protected. Enter its password.");
    if (doc->pages() <= 0) throw pdfNoPages(file);
    // A count poppler believes but whose first page it can't make (a count that lies by billions)
    // is a page that can't be read, not a document without pages.
    if (!std::unique_ptr<poppler::page>(doc->create_page(0))) throw pdfPageUnopened(0);
    // Kept past `params`: the document just loaded holds poppler's settings now.
    if (core) {
        if (!checked)
            throw ToolError::invalidInput("Can\u2019t open \u201c" + name + "\u201d as a PDF.");
        *core = std::move(checked);
    }
    return doc;
}

void checkTrees(const Path& file, const std::string& password) {
    pdfCheckReadable(file);
    start();
    const GlobalParamsIniter params(quietCore);
    coreChecked(file, password);
}

std::optional<PdfSize> pageSize(const poppler::document& doc, int index) {
    if (index < 0 || index >= doc.pages()) return std::nullopt;
    std::unique_ptr<poppler::page> page(doc.create_page(index));
    if (!page) return std::nullopt;
    poppler::rectf r = page->page_rect(poppler::crop_box);
    PdfSize size{std::fabs(r.width()), std::fabs(r.height())};
    const auto o = page->orientation();
    if (o == poppler::page::landscape || o == poppler::page::seascape)
        std::swap(size.width, size.height);
    return size;
}

}  // namespace popplershared

std::optional<PdfSize> PdfRaster::pageSize(int index) const {
    return popplershared::pageSize(*impl_->doc, index);
}

PdfRaster::Written PdfRaster::write(int index, double dpi, PdfRasterFormat format, int quality,
                                    const Path& to, const std::string& shownName,
                                    std::stop_token stop, int bandRows) const {
    std::optional<PdfSize> size = pageSize(index);
    if (!size) return Written::skipped;
    std::optional<PdfPixelSize> pixels = pdfPixelSize(*size, dpi);
    if (!pixels || pixels->width > 2147483647 / 3) return Written::skipped;
    const int w = static_cast<int>(pixels->width);
    const int h = static_cast<int>(pixels->height);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    PDFDoc& doc = *impl_->core;
    Page* page = index < doc.getNumPages() ? doc.getPage(index + 1) : nullptr;
    if (!page) return Written::skipped;
    {
        PageCost cost(index, stop);
        cost.content(page->getContents());
        cost.resources(*page->getResourceDictObject(), 0);
    }
    if (stop.stop_requested()) return Written::stopped;
    int band = bandRows;
    if (band <= 0) {
        const std::size_t budgetRows = std::max<std::size_t>(1, kBandBytes / rowBytes);
        const int fewest = (h + kMostBands - 1) / kMostBands;
        band = static_cast<int>(
            std::max<std::size_t>(budgetRows, static_cast<std::size_t>(std::max(1, fewest))));
    }
    band = std::min(band, h);

    SplashColor white = {255, 255, 255, 0};
    SplashOutputDev renderer(splashModeRGB8, 4, false, white);
    renderer.setFontAntialias(true);
    renderer.setVectorAntialias(true);
    renderer.startDoc(&doc);

    std::optional<RowFile> out;
    // White rows for what a band leaves out: the edge poppler may cut short, or a page drawn at
    // no resolution at all, which is only its paper.
    std::vector<std::uint8_t> paper;
    for (int top = 0; top < h; top += band) {
        if (stop.stop_requested()) return Written::stopped;
        const int rows = std::min(band, h - top);
        SplashBitmap* image = nullptr;
        if (dpi > 0) {
            doc.displayPageSlice(&renderer, index + 1, dpi, dpi, 0, false, true, false, 0, top, w,
                                 rows, stopAsked, &stop);
            if (stop.stop_requested()) return Written::stopped;
            image = renderer.getBitmap();
            // A page that does not draw is skipped, unless part of it is already written.
            if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
                if (!out) return Written::skipped;
                throw ToolError::failed("Couldn\u2019t write " + shownName + ".");
            }
        }
        if (!out) out.emplace(to, shownName, format, w, h, dpi, quality);
        const int drawnRows = image ? std::min(rows, image->getHeight()) : 0;
        const int drawnCols = image ? std::min(w, image->getWidth()) : 0;
        const auto* data =
            image ? reinterpret_cast<const std::uint8_t*>(image->getDataPtr()) : nullptr;
        const std::size_t stride = image ? static_cast<std::size_t>(image->getRowSize()) : 0;
        if (drawnRows > 0 && drawnCols == w) {
            out->rows(data, drawnRows, stride);
        } else if (drawnRows > 0) {
            paper.assign(rowBytes, 255);
            for (int y = 0; y < drawnRows; ++y) {
                std::memcpy(paper.data(), data + static_cast<std::size_t>(y) * stride,
                            static_cast<std::size_t>(drawnCols) * 3);
                out->rows(paper.data(), 1, rowBytes);
            }
        }
        if (drawnRows < rows) {
            paper.assign(rowBytes, 255);
            for (int y = drawnRows; y < rows; ++y) out->rows(paper.data(), 1, rowBytes);
        }
    }
    out->finish();
    return Written::done;
}

}  // namespace quorvant
