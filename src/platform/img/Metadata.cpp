#include "platform/img/Metadata.hpp"

#include <lcms2.h>
#include <exiv2/exiv2.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <set>

#include "base/ToolError.hpp"
#include "platform/img/ImgVips.hpp"
#include "platform/img/PngChunks.hpp"

namespace quorvant {

using vips::VError;
using vips::VImage;

std::string MetaValue::description() const {
    switch (kind) {
        case Kind::text:
            return text;
        case Kind::number: {
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
                return std::to_string(static_cast<std::int64_t>(number));
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, number);
            return std::string(buf, r.ptr);
        }
        case Kind::list: {
            std::string out;
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i];
            return out;
        }
        case Kind::group:
            return {};
    }
    return {};
}

const MetaValue* metaFind(const MetaDict& dict, const std::string& key) {
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

namespace {

void startExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The library would print its warnings about odd files to standard error.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

MetaDict& groupOf(MetaDict& dict, const std::string& name) {
    for (auto& [k, v] : dict)
        if (k == name) return v.group;
    MetaValue g;
    g.kind = MetaValue::Kind::group;
    dict.emplace_back(name, std::move(g));
    return dict.back().second.group;
}

// Adds a value under `key`; a key met again (IPTC keywords) makes a list of all its values.
void put(MetaDict& group, const std::string& key, MetaValue value) {
    for (auto& [k, v] : group) {
        if (k != key) continue;
        if (v.kind != MetaValue::Kind::list) {
            MetaValue list;
            list.kind = MetaValue::Kind::list;
            list.list.push_back(v.description());
            v = std::move(list);
        }
        v.list.push_back(value.description());
        return;
    }
    group.emplace_back(key, std::move(value));
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

bool numeric(Exiv2::TypeId t) {
    switch (t) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::unsignedRational:
        case Exiv2::signedByte:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
        case Exiv2::signedRational:
        case Exiv2::tiffFloat:
        case Exiv2::tiffDouble:
        case Exiv2::tiffIfd:
            return true;
        default:
            return false;
    }
}

std::string numberText(double v) {
    return MetaValue::ofNumber(v).description();
}

// A value the way the property lists show it: rationals as decimals, several as a list.
MetaValue valueOf(const Exiv2::Metadatum& md, const Exiv2::ExifData* exif) {
    const Exiv2::TypeId t = md.typeId();
    const long n = md.count();
    if (numeric(t) && n >= 1) {
        if (n == 1) return MetaValue::ofNumber(static_cast<double>(md.toFloat(0)));
        MetaValue list;
        list.kind = MetaValue::Kind::list;
        for (long i = 0; i < n && i < 4096; ++i)
            list.list.push_back(numberText(static_cast<double>(md.toFloat(i))));
        return list;
    }
    if (t == Exiv2::undefined || t == Exiv2::comment)
        return MetaValue::ofText(trimmed(md.print(exif)));
    return MetaValue::ofText(trimmed(md.toString()));
}

// Degrees, minutes and seconds as one signed-less number of degrees.
std::optional<double> degrees(const Exiv2::Metadatum& md) {
    if (!numeric(md.typeId()) || md.count() < 1) return std::nullopt;
    double total = 0, unit = 1;
    for (long i = 0; i < md.count() && i < 3; ++i, unit *= 60) total += md.toFloat(i) / unit;
    return std::isfinite(total) ? std::optional<double>(total) : std::nullopt;
}

void readExif(const Exiv2::ExifData& exif, MetaDict& out) {
    for (const auto& md : exif) {
        const std::string ifd = md.groupName();
        std::string name = md.tagName();
        const char* group = nullptr;
        if (ifd == "Image") {
            group = "{TIFF}";
        } else if (ifd == "Photo") {
            group = "{Exif}";
        } else if (ifd == "GPSInfo") {
            group = "{GPS}";
            if (name.rfind("GPS", 0) == 0 && name.size() > 3) name.erase(0, 3);
        } else {
            continue;  // thumbnails, interoperability, maker notes: not the picture's facts
        }
        // Pointers to other directories are the file's structure, not properties.
        if (name == "ExifTag" || name == "GPSTag" || name == "InteroperabilityTag") continue;
        MetaValue value;
        if (std::string(group) == "{GPS}" && (name == "Latitude" || name == "Longitude" ||
                                              name == "DestLatitude" || name == "DestLongitude")) {
            std::optional<double> d = degrees(md);
            if (!d) continue;
            value = MetaValue::ofNumber(*d);
        } else {
            value = valueOf(md, &exif);
        }
        put(groupOf(out, group), name, std::move(value));
    }
}

void readIptc(const Exiv2::IptcData& iptc, MetaDict& out) {
    for (const auto& md : iptc) {
        if (md.recordName() != "Application2") continue;
        put(groupOf(out, "{IPTC}"), md.tagName(), MetaValue::ofText(trimmed(md.toString())));
    }
}

void readXmp(const Exiv2::XmpData& xmp, MetaDict& out) {
    for (const auto& md : xmp) {
        const std::string key = md.groupName() + ":" + md.tagName();
        const Exiv2::TypeId t = md.typeId();
        MetaValue value;
        if (t == Exiv2::xmpBag || t == Exiv2::xmpSeq || t == Exiv2::xmpAlt) {
            value.kind = MetaValue::Kind::list;
            for (long i = 0; i < md.count(); ++i) value.list.push_back(md.toString(i));
        } else {
            std::string text = md.toString();
            // A language alternative reads lang="x-default" Text: only the text is shown.
            if (t == Exiv2::langAlt && text.rfind("lang=\"", 0) == 0) {
                const auto end = text.find("\" ");
                if (end != std::string::npos) text.erase(0, end + 2);
            }
            value = MetaValue::ofText(std::move(text));
        }
        put(groupOf(out, "{XMP}"), key, std::move(value));
    }
}

MetaDict groupsOf(Exiv2::Image& image) {
    image.readMetadata();
    MetaDict out;
    readExif(image.exifData(), out);
    readIptc(image.iptcData(), out);
    readXmp(image.xmpData(), out);
    return out;
}

MetaDict groupsOfFile(const Path& file) {
    startExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        if (image.get() == nullptr) return {};
        return groupsOf(*image);
    } catch (const std::exception&) {
        return {};  // a format exiv2 does not know, or damaged metadata: no groups
    }
}

std::string colorModel(VipsInterpretation i) {
    switch (i) {
        case VIPS_INTERPRETATION_B_W:
        case VIPS_INTERPRETATION_GREY16:
            return "Gray";
        case VIPS_INTERPRETATION_CMYK:
            return "CMYK";
        case VIPS_INTERPRETATION_LAB:
        case VIPS_INTERPRETATION_LABQ:
        case VIPS_INTERPRETATION_LABS:
            return "Lab";
        default:
            return "RGB";
    }
}

int depthOf(VipsBandFormat f) {
    switch (f) {
        case VIPS_FORMAT_UCHAR:
        case VIPS_FORMAT_CHAR:
            return 8;
        case VIPS_FORMAT_USHORT:
        case VIPS_FORMAT_SHORT:
            return 16;
        case VIPS_FORMAT_DOUBLE:
        case VIPS_FORMAT_DPCOMPLEX:
            return 64;
        default:
            return 32;
    }
}

}  // namespace

