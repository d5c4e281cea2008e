#include "platform/img/Metadata.hpp"

#include <lcms2.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>

#include "base/ToolError.hpp"
#include "platform/img/ImageFormats.hpp"
#include "platform/img/ImgVips.hpp"
#include "platform/img/MetaStrip.hpp"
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
    // A source is opened only when its loader reads a format of the table.
    return imgformats::readBy(source.header().loader, *source.header().bytes)->identifier;
}

MetaDict Metadata::groups(const std::uint8_t* data, std::size_t size) {
    startExiv2();
    if (!data || size == 0) return {};
    try {
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (image.get() == nullptr) return {};
        return groupsOf(*image);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

MetaDict Metadata::properties(const Path& file) {
    const ImageSource source = Img::source(file);
    MetaDict out;
    try {
        VImage h = imgvips::open(source, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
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
    const std::string& bytes = *source.header().bytes;
    for (auto& entry : groups(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        out.push_back(std::move(entry));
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
                                               "SubIFDs",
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
                                               "PrimaryChromaticities",
                                               "InkSet",
                                               "InkNames",
                                               "NumberOfInks",
                                               "DotRange",
                                               "HalftoneHints",
                                               "Threshholding",
                                               "CellWidth",
                                               "CellLength",
                                               "MinSampleValue",
                                               "MaxSampleValue",
                                               "SMinSampleValue",
                                               "SMaxSampleValue",
                                               "TransferRange",
                                               "GrayResponseUnit",
                                               "GrayResponseCurve",
                                               "T4Options",
                                               "T6Options",
                                               "Indexed",
                                               "JPEGProc",
                                               "JPEGInterchangeFormat",
                                               "JPEGInterchangeFormatLength"};
    return tags.count(tag) > 0;
}

// A directory of a TIFF file's own pictures: its first ("Image"), its further pages ("Image2" …,
// and "Thumbnail" for the second) and their sub-images.
bool pictureDirectory(const std::string& ifd) {
    return ifd.rfind("Image", 0) == 0 || ifd == "Thumbnail" || ifd.rfind("SubImage", 0) == 0;
}

bool anyLeft(Exiv2::Image& image) {
    image.readMetadata();
    for (const auto& md : image.exifData()) {
        const std::string tag = md.tagName();
        // A page of several keeps its number.
        if (pictureDirectory(md.groupName()) && (structural(tag) || tag == "PageNumber")) continue;
        return true;
    }
    return !image.iptcData().empty() || !image.xmpData().empty() || !image.xmpPacket().empty();
}

std::optional<std::string> contents(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool rewrite(const Path& file, const std::string& bytes) {
    std::ofstream to(file, std::ios::binary | std::ios::trunc);
    to.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    to.close();
    return static_cast<bool>(to);
}

// The GIF's blocks copied as they are, every frame and its timing and the colour profile, without
// comments and the other applications' blocks (XMP, IPTC). None when the file is no whole GIF.
std::optional<std::string> gifWithoutMetadata(const std::string& in) {
    if (in.size() < 13 || (in.compare(0, 6, "GIF87a") != 0 && in.compare(0, 6, "GIF89a") != 0))
        return std::nullopt;
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(in[at]); };
    auto table = [&](unsigned char packed) {
        return (packed & 0x80) ? std::size_t{3} << ((packed & 7) + 1) : std::size_t{0};
    };
    // The end of the sub-blocks starting at `at` (past their zero length), none when cut short.
    auto subBlocksEnd = [&](std::size_t at) -> std::optional<std::size_t> {
        while (at < in.size()) {
            const std::size_t length = byte(at);
            ++at;
            if (length == 0) return at;
            at += length;
        }
        return std::nullopt;
    };
    std::size_t at = 13 + table(byte(10));
    if (at > in.size()) return std::nullopt;
    std::string out = in.substr(0, at);
    while (at < in.size()) {
        const unsigned char kind = byte(at);
        if (kind == 0x3B) return out + '\x3B';  // the trailer; anything after it is dropped
        if (kind == 0x2C) {
            if (at + 11 > in.size()) return std::nullopt;
            const std::size_t data = at + 10 + table(byte(at + 9)) + 1;  // past the code size
            const std::optional<std::size_t> end =
                data <= in.size() ? subBlocksEnd(data) : std::nullopt;
            if (!end) return std::nullopt;
            out.append(in, at, *end - at);
            at = *end;
            continue;
        }
        if (kind != 0x21 || at + 2 > in.size()) return std::nullopt;
        const unsigned char label = byte(at + 1);
        const std::optional<std::size_t> end = subBlocksEnd(at + 2);
        if (!end) return std::nullopt;
        bool keep = label == 0xF9 || label == 0x01;  // frame timing, plain text
        if (label == 0xFF && at + 14 <= in.size() && byte(at + 2) == 11) {
            const std::string application = in.substr(at + 3, 11);
            keep = application == "NETSCAPE2.0" || application == "ANIMEXTS1.0" ||
                   application == "ICCRGBG1012";
        }
        if (keep) out.append(in, at, *end - at);
        at = *end;
    }
    return std::nullopt;
}

// A metadata item of a HEIF or AVIF file: where its type is written and the parts of the file
// that hold its data.
struct HeifItem {
    std::uint64_t id = 0;
    std::size_t typeAt = 0;
    bool exif = false;  // else XMP
    std::vector<std::pair<std::size_t, std::size_t>> extents;
};

// The metadata items (EXIF, XMP) of a HEIF or AVIF file, whose boxes of ISO base media are
// followed here: libexiv2 finds none in many such files. None when the boxes cannot be followed.
std::optional<std::vector<HeifItem>> heifMetadataItems(const std::string& b) {
    auto u = [&](std::size_t at, int size) -> std::optional<std::uint64_t> {
        if (size < 0 || size > 8 || at > b.size() || b.size() - at < std::size_t(size))
            return std::nullopt;
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    struct Box {
        std::string type;
        std::size_t content, end;
    };
    // The boxes between `at` and `end`; none when one runs past the end.
    auto boxes = [&](std::size_t at, std::size_t end) -> std::optional<std::vector<Box>> {
        std::vector<Box> out;
        while (at + 8 <= end) {
            std::optional<std::uint64_t> size = u(at, 4);
            std::size_t header = 8;
            if (*size == 1) {
                size = u(at + 8, 8);
                header = 16;
                if (!size) return std::nullopt;
            } else if (*size == 0) {
                size = end - at;
            }
            if (*size < header || *size > end - at) return std::nullopt;
            out.push_back({b.substr(at + 4, 4), at + header, at + static_cast<std::size_t>(*size)});
            at += static_cast<std::size_t>(*size);
        }
        return out;
    };
    const auto top = boxes(0, b.size());
    if (!top || top->empty() || top->front().type != "ftyp") return std::nullopt;
    const Box* meta = nullptr;
    for (const Box& box : *top)
        if (box.type == "meta") meta = &box;
    if (!meta) return std::vector<HeifItem>{};
    const auto inner = boxes(meta->content + 4, meta->end);
    if (!inner) return std::nullopt;
    const Box *iinf = nullptr, *iloc = nullptr, *idat = nullptr;
    for (const Box& box : *inner) {
        if (box.type == "iinf") iinf = &box;
        if (box.type == "iloc") iloc = &box;
        if (box.type == "idat") idat = &box;
    }
    if (!iinf) return std::vector<HeifItem>{};
    std::vector<HeifItem> items;
    const std::size_t counted = iinf->content + 4 + (b[iinf->content] == 0 ? 2 : 4);
    const auto entries = boxes(counted, iinf->end);
    if (!entries) return std::nullopt;
    for (const Box& e : *entries) {
        if (e.type != "infe") continue;
        const auto version = u(e.content, 1);
        if (!version || *version < 2) continue;
        const int idSize = *version == 2 ? 2 : 4;
        const std::optional<std::uint64_t> id = u(e.content + 4, idSize);
        const std::size_t typeAt = e.content + 4 + idSize + 2;
        if (!id || typeAt + 4 > e.end) return std::nullopt;
        const std::string type = b.substr(typeAt, 4);
        bool metadata = type == "Exif";
        if (type == "mime") {
            const std::size_t name = typeAt + 4;
            const std::size_t nameEnd = b.find('\0', name);
            if (nameEnd != std::string::npos && nameEnd + 1 < e.end) {
                const std::size_t contentEnd = b.find('\0', nameEnd + 1);
                const std::string content =
                    b.substr(nameEnd + 1, std::min(contentEnd, e.end) - nameEnd - 1);
                metadata = content == "application/rdf+xml";
            }
        }
        if (metadata) items.push_back({*id, typeAt, type == "Exif", {}});
    }
    if (items.empty()) return items;
    if (!iloc) return std::nullopt;
    const std::size_t c = iloc->content;
    const auto version = u(c, 1), sizes = u(c + 4, 1), sizes2 = u(c + 5, 1);
    if (!version || !sizes || !sizes2 || *version > 2) return std::nullopt;
    const int offsetSize = int(*sizes >> 4), lengthSize = int(*sizes & 15);
    const int baseSize = int(*sizes2 >> 4), indexSize = *version >= 1 ? int(*sizes2 & 15) : 0;
    const int idSize = *version < 2 ? 2 : 4;
    std::size_t at = c + 6;
    const auto count = u(at, idSize);
    if (!count) return std::nullopt;
    at += idSize;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto id = u(at, idSize);
        if (!id) return std::nullopt;
        at += idSize;
        std::uint64_t method = 0;
        if (*version >= 1) {
            const auto m = u(at, 2);
            if (!m) return std::nullopt;
            method = *m & 15;
            at += 2;
        }
        const auto reference = u(at, 2);
        const auto base = u(at + 2, baseSize);
        const auto extents = u(at + 2 + baseSize, 2);
        if (!reference || !base || !extents) return std::nullopt;
        at += 4 + baseSize;
        HeifItem* wanted = nullptr;
        for (HeifItem& item : items)
            if (item.id == *id) wanted = &item;
        for (std::uint64_t e = 0; e < *extents; ++e) {
            at += indexSize;
            const auto offset = u(at, offsetSize), length = u(at + offsetSize, lengthSize);
            if (!offset || !length) return std::nullopt;
            at += offsetSize + lengthSize;
            if (!wanted) continue;
            // Only data within this file, of a known length, is overwritten.
            if (*reference != 0 || *length == 0 || method > 1 || (method == 1 && !idat))
                return std::nullopt;
            const std::uint64_t from = (method == 1 ? idat->content : 0) + *base + *offset;
            const std::uint64_t limit = method == 1 ? idat->end : b.size();
            if (from > limit || *length > limit - from) return std::nullopt;
            wanted->extents.emplace_back(static_cast<std::size_t>(from),
                                         static_cast<std::size_t>(*length));
        }
    }
    return items;
}

// The HEIF file with the data of its metadata items overwritten with zeros and their type
// changed, so no reader finds them; every other byte and the encoded pictures stay as they were.
std::optional<std::string> heifWithoutMetadata(std::string b) {
    const std::optional<std::vector<HeifItem>> items = heifMetadataItems(b);
    if (!items) return std::nullopt;
    for (const HeifItem& item : *items) {
        for (const auto& [from, length] : item.extents) std::fill_n(b.begin() + from, length, '\0');
        b.replace(item.typeAt, 4, "skip");
    }
    return b;
}

bool isHeif(const std::string& bytes) {
    return bytes.size() > 12 && bytes.compare(4, 4, "ftyp") == 0;
}

// The EXIF and XMP a HEIF file holds, read into `exif` and `xmp`.
void readHeif(const std::string& bytes, Exiv2::ExifData& exif, Exiv2::XmpData& xmp) {
    const std::optional<std::vector<HeifItem>> items = heifMetadataItems(bytes);
    if (!items) return;
    for (const HeifItem& item : *items) {
        std::string data;
        for (const auto& [from, length] : item.extents) data.append(bytes, from, length);
        if (item.exif) {
            // The TIFF header's offset comes first.
            if (data.size() < 4) continue;
            const std::uint32_t skip = (std::uint32_t(std::uint8_t(data[0])) << 24) |
                                       (std::uint32_t(std::uint8_t(data[1])) << 16) |
                                       (std::uint32_t(std::uint8_t(data[2])) << 8) |
                                       std::uint8_t(data[3]);
            if (skip > data.size() - 4) continue;
            const std::string tiff = data.substr(4 + skip);
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                      static_cast<std::uint32_t>(tiff.size()));
        } else {
            const auto end = data.find('\0');
            Exiv2::XmpParser::decode(xmp, data.substr(0, end));
        }
    }
}

// XMP too large for the one segment a JPEG gives it: the largest properties move to an Extended
// XMP packet until the main one fits, and the main one names the other by its MD5. The packet
// moved, empty when everything fits.
std::string moveToExtended(Exiv2::XmpData& xmp) {
    constexpr std::size_t kRoom = 60000;
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp) != 0 || packet.size() <= kRoom) return {};
    // A property's key up to its fields or items, which move with it.
    auto property = [](const std::string& key) { return key.substr(0, key.find_first_of("/[")); };
    std::map<std::string, std::size_t> sizes;
    for (const auto& md : xmp) sizes[property(md.key())] += md.key().size() + md.size();
    std::vector<std::pair<std::size_t, std::string>> largest;
    for (const auto& [name, size] : sizes) largest.emplace_back(size, name);
    std::sort(largest.rbegin(), largest.rend());
    Exiv2::XmpData moved;
    for (const auto& [size, name] : largest) {
        for (auto it = xmp.begin(); it != xmp.end();) {
            if (property(it->key()) != name) {
                ++it;
                continue;
            }
            moved.add(*it);
            it = xmp.erase(it);
        }
        packet.clear();
        if (Exiv2::XmpParser::encode(packet, xmp) != 0) return {};
        if (packet.size() <= kRoom) break;
    }
    std::string rest;
    if (Exiv2::XmpParser::encode(
            rest, moved,
            Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) != 0)
        return {};
    Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/note/", "xmpNote");
    xmp["Xmp.xmpNote.HasExtendedXMP"] = imgstrip::md5Hex(rest);
    return rest;
}

// The rest of a JPEG's packet, kept in Extended XMP, joined to its main part: the whole packet
// in one, without the pointer to a rest no longer apart.
void joinExtended(Exiv2::XmpData& xmp, const std::string& extended) {
    Exiv2::XmpData rest;
    if (extended.empty() || Exiv2::XmpParser::decode(rest, extended) != 0) return;
    for (const auto& md : rest) xmp.add(md);
    auto pointer = xmp.findKey(Exiv2::XmpKey("Xmp.xmpNote.HasExtendedXMP"));
    if (pointer != xmp.end()) xmp.erase(pointer);
}

}  // namespace

bool Metadata::hasMetadata(const Path& path) {
    startExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(path.string());
        return image.get() != nullptr && (anyLeft(*image) || imgpng::hasText(path));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// The orientation a file's EXIF records, none when it records none, the upright 1 (which the
// picture shows without it) or one out of range.
std::optional<std::uint16_t> orientationOf(const std::string& bytes) {
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        if (image.get() == nullptr) return std::nullopt;
        image->readMetadata();
        auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == image->exifData().end() || it->count() < 1) return std::nullopt;
        const long o = it->toLong(0);
        if (o >= 2 && o <= 8) return static_cast<std::uint16_t>(o);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A JPEG or TIFF rewritten by following its segments or directories, then read back: true when
// nothing is left that the metadata library or the rewriting itself would still find.
bool stripFollowed(const Path& path, const std::string& bytes, bool jpeg) {
    const std::optional<std::uint16_t> orientation =
        jpeg ? orientationOf(bytes) : std::optional<std::uint16_t>();
    auto stripped = [&](const std::string& b) {
        return jpeg ? imgstrip::jpegWithoutMetadata(b, orientation)
                    : imgstrip::tiffWithoutMetadata(b);
    };
    const std::optional<std::string> clean = stripped(bytes);
    if (!clean || !rewrite(path, *clean)) return false;
    const std::optional<std::string> back = contents(path);
    if (!back || stripped(*back) != back) return false;
    try {
        auto image = Exiv2::ImageFactory::open(path.string());
        return image.get() != nullptr && !anyLeft(*image);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool Metadata::stripInPlace(const Path& path) {
    startExiv2();
    std::optional<std::string> bytes = contents(path);
    if (bytes && imgstrip::isJpeg(*bytes)) return stripFollowed(path, *bytes, true);
    // A raw camera file is left to the metadata library.
    if (bytes && imgstrip::isTiff(*bytes) && stripFollowed(path, *bytes, false)) return true;
    if (bytes && bytes->compare(0, 3, "GIF") == 0) {
        const std::optional<std::string> clean = gifWithoutMetadata(*bytes);
        return clean && rewrite(path, *clean);
    } else if (bytes && isHeif(*bytes)) {
        const std::optional<std::string> clean = heifWithoutMetadata(std::move(*bytes));
        if (!clean || !rewrite(path, *clean)) return false;
        const std::optional<std::string> back = contents(path);
        const auto left = back ? heifMetadataItems(*back) : std::nullopt;
        return left && left->empty();
    }
    try {
        auto image = Exiv2::ImageFactory::open(path.string());
        if (image.get() == nullptr) return false;
        image->readMetadata();
        // The colour profile tells how the pixels look and nothing about the person: it stays.
        std::optional<Exiv2::DataBuf> profile;
        if (image->iccProfileDefined() && image->iccProfile()->size_ > 0)
            profile.emplace(image->iccProfile()->pData_, image->iccProfile()->size_);
        std::optional<std::uint16_t> orientation;
        auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != image->exifData().end() && it->count() >= 1) {
            const long o = it->toLong(0);
            if (o >= 1 && o <= 8) orientation = static_cast<std::uint16_t>(o);
        }
        image->clearMetadata();
        // Only the orientation stays, so the picture still shows upright (a PNG's is written
        // below, where viewers read it).
        const bool png = image->mimeType() == "image/png";
        if (orientation && !png) image->exifData()["Exif.Image.Orientation"] = *orientation;
        if (profile) image->setIccProfile(*profile, false);
        image->writeMetadata();
        // A PNG's other text chunks (author, comment, description) are no metadata to exiv2, and
        // the orientation goes where viewers read it.
        if (png && !imgpng::removeText(path, orientation)) return false;
        auto back = Exiv2::ImageFactory::open(path.string());
        return back.get() != nullptr && !anyLeft(*back) && !imgpng::hasText(path);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;  // a format exiv2 cannot write (HEIF, GIF …): the caller re-encodes
    }
}

bool Metadata::carry(const Path& from, const Path& to) {
    startExiv2();
    const ImageSource source = Img::source(from);
    const std::string& bytes = *source.header().bytes;
    try {
        auto in = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                            static_cast<long>(bytes.size()));
        if (in.get() == nullptr) return true;
        in->readMetadata();
        Exiv2::ExifData inExif = in->exifData();
        Exiv2::XmpData inXmp = in->xmpData();
        if (isHeif(bytes) && inExif.empty() && inXmp.empty()) readHeif(bytes, inExif, inXmp);
        auto out = Exiv2::ImageFactory::open(to.string());
        if (out.get() == nullptr) return true;
        out->readMetadata();
        // The output's own structure (size, samples, compression, its pages) stays; the
        // picture's facts, its camera's settings and its place come from the source.
        Exiv2::ExifData exif;
        for (const auto& md : out->exifData())
            if (pictureDirectory(md.groupName()) &&
                (structural(md.tagName()) || md.tagName() == "PageNumber"))
                exif.add(md);
        for (const auto& md : inExif) {
            const std::string ifd = md.groupName();
            const bool facts = (ifd == "Image" && !structural(md.tagName()) &&
                                md.tagName() != "ExifTag" && md.tagName() != "GPSTag") ||
                               ifd == "Photo" || ifd == "GPSInfo";
            if (facts && md.tagName() != "MakerNote") exif.add(md);
        }
        const bool turned =
            inExif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != inExif.end() ||
            exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end();
        if (turned) exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
        Exiv2::XmpData xmp = inXmp;
        // A JPEG's packet too large for one segment goes on in Extended XMP, which the library
        // does not read: a JPEG written gets those segments as they were, under the main
        // packet that points to them; any other format holds the whole packet in one.
        const std::string extended = imgstrip::jpegExtendedXmp(bytes);
        const bool toJpeg = out->mimeType() == "image/jpeg";
        if (!toJpeg) joinExtended(xmp, extended);
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
        if (exif.empty() && xmp.empty() && in->iptcData().empty()) return true;
        const std::string made = toJpeg && extended.empty() ? moveToExtended(xmp) : std::string();
        out->setExifData(exif);
        out->setIptcData(in->iptcData());
        out->setXmpData(xmp);
        out->writeMetadata();
        if (toJpeg && (!extended.empty() || !made.empty())) {
            const std::optional<std::string> written = contents(to);
            if (!written) return false;
            const std::optional<std::string> whole =
                made.empty()
                    ? imgstrip::jpegWithExtendedXmpOf(bytes, *written)
                    : imgstrip::jpegWithExtendedXmp(*written, imgstrip::md5Hex(made), made);
            return whole && rewrite(to, *whole);
        }
        return true;
    } catch (const Exiv2::Error& e) {
        // A format that holds none of it (GIF, BMP, an icon) or that exiv2 cannot write.
        return e.code() == Exiv2::kerUnsupportedImageType ||
               e.code() == Exiv2::kerInvalidSettingForImage ||
               e.code() == Exiv2::kerWritingImageFormatUnsupported ||
               e.code() == Exiv2::kerFileContainsUnknownImageType;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

Image Metadata::withXmpOf(const Path& from, const Image& image, const ImageType& type) {
    const VImage& x = imgvips::unwrap(image);
    const bool hasXmp = x.get_typeof(VIPS_META_XMP_NAME) != 0;
    startExiv2();
    const ImageSource source = Img::source(from);
    const std::string& bytes = *source.header().bytes;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    try {
        if (isHeif(bytes)) {
            if (hasXmp) return image;
            readHeif(bytes, exif, xmp);
        } else {
            // libvips reads a JPEG's main packet alone, with its pointer to a rest in Extended
            // XMP that only a JPEG can hold (a JPEG written gets the segments as they were).
            const std::string extended = imgstrip::jpegExtendedXmp(bytes);
            if (!hasXmp || extended.empty() || type.identifier == "image/jpeg") return image;
            std::size_t length = 0;
            const void* packet = nullptr;
            if (vips_image_get_blob(x.get_image(), VIPS_META_XMP_NAME, &packet, &length) != 0 ||
                Exiv2::XmpParser::decode(
                    xmp, std::string(static_cast<const char*>(packet), length)) != 0)
                return image;
            joinExtended(xmp, extended);
        }
        if (xmp.empty()) return image;
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp) != 0 || packet.empty()) return image;
        VImage y = x.copy();
        vips_image_set_blob_copy(y.get_image(), VIPS_META_XMP_NAME, packet.data(), packet.size());
        return imgvips::wrap(y);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        vips_error_clear();
        return image;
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
