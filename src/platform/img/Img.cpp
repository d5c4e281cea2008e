#include "platform/img/Img.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string_view>

#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"
#include "platform/img/Apng.hpp"
#include "platform/img/ImageFormats.hpp"
#include "platform/img/ImgVips.hpp"
#include "platform/img/MetaStrip.hpp"
#include "platform/img/PngGray.hpp"

#include <vips/VRegion8.h>

namespace quorvant {

using vips::VError;
using vips::VImage;

namespace {

using imgvips::unwrap;
using imgvips::withinBudget;
using imgvips::wrap;

std::string nameOf(const Path& file) {
    return file.filename().string();
}

ToolError cantRead(const Path& file) {
    return ToolError::invalidInput("Can\u2019t read \u201c" + nameOf(file) + "\u201d as an image.");
}

// Whether libvips's last errors say it ran out of memory or of threads, which a starved machine
// makes it do on any file: that is no fault of the file.
bool starved() {
    const std::string_view said = vips_error_buffer();
    for (const std::string_view sign :
         {"out of memory", "Cannot allocate memory", "unable to allocate", "create thread",
          "Error creating thread", "Resource temporarily unavailable"})
        if (said.find(sign) != std::string_view::npos) return true;
    return false;
}

// A picture that can't be decoded; thrown as running out of memory where that was the cause.
ToolError cantDecode(const Path& file) {
    if (starved()) {
        vips_error_clear();
        throw std::bad_alloc();
    }
    vips_error_clear();
    return ToolError::invalidInput("Can\u2019t decode \u201c" + nameOf(file) + "\u201d.");
}

ToolError tooLarge(const Path& file, std::int64_t w, std::int64_t h) {
    return ToolError::invalidInput("\u201c" + nameOf(file) + "\u201d is " + std::to_string(w) +
                                   " \u00d7 " + std::to_string(h) +
                                   " pixels; images up to 256 megapixels can be opened.");
}

// Pixels are read strictly: a damaged or cut-off file fails rather than giving a picture made
// partly of grey, so the fault is reported as the input's and not passed on as an output.
vips::VOption* strictRead(vips::VOption* options = VImage::option()) {
    return options->set("fail_on", VIPS_FAIL_ON_ERROR);
}

bool startsWith(std::string_view bytes, std::string_view magic) {
    return bytes.substr(0, magic.size()) == magic;
}

// The whole file, read through one descriptor that is checked first: a FIFO, a device or a link
// to one put in a picture's place would block or never end. Throws ToolError.invalidInput with
// the system's reason ("Couldn’t read “name”: Permission denied.").
std::shared_ptr<const std::string> readWhole(const Path& file) {
    auto refused = [&](const std::string& why) {
        return ToolError::invalidInput("Couldn\u2019t read \u201c" + nameOf(file) +
                                       "\u201d: " + why + ".");
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw refused(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        throw refused(S_ISREG(st.st_mode) || st.st_mode == 0 ? std::strerror(err)
                                                             : "It isn\u2019t a regular file");
    }
    auto bytes = std::make_shared<std::string>();
    bytes->reserve(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw refused(std::strerror(err));
        }
        bytes->append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// A PNG file cut off before its end chunk. Pixels are read with libvips' fail-on set to error,
// which refuses a cut-off file, but the library loses that failure when its workers meet it (the
// missing rows come out blank or as stale memory). The end chunk is looked for here instead, so
// every load of the file, full or grey, fails alike.
bool cutShortPng(std::string_view bytes) {
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    if (!startsWith(bytes, kSignature)) return false;
    // The end chunk closes the file; a few bytes after it are tolerated, as readers do.
    const std::size_t tail = std::min<std::size_t>(bytes.size(), 256);
    return bytes.substr(bytes.size() - tail).find("IEND") == std::string_view::npos;
}

bool cutShortPng(const ImageSource& source) {
    return cutShortPng(*source.header().bytes);
}

// The first loader, in libvips' own order, of a format of the table (ImageFormats.hpp) that takes
// `bytes`. Only those loaders are asked, and one that serves many formats (ImageMagick's) only
// when the bytes begin as one of its rows says: asking it about anything else hands it bytes of
// every kind it knows, and its fatal paths (out of memory) never return.
void* tableLoaderOf(void* klass, void* data, void*) {
    auto* load = static_cast<VipsForeignLoadClass*>(klass);
    const std::string_view bytes = *static_cast<const std::string_view*>(data);
    static constexpr std::string_view kBuffer = "_buffer";
    const std::string_view nickname = VIPS_OBJECT_CLASS(klass)->nickname;
    if (nickname.size() <= kBuffer.size() ||
        nickname.substr(nickname.size() - kBuffer.size()) != kBuffer)
        return nullptr;
    if (VIPS_OPERATION_CLASS(klass)->flags & VIPS_OPERATION_BLOCKED) return nullptr;
    if (!imgformats::readBy(nickname.substr(0, nickname.size() - kBuffer.size()), bytes))
        return nullptr;
    if (!load->is_a_buffer || !load->is_a_buffer(bytes.data(), bytes.size())) return nullptr;
    return klass;
}

// The short name of the loader that reads the bytes ("pngload"), refused unless it reads one of
// the formats of the table.
std::string readerOf(const Path& file, std::string_view bytes) {
    void* found = vips_foreign_map("VipsForeignLoad", tableLoaderOf, &bytes, nullptr);
    if (!found) {
        vips_error_clear();
        throw cantRead(file);
    }
    std::string loader = VIPS_OBJECT_CLASS(found)->nickname;
    loader.resize(loader.size() - std::string_view("_buffer").size());
    return loader;
}

bool hasPages(const std::string& loader) {
    return imgformats::paged(loader);
}

int intField(const VImage& image, const char* field, int otherwise) {
    if (image.get_typeof(field) == 0) return otherwise;
    try {
        return image.get_int(field);
    } catch (const VError&) {
        vips_error_clear();
        return otherwise;
    }
}

VImage header(const ImageSource& source, int index) {
    auto options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
    if (index > 0 && hasPages(source.header().loader)) options->set("page", index);
    return imgvips::open(source, options);
}

// The colour profile an image carries, empty when none.
std::string iccOf(const VImage& x) {
    if (x.get_typeof(VIPS_META_ICC_NAME) == 0) return {};
    std::size_t length = 0;
    const void* data = x.get_blob(VIPS_META_ICC_NAME, &length);
    return std::string(static_cast<const char*>(data), length);
}

// Whether a profile describes RGB pixels (its header's colour space), so that pixels worked on in
// RGB can be written in its colours.
bool rgbProfile(std::string_view icc) {
    return icc.size() >= 128 && icc.substr(16, 4) == "RGB ";
}

// 8-bit sRGB with 3 bands, or 4 with alpha, whatever the file held (grey, 16-bit, CMYK, a
// profile of its own), without a profile. With `keepRgb`, RGB pixels of an RGB profile stay as
// they are, the profile with them: a copy in another format keeps the picture's own colours
// rather than the part of them sRGB holds.
VImage normalised(VImage x, bool keepRgb = false) {
    const bool ownColours = keepRgb && rgbProfile(iccOf(x)) && (x.bands() == 3 || x.bands() == 4);
    if (!ownColours) x = imgvips::inSrgb(x);
    if (x.interpretation() != VIPS_INTERPRETATION_sRGB || x.format() != VIPS_FORMAT_UCHAR) {
        try {
            x = x.colourspace(VIPS_INTERPRETATION_sRGB);
        } catch (const VError&) {
            vips_error_clear();
        }
    }
    if (x.format() != VIPS_FORMAT_UCHAR) x = x.cast(VIPS_FORMAT_UCHAR);
    if (x.bands() == 1) {
        x = VImage::bandjoin({x, x, x});
    } else if (x.bands() == 2) {
        VImage grey = x[0];
        x = VImage::bandjoin({grey, grey, grey, x[1]});
    } else if (x.bands() > 4) {
        x = x.extract_band(0, VImage::option()->set("n", 4));
    }
    return x.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// `normalised` with `keepRgb`, but 16 bits a sample stay 16: grey stays one band (two with
// alpha), colour becomes 16-bit RGB. Pictures of 8 bits, or of any other depth, are as
// `normalised` makes them.
VImage deepNormalised(VImage x) {
    if (x.format() != VIPS_FORMAT_USHORT) return normalised(x, true);
    if (x.bands() <= 2 || !rgbProfile(iccOf(x))) x = imgvips::inSrgb(x, 16);
    const bool grey = x.bands() <= 2;
    const VipsInterpretation kind = grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16;
    if (!grey && x.interpretation() != VIPS_INTERPRETATION_RGB16) {
        try {
            x = x.colourspace(VIPS_INTERPRETATION_RGB16);
        } catch (const VError&) {
            vips_error_clear();
            return normalised(x);
        }
    }
    if (x.format() != VIPS_FORMAT_USHORT) x = x.cast(VIPS_FORMAT_USHORT);
    if (x.bands() > 4) x = x.extract_band(0, VImage::option()->set("n", 4));
    return x.copy(VImage::option()->set("interpretation", kind));
}

// 8 bits a sample for a format that holds no more: grey stays grey.
VImage eightBit(VImage x) {
    if (x.format() == VIPS_FORMAT_UCHAR) return x;
    try {
        x = x.colourspace(x.interpretation() == VIPS_INTERPRETATION_GREY16
                              ? VIPS_INTERPRETATION_B_W
                              : VIPS_INTERPRETATION_sRGB);
    } catch (const VError&) {
        vips_error_clear();
    }
    return x.format() == VIPS_FORMAT_UCHAR ? x : x.cast(VIPS_FORMAT_UCHAR);
}

VImage premultiplied(const VImage& x) {
    return x.premultiply();
}

VImage straight(const VImage& x) {
    return x.unpremultiply().cast(VIPS_FORMAT_UCHAR);
}

}  // namespace

namespace {

ImageSource sourceOf(const Path& file, std::shared_ptr<const std::string> bytes) {
    imgvips::start();
    const std::string loader = readerOf(file, *bytes);
    auto header = std::make_shared<ImageSource::Header>();
    header->loader = loader;
    header->bytes = std::move(bytes);
    try {
        ImageSource opened(file, 1, header);
        VImage first =
            imgvips::open(opened, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        int count = hasPages(loader) ? std::max(1, intField(first, "n-pages", 1)) : 1;
        // An animated PNG: libvips reads its first picture alone, its frames are counted here.
        if (loader == "pngload")
            count = std::max(1, imgapng::frameCount(*header->bytes).value_or(1));
        header->first = {first.width(), first.height()};
        header->orientation = intField(first, VIPS_META_ORIENTATION, 1);
        header->icc = iccOf(first);
        return ImageSource(file, count, header);
    } catch (const VError&) {
        vips_error_clear();
        throw cantRead(file);
    }
}

}  // namespace

ImageSource Img::source(const Path& file) {
    return sourceOf(file, readWhole(file));
}

const std::string& Img::bytes(const ImageSource& source) {
    return *source.header().bytes;
}

PixelSize Img::pixelSize(const ImageSource& source, int index) {
    if (index < 0 || index >= source.count()) return {};
    if (index == 0) return source.header().first;
    try {
        VImage h = header(source, index);
        return {h.width(), h.height()};
    } catch (const VError&) {
        vips_error_clear();
        return {};
    }
}

PixelSize Img::uprightSize(const Path& file) {
    return uprightSize(source(file));
}

PixelSize Img::uprightSize(const ImageSource& source) {
    const PixelSize stored = source.header().first;
    const int orientation = source.header().orientation;
    if (orientation >= 5 && orientation <= 8) return {stored.height, stored.width};
    return stored;
}

Image Img::loadStored(const ImageSource& source, int index) {
    const Path& file = source.path();
    if (index < 0 || index >= source.count() || cutShortPng(source)) throw cantDecode(file);
    PixelSize stored = pixelSize(source, index);
    if (stored.width < 1 || stored.height < 1) throw cantDecode(file);
    if (!withinBudget(stored.width, stored.height))
        throw tooLarge(file, stored.width, stored.height);
    try {
        auto options = strictRead();
        if (index > 0 && hasPages(source.header().loader)) options->set("page", index);
        return wrap(normalised(imgvips::open(source, options), true));
    } catch (const VError&) {
        throw cantDecode(file);
    }
}

void Img::checkDecodes(const ImageSource& source, int index) {
    const Image image = loadStored(source, index);
    try {
        // Every pixel is asked for and none kept: the loader meets each byte of the image.
        (void)unwrap(image).avg();
    } catch (const VError&) {
        throw cantDecode(source.path());
    }
}

Image Img::load(const Path& file, std::optional<int> maxPixel, int index) {
    return load(source(file), maxPixel, index);
}

namespace {

// A thumbnail of the source's bytes; they stay alive as long as the image does.
VImage thumbnailOf(const ImageSource& source, int width, vips::VOption* options) {
    const std::shared_ptr<const std::string>& bytes = source.header().bytes;
    VipsBlob* blob = vips_blob_new(nullptr, bytes->data(), bytes->size());
    VImage t;
    try {
        t = VImage::thumbnail_buffer(blob, width, options);
    } catch (const VError&) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
    vips_area_unref(VIPS_AREA(blob));
    g_object_set_data_full(
        G_OBJECT(t.get_image()), "quorvant-bytes", new std::shared_ptr<const std::string>(bytes),
        [](gpointer kept) { delete static_cast<std::shared_ptr<const std::string>*>(kept); });
    return t;
}

// The checks before image `index` of the source is decoded: there, and within the budget.
void checkLoadable(const ImageSource& src, int index) {
    const Path& file = src.path();
    if (index < 0 || index >= src.count() || cutShortPng(src)) throw cantDecode(file);
    PixelSize stored = Img::pixelSize(src, index);
    if (stored.width < 1 || stored.height < 1) throw cantDecode(file);
    if (!withinBudget(stored.width, stored.height))
        throw tooLarge(file, stored.width, stored.height);
}

}  // namespace

Image Img::load(const ImageSource& src, std::optional<int> maxPixel, int index) {
    const Path& file = src.path();
    checkLoadable(src, index);
    const bool paged = index > 0 && hasPages(src.header().loader);
    try {
        if (maxPixel && *maxPixel >= 1) {
            auto options = strictRead()->set("height", *maxPixel)->set("size", VIPS_SIZE_DOWN);
            const std::string page = "page=" + std::to_string(index);
            if (paged) options->set("option_string", page.c_str());
            return wrap(normalised(thumbnailOf(src, *maxPixel, options)));
        }
        auto options = strictRead();
        if (paged) options->set("page", index);
        VImage x = imgvips::open(src, options);
        return wrap(normalised(x.autorot()));
    } catch (const VError&) {
        throw cantDecode(file);
    }
}

Image Img::loadFaithful(const ImageSource& src) {
    const Path& file = src.path();
    checkLoadable(src, 0);
    try {
        return wrap(deepNormalised(imgvips::open(src, strictRead()).autorot()));
    } catch (const VError&) {
        throw cantDecode(file);
    }
}

namespace {

// The grey bytes of an 8-bit image of 3 (RGB) or 4 (RGBA) bands, worked out here on the calling
// thread: the library's pool of workers costs more than it gives for one small picture.
std::vector<std::uint8_t> grayOf(const VImage& image) {
    const int w = image.width(), h = image.height(), bands = image.bands();
    vips::VRegion region = vips::VRegion::new_from_image(image);
    region.prepare(0, 0, w, h);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* p =
            reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get_region(), 0, y));
        imggray::grayRow(p, bands, w, &out[static_cast<std::size_t>(y) * w]);
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> Img::grayOverWhite(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out(rgba.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        const unsigned clear = 255u - p[3];
        out[i] = imggray::gray(std::min(255u, p[0] + clear), std::min(255u, p[1] + clear),
                               std::min(255u, p[2] + clear));
    }
    return out;
}

GrayPixels Img::loadGray(const Path& file) {
    // The file is opened once; plain PNG files, as code writers and screenshots make them, need
    // none of the library.
    std::shared_ptr<const std::string> bytes = readWhole(file);
    if (cutShortPng(std::string_view(*bytes))) throw cantDecode(file);
    if (std::optional<GrayPixels> plain = imggray::plainPng(*bytes)) return std::move(*plain);
    const ImageSource src = sourceOf(file, std::move(bytes));
    VImage stored;
    try {
        stored = imgvips::open(src, strictRead()->set("access", VIPS_ACCESS_SEQUENTIAL));
    } catch (const VError&) {
        vips_error_clear();
        throw cantRead(file);
    }
    if (stored.width() < 1 || stored.height() < 1) throw cantDecode(file);
    if (!withinBudget(stored.width(), stored.height()))
        throw tooLarge(file, stored.width(), stored.height());
    try {
        // Turning a picture upright reads it out of order: those few go the whole way.
        if (intField(stored, VIPS_META_ORIENTATION, 1) != 1) {
            const VImage upright = unwrap(load(src));
            return {upright.width(), upright.height(), grayOf(upright)};
        }
        const VImage x = normalised(stored);
        return {x.width(), x.height(), grayOf(x)};
    } catch (const VError&) {
        throw cantDecode(file);
    }
}

Image Img::loadScaled(const ImageSource& source, int width, int height) {
    const Path& file = source.path();
    if (cutShortPng(source)) throw cantDecode(file);
    PixelSize stored = uprightSize(source);
    if (!withinBudget(stored.width, stored.height))
        throw tooLarge(file, stored.width, stored.height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!withinBudget(width, height)) throw tooLarge(file, width, height);
    // Enlarged, nothing is saved by decoding small, and the thumbnailer enlarges corner on
    // corner (see resize).
    if (width > stored.width || height > stored.height) {
        std::optional<Image> made = resize(load(source), width, height);
        if (!made) throw tooLarge(file, width, height);
        return *made;
    }
    try {
        VImage t = thumbnailOf(source, width,
                               strictRead()->set("height", height)->set("size", VIPS_SIZE_FORCE));
        return wrap(normalised(t));
    } catch (const VError&) {
        throw cantDecode(file);
    }
}

namespace {

// The image of sRGB pixels tagged with libvips' own sRGB profile.
VImage withSrgbProfile(const VImage& x) {
    VipsBlob* srgb = nullptr;
    if (vips_profile_load("srgb", &srgb, nullptr) != 0 || !srgb) {
        vips_error_clear();
        return x;
    }
    VImage out = x.copy();
    std::size_t length = 0;
    const void* data = vips_blob_get(srgb, &length);
    vips_image_set_blob_copy(out.get_image(), VIPS_META_ICC_NAME, data, length);
    vips_area_unref(VIPS_AREA(srgb));
    return out;
}

// The image turned from its colours (its own profile's, else sRGB) into those of `icc`, an RGB
// profile, and tagged with it. libvips takes an output profile by file name alone: the profile
// is handed over as an anonymous file in memory, read as the transform is built. Grey images,
// and any the transform refuses, stay as they are; for a CMYK or grey profile the sRGB image is
// tagged as sRGB.
VImage intoProfile(const VImage& x, const std::string& icc) {
    if (icc.empty() || iccOf(x) == icc || (x.bands() != 3 && x.bands() != 4)) return x;
    // A CMYK or grey picture was turned into sRGB to be worked on, and stays so: tagged as such.
    if (!rgbProfile(icc)) return x.get_typeof(VIPS_META_ICC_NAME) != 0 ? x : withSrgbProfile(x);
    const int fd = ::memfd_create("quorvant-profile", MFD_CLOEXEC);
    if (fd < 0) return x;
    std::size_t done = 0;
    while (done < icc.size()) {
        const ssize_t n = ::write(fd, icc.data() + done, icc.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    VImage out = x;
    if (done == icc.size()) {
        const bool deep = x.format() == VIPS_FORMAT_USHORT;
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        try {
            out =
                x.icc_transform(path.c_str(), VImage::option()
                                                  ->set("embedded", true)
                                                  ->set("input_profile", "srgb")
                                                  ->set("intent", VIPS_INTENT_RELATIVE)
                                                  ->set("depth", deep ? 16 : 8))
                    .copy(VImage::option()->set("interpretation", deep ? VIPS_INTERPRETATION_RGB16
                                                                       : VIPS_INTERPRETATION_sRGB));
        } catch (const VError&) {
            vips_error_clear();
            out = x;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace

ColourProfile Img::profileOf(const Path& source) {
    try {
        return {Img::source(source).header().icc};
    } catch (const ToolError&) {
        return {};  // no picture (a text drawn as one): its image is sRGB
    }
}

Image Img::inProfile(const Image& image, const ColourProfile& profile) {
    return wrap(intoProfile(unwrap(image), profile.icc));
}

Image Img::inProfileOf(const Path& source, const Image& image) {
    return inProfile(image, profileOf(source));
}

Animation Img::inProfileOf(const Path& source, Animation animation) {
    const ColourProfile profile = profileOf(source);
    for (Image& frame : animation.frames) frame = inProfile(frame, profile);
    return animation;
}

bool Img::canWrite(const std::string& identifier) {
    imgvips::start();
    const ImageFormat* f = imgformats::byIdentifier(identifier);
    return f && f->writer != ImageWriter::none &&
           vips_type_find("VipsOperation", f->saver.c_str()) != 0;
}

std::set<std::string> Img::writableTypes() {
    std::set<std::string> ids;
    for (const auto& f : imgformats::all())
        if (canWrite(f.identifier)) ids.insert(f.identifier);
    return ids;
}

ImageType Img::type(const std::string& extension) {
    const ImageFormat& f = imgformats::forOutput(extension);
    return {f.identifier, f.suffixes.front()};
}

std::optional<ImageType> Img::namedType(const std::string& extension) {
    const ImageFormat* f = imgformats::bySuffix(extension);
    if (!f) return std::nullopt;
    return ImageType{f->identifier, f->suffixes.front()};
}

void Img::checkWritable(const ImageType& type) {
    if (canWrite(type.identifier)) return;
    std::string name = type.preferredExtension.empty() ? type.identifier : type.preferredExtension;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    throw ToolError::unavailable("This computer can\u2019t write " + name + " images.");
}

namespace {

// Whether a header field tells about the picture rather than its pixels: camera, place, people,
// text. The colour profile is not one: it tells what colours the pixels are, and stays.
bool metadataField(std::string_view name) {
    static const std::set<std::string_view> whole = {
        VIPS_META_XMP_NAME,  VIPS_META_IPTC_NAME,        VIPS_META_PHOTOSHOP_NAME,
        VIPS_META_EXIF_NAME, VIPS_META_IMAGEDESCRIPTION, "gif-comment"};
    return whole.count(name) > 0 || name.rfind("exif-", 0) == 0 ||
           name.rfind("png-comment-", 0) == 0;
}

// The image without its metadata fields. The savers' own `strip` is not enough: libvips 8.14's
// WebP saver writes EXIF and XMP whatever it says, so nothing is left for any saver to write.
VImage withoutMetadata(const VImage& image) {
    VImage x = image.copy();
    VipsImage* raw = x.get_image();
    gchar** fields = vips_image_get_fields(raw);
    for (gchar** f = fields; *f; ++f)
        if (metadataField(*f)) vips_image_remove(raw, *f);
    g_strfreev(fields);
    return x;
}

// Drops the EXIF and XMP chunks of a WebP file: libvips 8.14's saver writes an EXIF chunk of
// its own (resolution, orientation) even from an image without metadata.
void dropWebpMetadata(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WEBP") != 0) return;
    auto le32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    };
    std::string out = b.substr(0, 12);
    bool dropped = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::size_t length = le32(at + 4);
        const std::size_t whole = 8 + length + (length & 1);
        if (length > b.size() - at - 8) return;  // not a file to rewrite
        const std::string kind = b.substr(at, 4);
        if (kind == "EXIF" || kind == "XMP ") {
            dropped = true;
        } else {
            out.append(b, at, std::min(whole, b.size() - at));
            // The extended header tells which chunks follow.
            if (kind == "VP8X" && length >= 1) out[out.size() - whole + 8] &= ~0x0C;
        }
        at += whole;
    }
    if (!dropped) return;
    const std::uint32_t size = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    std::ofstream to(file, std::ios::binary | std::ios::trunc);
    to.write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Drops the EXIF segment libvips 8.14's JPEG saver makes of its own (resolution, orientation)
// whenever it is let write the colour profile: what is left is the profile and what the pixels
// need. Throws VError when the file can't be written again.
void dropJpegMetadata(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::optional<std::string> clean = imgstrip::jpegWithoutMetadata(b, std::nullopt);
    if (!clean || *clean == b) return;
    std::ofstream to(file, std::ios::binary | std::ios::trunc);
    to.write(clean->data(), static_cast<std::streamsize>(clean->size()));
    to.close();
    if (!to) throw VError("not written again");
}

// Saves `x` (one image, or frames stacked with their page height) as `format`. A writer of the
// table without its case here stops the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
void save(VImage x, const Path& to, const ImageFormat& format, std::optional<double> quality,
          bool keepMetadata, std::stop_token stop, const std::string& shown, bool quick = false) {
    if (!format.deep) x = eightBit(x);
    // A format that holds no profile holds sRGB, which an untagged picture is taken to be.
    if (!format.profile) x = imgvips::inSrgb(x, x.format() == VIPS_FORMAT_USHORT ? 16 : 8);
    if (format.opaque && x.has_alpha())
        x = x.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}))
                .cast(VIPS_FORMAT_UCHAR);
    if (!keepMetadata) x = withoutMetadata(x);
    int q = 75;
    if (quality) {
        double scaled = std::isnan(*quality) ? 1 : std::clamp(*quality * 100, 1.0, 100.0);
        q = static_cast<int>(std::lround(scaled));
    }
    // Stopping the run stops the encoder: libvips checks the flag as it computes each tile.
    VipsImage* watched = x.get_image();
    std::stop_callback kill(stop, [watched] { vips_image_set_kill(watched, TRUE); });
    const std::string path = to.string() + (to.string().back() == ']' ? "[]" : "");
    try {
        // The savers' `strip` drops the colour profile too: it is used only when there is none to
        // keep, and the metadata a saver adds of its own when let write one is dropped after
        // (JPEG, WebP). libvips' HEIF saver then writes an EXIF block of resolution and
        // orientation alone, which tells nothing of the picture's maker, place or subject.
        const bool profiled = x.get_typeof(VIPS_META_ICC_NAME) != 0;
        auto options = VImage::option()->set("strip", !keepMetadata && !profiled);
        switch (format.writer) {
            case ImageWriter::png:
                if (quick) options->set("compression", 1);
                x.pngsave(path.c_str(), options);
                break;
            case ImageWriter::jpeg:
                x.jpegsave(path.c_str(), options->set("Q", q));
                if (!keepMetadata && profiled) dropJpegMetadata(to);
                break;
            case ImageWriter::heif:
                x.heifsave(path.c_str(), options->set("Q", q)->set(
                                             "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
                break;
            case ImageWriter::webp:
                x.webpsave(path.c_str(), options->set("Q", q));
                if (!keepMetadata) dropWebpMetadata(to);
                break;
            case ImageWriter::tiff:
                x.tiffsave(path.c_str(), options);
                break;
            case ImageWriter::gif:
                x.gifsave(path.c_str(), options);
                break;
            case ImageWriter::bmp:
                x.magicksave(path.c_str(), options->set("format", "BMP"));
                break;
            case ImageWriter::jp2:
                x.jp2ksave(path.c_str(), options->set("Q", q));
                break;
            case ImageWriter::ico:
                delete options;
                imgvips::writeIco(x, to);
                break;
            case ImageWriter::none:
                // `write` checks first that the format can be written.
                delete options;
                throw VError("no writer");
        }
    } catch (const VError&) {
        // libvips writes from its own threads and keeps no errno: the file and its folder say why.
        const int err = stop.stop_requested() ? 0 : writeFailure(to);
        vips_error_clear();
        vips_image_set_kill(watched, FALSE);
        throw ToolError::failed(withReason("Couldn\u2019t write " + shown + ".", err));
    }
    if (stop.stop_requested()) throw ToolError::failed("Couldn\u2019t write " + shown + ".");
}
#pragma GCC diagnostic pop

}  // namespace

void Img::write(const Image& image, const Path& to, const ImageType& type,
                std::optional<double> quality, bool keepMetadata, std::stop_token stop,
                const std::string& shownName, bool quick) {
    checkWritable(type);
    save(unwrap(image), to, *imgformats::byIdentifier(type.identifier), quality, keepMetadata, stop,
         shownName.empty() ? nameOf(to) : shownName, quick);
}

bool Img::isAnimated(const ImageSource& source) {
    const ImageFormat* read = imgformats::readBy(source.header().loader, *source.header().bytes);
    return source.count() > 1 && read && read->frames;
}

int Img::documentPages(const ImageSource& source) {
    const ImageFormat* read = imgformats::readBy(source.header().loader, *source.header().bytes);
    return read && read->document ? source.count() : 1;
}

bool Img::canAnimate(const ImageType& type) {
    const ImageFormat* f = imgformats::byIdentifier(type.identifier);
    return f && f->frames;
}

bool Img::keepsFrames(const ImageSource& source, const ImageType& type) {
    if (!isAnimated(source) || !canAnimate(type)) return false;
    // The animated PNG writer takes its frames from an animated PNG alone.
    return imgformats::byIdentifier(type.identifier)->writer != ImageWriter::png ||
           source.header().loader == "pngload";
}

Animation Img::loadAnimation(const ImageSource& source) {
    const Path& file = source.path();
    const PixelSize first = source.header().first;
    const std::int64_t count = source.count();
    if (first.width < 1 || first.height < 1) throw cantDecode(file);
    if (!withinBudget(first.width, first.height) ||
        first.height > kPixelBudget / first.width / count)
        throw ToolError::invalidInput(
            "\u201c" + nameOf(file) + "\u201d holds " + std::to_string(count) + " frames of " +
            std::to_string(first.width) + " \u00d7 " + std::to_string(first.height) +
            " pixels, more than the 256 megapixels allowed.");
    if (source.header().loader == "pngload") {
        try {
            std::optional<imgapng::Frames> read = imgapng::frames(*source.header().bytes);
            if (!read || read->frames.empty()) throw cantDecode(file);
            Animation animation;
            animation.loop = std::max(read->loop, 0);
            animation.delaysMs = read->delaysMs;
            for (const VImage& frame : read->frames) animation.frames.push_back(wrap(frame));
            return animation;
        } catch (const VError&) {
            throw cantDecode(file);
        }
    }
    try {
        const VImage all = imgvips::open(source, strictRead()->set("n", -1));
        const int pageHeight = intField(all, VIPS_META_PAGE_HEIGHT, all.height());
        if (pageHeight < 1 || all.height() % pageHeight != 0) throw cantDecode(file);
        const int frames = all.height() / pageHeight;
        Animation animation;
        animation.loop = std::max(intField(all, "loop", 0), 0);
        if (all.get_typeof("delay") == VIPS_TYPE_ARRAY_INT)
            animation.delaysMs = all.get_array_int("delay");
        // A file that names no delay for each frame shows each for a tenth of a second.
        if (static_cast<int>(animation.delaysMs.size()) != frames)
            animation.delaysMs.assign(static_cast<std::size_t>(frames), 100);
        // Decoded once: the frames are cut from the one strip.
        const VImage strip = normalised(all).copy_memory();
        for (int i = 0; i < frames; ++i) {
            VImage frame = strip.extract_area(0, i * pageHeight, strip.width(), pageHeight).copy();
            // Each frame stands alone from here on; a page height left over would split it.
            vips_image_remove(frame.get_image(), VIPS_META_PAGE_HEIGHT);
            animation.frames.push_back(wrap(frame.autorot()));
        }
        return animation;
    } catch (const VError&) {
        throw cantDecode(file);
    }
}

void Img::write(const Animation& animation, const Path& to, const ImageType& type,
                std::optional<double> quality, bool keepMetadata, std::stop_token stop,
                const std::string& shownName) {
    checkWritable(type);
    const std::string shown = shownName.empty() ? nameOf(to) : shownName;
    if (animation.frames.empty()) throw ToolError::failed("Couldn\u2019t write " + shown + ".");
    if (animation.frames.size() == 1 || !canAnimate(type))
        return write(animation.frames.front(), to, type, quality, keepMetadata, stop, shownName);
    const int width = animation.frames.front().width();
    const int height = animation.frames.front().height();
    bool alpha = false;
    for (const auto& f : animation.frames) {
        if (f.width() != width || f.height() != height)
            throw ToolError::failed("Couldn\u2019t write " + shown + ".");
        alpha = alpha || f.hasAlpha();
    }
    std::vector<VImage> parts;
    for (const auto& f : animation.frames)
        parts.push_back(alpha ? imgvips::withAlpha(unwrap(f)) : unwrap(f));
    VImage strip = VImage::arrayjoin(parts, VImage::option()->set("across", 1)).copy();
    VipsImage* raw = strip.get_image();
    vips_image_set_int(raw, VIPS_META_PAGE_HEIGHT, height);
    vips_image_set_int(raw, "loop", std::max(animation.loop, 0));
    // GIF keeps hundredths of a second in 16 bits.
    std::vector<int> delays(animation.frames.size(), 100);
    for (std::size_t i = 0; i < delays.size() && i < animation.delaysMs.size(); ++i)
        delays[i] = std::clamp(animation.delaysMs[i], 0, 655350);
    vips_image_set_array_int(raw, "delay", delays.data(), static_cast<int>(delays.size()));
    const ImageFormat& format = *imgformats::byIdentifier(type.identifier);
    if (format.writer == ImageWriter::png) {
        // An animated PNG, written chunk by chunk around libvips' PNG encoder.
        std::vector<VImage> frames;
        // Its frames are written without a profile, so in sRGB.
        for (const auto& part : parts) frames.push_back(imgvips::withAlpha(imgvips::inSrgb(part)));
        std::string data;
        try {
            data = imgapng::encode(frames, delays, animation.loop);
        } catch (const VError&) {
            vips_error_clear();
        }
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        errno = 0;
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        if (data.empty() || !out || stop.stop_requested()) {
            const int err = !data.empty() && !stop.stop_requested() ? writeFailure(to, errno) : 0;
            throw ToolError::failed(withReason("Couldn\u2019t write " + shown + ".", err));
        }
        return;
    }
    save(strip, to, format, quality, keepMetadata, stop, shown);
}

std::vector<std::uint8_t> Img::pngData(const Image& image) {
    return imgvips::png(unwrap(image));
}

std::vector<std::uint8_t> Img::jpegData(const Image& image, double quality) {
    VImage x = imgvips::inSrgb(unwrap(image));
    if (x.has_alpha()) x = unwrap(*flatten(wrap(x), Rgba{255, 255, 255, 255}));
    const double scaled = std::isnan(quality) ? 1 : std::clamp(quality * 100, 1.0, 100.0);
    void* data = nullptr;
    std::size_t size = 0;
    try {
        x.write_to_buffer(
            ".jpg", &data, &size,
            VImage::option()->set("strip", true)->set("Q", static_cast<int>(std::lround(scaled))));
    } catch (const VError&) {
        vips_error_clear();
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(data),
                                    static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

Image Img::withResolution(const Image& image, double dpi) {
    // libvips keeps resolution in pixels per millimetre.
    const double perMm = std::isfinite(dpi) && dpi > 0 ? dpi / 25.4 : 1.0 / 25.4;
    return wrap(unwrap(image).copy(VImage::option()->set("xres", perMm)->set("yres", perMm)));
}

std::optional<Image> Img::resize(const Image& image, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!withinBudget(width, height)) return std::nullopt;
    const VImage& in = unwrap(image);
    if (width == in.width() && height == in.height()) return image;
    auto scale = [&](const VImage& x) {
        const double hs = static_cast<double>(width) / x.width();
        const double vs = static_cast<double>(height) / x.height();
        // Shrinking goes through libvips's own kernel.
        VImage out = hs < 1 || vs < 1 ? x.resize(std::min(hs, 1.0),
                                                 VImage::option()->set("vscale", std::min(vs, 1.0)))
                                      : x;
        if (hs <= 1 && vs <= 1) return out;
        // Enlarging maps pixel centres onto pixel centres, the edges held by their own pixels.
        // (resize's enlarging aligns corners instead: the picture moves half a pixel up and
        // left, and its last row and column count twice, which on a small picture changes its
        // colours.)
        const double a = static_cast<double>(std::max(width, out.width())) / out.width();
        const double d = static_cast<double>(std::max(height, out.height())) / out.height();
        return out.affine({a, 0, 0, d},
                          VImage::option()
                              ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                              ->set("odx", (a - 1) / 2)
                              ->set("ody", (d - 1) / 2)
                              ->set("oarea", std::vector<int>{0, 0, std::max(width, out.width()),
                                                              std::max(height, out.height())})
                              ->set("extend", VIPS_EXTEND_COPY));
    };
    VImage out = in.has_alpha() ? straight(scale(premultiplied(in))) : scale(in);
    // The kernel rounds sizes its own way; the result has exactly the size asked for.
    if (out.width() != width || out.height() != height)
        out = out.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    const VipsInterpretation kind =
        out.bands() < 3 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    return wrap(out.copy(VImage::option()->set("interpretation", kind)));
}

std::optional<Image> Img::flatten(const Image& image, Rgba background) {
    const VImage& in = unwrap(image);
    if (!in.has_alpha()) return image;
    VImage out = in.flatten(VImage::option()->set(
        "background",
        std::vector<double>{double(background.r), double(background.g), double(background.b)}));
    return wrap(out.cast(VIPS_FORMAT_UCHAR));
}

std::optional<Image> Img::rotate(const Image& image, double degrees) {
    const VImage& in = unwrap(image);
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360;
    if (turn == 0) return image;
    if (turn == 90) return wrap(in.rot90());
    if (turn == 180) return wrap(in.rot180());
    if (turn == 270) return wrap(in.rot270());
    if (!std::isfinite(turn)) return std::nullopt;
    // Any other angle: turned about the centre on a canvas of the image's own size, the corners
    // left transparent.
    VImage x = premultiplied(imgvips::withAlpha(in));
    VImage turned =
        x.rotate(turn, VImage::option()
                           ->set("background", std::vector<double>{0, 0, 0, 0})
                           ->set("interpolate", vips::VInterpolate::new_from_name("bicubic")));
    const int left = (turned.width() - in.width()) / 2;
    const int top = (turned.height() - in.height()) / 2;
    VImage canvas = turned.embed(-left, -top, in.width(), in.height(),
                                 VImage::option()->set("extend", VIPS_EXTEND_BLACK));
    return wrap(
        straight(canvas).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

Image Img::flip(const Image& image, bool horizontal) {
    return wrap(
        unwrap(image).flip(horizontal ? VIPS_DIRECTION_HORIZONTAL : VIPS_DIRECTION_VERTICAL));
}

std::optional<Image> Img::crop(const Image& image, std::int64_t x, std::int64_t y,
                               std::int64_t width, std::int64_t height) {
    const VImage& in = unwrap(image);
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(x + width, in.width());
    const std::int64_t bottom = std::min<std::int64_t>(y + height, in.height());
    if (width < 1 || height < 1 || right <= left || bottom <= top) return std::nullopt;
    return wrap(in.extract_area(static_cast<int>(left), static_cast<int>(top),
                                static_cast<int>(right - left), static_cast<int>(bottom - top)));
}

std::optional<Image> Img::compose(const Image& image, std::int64_t width, std::int64_t height,
                                  Rgba fill, std::int64_t x, std::int64_t y) {
    if (!withinBudget(width, height)) return std::nullopt;
    const VImage& in = unwrap(image);
    // Positions far outside the canvas draw nothing; kept within int for the library.
    x = std::clamp<std::int64_t>(x, -in.width() - 1, width + 1);
    y = std::clamp<std::int64_t>(y, -in.height() - 1, height + 1);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const std::vector<double> colour = {double(fill.r), double(fill.g), double(fill.b),
                                        double(fill.a)};
    VImage out;
    if (!in.has_alpha() && fill.a == 255) {
        out = in.embed(
            static_cast<int>(x), static_cast<int>(y), w, h,
            VImage::option()
                ->set("extend", VIPS_EXTEND_BACKGROUND)
                ->set("background", std::vector<double>(colour.begin(), colour.begin() + 3)));
    } else {
        VImage placed =
            imgvips::withAlpha(in).embed(static_cast<int>(x), static_cast<int>(y), w, h,
                                         VImage::option()
                                             ->set("extend", VIPS_EXTEND_BACKGROUND)
                                             ->set("background", std::vector<double>{0, 0, 0, 0}));
        if (fill.a == 0) {
            out = placed;
        } else {
            VImage base =
                VImage::black(w, h, VImage::option()->set("bands", 4))
                    .linear(std::vector<double>{1, 1, 1, 1}, colour)
                    .cast(VIPS_FORMAT_UCHAR)
                    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
            out = base.composite2(placed, VIPS_BLEND_MODE_OVER).cast(VIPS_FORMAT_UCHAR);
        }
    }
    return wrap(out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

Image Img::clipRounded(const Image& image, double radius) {
    const VImage in = imgvips::withAlpha(unwrap(image));
    const double w = in.width(), h = in.height();
    // At least half a pixel: the soft edge is a pixel wide and centred on the shape's outline, so
    // a smaller radius would leave every pixel, the middle ones too, partly uncovered.
    const double r = std::clamp(std::isnan(radius) ? 0.0 : radius,
                                std::min(0.5, std::min(w, h) / 2), std::min(w, h) / 2);
    // Coverage of each pixel's centre by the shape, with a one-pixel soft edge: the distance
    // from the inner rectangle the corners are rounded around, against the radius.
    auto positive = [](const VImage& v) { return (v + v.abs()) / 2; };
    VImage xy = VImage::xyz(in.width(), in.height());
    VImage dx = positive((xy[0] + (0.5 - w / 2)).abs() - (w / 2 - r));
    VImage dy = positive((xy[1] + (0.5 - h / 2)).abs() - (h / 2 - r));
    VImage distance = (dx * dx + dy * dy).pow(0.5);
    VImage covered = positive(distance * -1 + (r + 0.5));
    VImage coverage = (positive(covered * -1 + 1) * -1) + 1;
    VImage alpha = in[3] * coverage;
    VImage out = VImage::bandjoin(
        {in.extract_band(0, VImage::option()->set("n", 3)), alpha.cast(VIPS_FORMAT_UCHAR)});
    return wrap(out.cast(VIPS_FORMAT_UCHAR)
                    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

// Up to this sigma a blur uses the exact Gaussian kernel.
constexpr double kExactBlurSigma = 8;

Image Img::blur(const Image& image, double sigma) {
    if (!(sigma > 0)) return image;
    const VImage& in = unwrap(image);
    // Past a few times the image's size a wider blur changes nothing visible: the kernel stays
    // within what the library can build.
    sigma = std::min(sigma, std::max(in.width(), in.height()) / 2.0 + 1);
    // The margin the kernel reaches, filled with copies of the edge pixels.
    const int reach = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const bool alpha = in.has_alpha();
    VImage x = alpha ? premultiplied(in) : in;
    VImage wide = x.embed(reach, reach, in.width() + 2 * reach, in.height() + 2 * reach,
                          VImage::option()->set("extend", VIPS_EXTEND_COPY));
    // Wide blurs are summed from a few box passes, whose cost does not grow with the radius; the
    // exact kernel is kept for the small ones, where boxes would show. The work is done as the
    // image is written, which the write's stop token cancels.
    const auto precision =
        sigma > kExactBlurSigma ? VIPS_PRECISION_APPROXIMATE : VIPS_PRECISION_INTEGER;
    VImage blurred =
        wide.gaussblur(sigma, VImage::option()->set("min_ampl", 0.01)->set("precision", precision))
            .extract_area(reach, reach, in.width(), in.height());
    VImage out = alpha ? straight(blurred) : blurred.cast(VIPS_FORMAT_UCHAR);
    return wrap(out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

std::optional<std::vector<std::uint8_t>> Img::premultipliedRgba(const Image& image) {
    const VImage& in = unwrap(image);
    if (!withinBudget(in.width(), in.height())) return std::nullopt;
    try {
        // Values read by others are sRGB values, whatever colours the image keeps.
        const VImage x = imgvips::withAlpha(imgvips::inSrgb(in));
        // Rounded, as a drawing context stores premultiplied channels. An opaque 8-bit picture
        // is its own premultiplied form: the float pass over every pixel is skipped.
        VImage pre = !in.has_alpha() && in.format() == VIPS_FORMAT_UCHAR
                         ? x
                         : (x.premultiply() + 0.5).cast(VIPS_FORMAT_UCHAR);
        // Written straight into the vector: a photo's worth of bytes is neither copied again nor
        // a second block of fresh pages faulted in.
        std::vector<std::uint8_t> bytes(VIPS_IMAGE_SIZEOF_IMAGE(pre.get_image()));
        VImage target = VImage::new_from_memory(bytes.data(), bytes.size(), pre.width(),
                                                pre.height(), pre.bands(), pre.format());
        pre.write(target);
        return bytes;
    } catch (const VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

Image Img::fromRgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
    imgvips::start();
    VipsImage* made = vips_image_new_from_memory_copy(rgba.data(), rgba.size(), width, height, 4,
                                                      VIPS_FORMAT_UCHAR);
    if (!made) {
        vips_error_clear();
        throw ToolError::failed("Couldn\u2019t make the image.");
    }
    return wrap(
        VImage(made).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
}

Image Img::fromSamples(int width, int height, int bands, const std::vector<std::uint8_t>& samples) {
    imgvips::start();
    const bool fits = width > 0 && height > 0 && (bands == 1 || bands == 3) &&
                      samples.size() == static_cast<std::size_t>(width) * height * bands;
    VipsImage* made = fits ? vips_image_new_from_memory_copy(samples.data(), samples.size(), width,
                                                             height, bands, VIPS_FORMAT_UCHAR)
                           : nullptr;
    if (!made) {
        vips_error_clear();
        throw ToolError::failed("Couldn\u2019t make the image.");
    }
    const VipsInterpretation kind = bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    return wrap(VImage(made).copy(VImage::option()->set("interpretation", kind)));
}

}  // namespace quorvant