std::string Img::mimeType(const ImageSource& source) {
    static const std::vector<std::pair<std::string, std::string>> byLoader = {
        {"jpegload", "image/jpeg"}, {"pngload", "image/png"},   {"heifload", "image/heic"},
        {"webpload", "image/webp"}, {"tiffload", "image/tiff"}, {"gifload", "image/gif"},
        {"jp2kload", "image/jp2"},  {"jxlload", "image/jxl"}};
    const std::string& loader = source.header().loader;
    for (const auto& [l, mime] : byLoader)
        if (l == loader) return mime;
    // The other reader stands in for BMP and icons only.
    std::ifstream in(source.path(), std::ios::binary);
    char head[2] = {};
    in.read(head, 2);
    return head[0] == 'B' && head[1] == 'M' ? "image/bmp" : "image/vnd.microsoft.icon";
}

MetaDict Metadata::groups(const std::uint8_t* data, std::size_t size) {
    startExiv2();
    if (!data || size == 0) return {};
    try {
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (image.get() == nullptr) return {};
        return groupsOf(*image);
    } catch (const std::exception&) {
        return {};
    }
}

MetaDict Metadata::properties(const Path& file) {
    const ImageSource source = Img::source(file);
    MetaDict out;
    try {
        VImage h = VImage::new_from_file(
            (file.string() + (file.string().back() == ']' ? "[]" : "")).c_str(),
            VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        out.emplace_back("ColorModel", MetaValue::ofText(colorModel(h.interpretation())));
        // libvips reports 1 pixel per millimetre when the file records no resolution, and 72 dpi
        // for a PNG without a pHYs chunk.
        const bool recorded =
            h.xres() > 0 && h.xres() != 1.0 &&
            (source.header().loader != "pngload" || imgpng::recordsResolution(file));
        if (recorded) {
            out.emplace_back("DPIWidth",
                             MetaValue::ofNumber(std::round(h.xres() * 25.4 * 100) / 100));
            out.emplace_back("DPIHeight",
                             MetaValue::ofNumber(std::round(h.yres() * 25.4 * 100) / 100));
        }
        out.emplace_back("Depth", MetaValue::ofNumber(depthOf(h.format())));
        if (h.has_alpha()) out.emplace_back("HasAlpha", MetaValue::ofNumber(1));
        if (h.get_typeof(VIPS_META_ORIENTATION) != 0)
            out.emplace_back("Orientation", MetaValue::ofNumber(h.get_int(VIPS_META_ORIENTATION)));
        if (h.get_typeof(VIPS_META_ICC_NAME) != 0) {
            std::size_t length = 0;
            const void* blob = h.get_blob(VIPS_META_ICC_NAME, &length);
            const auto* bytes = static_cast<const std::uint8_t*>(blob);
            if (std::optional<std::string> name =
                    profileName(std::vector<std::uint8_t>(bytes, bytes + length)))
                out.emplace_back("ProfileName", MetaValue::ofText(*name));
        }
    } catch (const VError&) {
        vips_error_clear();
    }
    const PixelSize size = Img::pixelSize(source, 0);
    out.emplace_back("PixelHeight", MetaValue::ofNumber(static_cast<double>(size.height)));
    out.emplace_back("PixelWidth", MetaValue::ofNumber(static_cast<double>(size.width)));
    for (auto& entry : groupsOfFile(file)) out.push_back(std::move(entry));
    return out;
}

namespace {

// Tags of a TIFF's first directory that describe how the pixels are stored: they stay in any
// TIFF and are no metadata about the picture or the person.
bool structural(const std::string& tag) {
    static const std::set<std::string> tags = {"NewSubfileType",
                                               "SubfileType",
                                               "ImageWidth",
                                               "ImageLength",
                                               "BitsPerSample",
                                               "Compression",
                                               "PhotometricInterpretation",
                                               "FillOrder",
                                               "StripOffsets",
                                               "Orientation",
                                               "SamplesPerPixel",
                                               "RowsPerStrip",
                                               "StripByteCounts",
                                               "XResolution",
                                               "YResolution",
                                               "PlanarConfiguration",
                                               "ResolutionUnit",
                                               "Predictor",
                                               "ColorMap",
                                               "TileWidth",
                                               "TileLength",
                                               "TileOffsets",
                                               "TileByteCounts",
                                               "ExtraSamples",
                                               "SampleFormat",
                                               "JPEGTables",
                                               "YCbCrCoefficients",
                                               "YCbCrSubSampling",
                                               "YCbCrPositioning",
                                               "ReferenceBlackWhite",
                                               "InterColorProfile",
                                               "TransferFunction",
                                               "WhitePoint",
                                               "PrimaryChromaticities"};
    return tags.count(tag) > 0;
}

bool anyLeft(Exiv2::Image& image) {
    image.readMetadata();
    for (const auto& md : image.exifData()) {
        const std::string ifd = md.groupName();
        if (ifd == "Image" && structural(md.tagName())) continue;
        return true;
    }
    return !image.iptcData().empty() || !image.xmpData().empty() || !image.xmpPacket().empty();
}

}  // namespace

bool Metadata::hasMetadata(const Path& path) {
    startExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(path.string());
        return image.get() != nullptr && (anyLeft(*image) || imgpng::hasText(path));
    } catch (const std::exception&) {
        return false;
    }
}

bool Metadata::stripInPlace(const Path& path) {
    startExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(path.string());
        if (image.get() == nullptr) return false;
        image->readMetadata();
        std::optional<std::uint16_t> orientation;
        auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != image->exifData().end() && it->count() >= 1) {
            const long o = it->toLong(0);
            if (o >= 1 && o <= 8) orientation = static_cast<std::uint16_t>(o);
        }
        image->clearMetadata();
        // Only the orientation stays, so the picture still shows upright.
        if (orientation) image->exifData()["Exif.Image.Orientation"] = *orientation;
        image->writeMetadata();
        // A PNG's other text chunks (author, comment, description) are no metadata to exiv2.
        if (image->mimeType() == "image/png" && !imgpng::removeText(path)) return false;
        auto back = Exiv2::ImageFactory::open(path.string());
        return back.get() != nullptr && !anyLeft(*back) && !imgpng::hasText(path);
    } catch (const std::exception&) {
        return false;  // a format exiv2 cannot write (HEIF, GIF …): the caller re-encodes
    }
}

std::optional<std::string> Metadata::profileName(const std::vector<std::uint8_t>& icc) {
    if (icc.empty()) return std::nullopt;
    cmsSetLogErrorHandler(nullptr);
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    if (!profile) return std::nullopt;
    std::optional<std::string> name;
    const cmsUInt32Number length =
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (length > 1 && length < 4096) {
        std::string text(length, '\0');
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), length);
        text = trimmed(text);
        if (!text.empty()) name = text;
    }
    cmsCloseProfile(profile);
    return name;
}

}  // namespace quorvant
