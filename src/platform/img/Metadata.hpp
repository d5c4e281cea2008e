// An image file's properties as one nested table: the plain top-level facts (size, colour model,
// orientation …) and the metadata groups "{Exif}", "{GPS}", "{IPTC}", "{TIFF}" and "{XMP}";
// and copies of a file with its metadata removed. EXIF, IPTC and XMP are read and cleared with
// exiv2, colour profiles named with lcms2; nothing outside this layer sees either library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Path.hpp"
#include "platform/img/Img.hpp"

namespace quorvant {

struct MetaValue;
// Keys in the order they were found; readers sort them themselves.
using MetaDict = std::vector<std::pair<std::string, MetaValue>>;

struct MetaValue {
    enum class Kind { text, number, list, group };
    Kind kind = Kind::text;
    std::string text;               // text
    double number = 0;              // number
    std::vector<std::string> list;  // list: each element's description
    MetaDict group;                 // group

    static MetaValue ofText(std::string t) {
        MetaValue v;
        v.text = std::move(t);
        return v;
    }
    static MetaValue ofNumber(double n) {
        MetaValue v;
        v.kind = Kind::number;
        v.number = n;
        return v;
    }
    // The value's plain description: numbers in their shortest form (4032, 0.01), lists joined
    // by ", ".
    std::string description() const;
};

// The value of `key` in `dict`, none when absent.
const MetaValue* metaFind(const MetaDict& dict, const std::string& key);

class Metadata {
  public:
    // The properties of image 0 of the file. Throws ToolError.invalidInput "Can’t read “name” as
    // an image." when the file is no image the image layer reads.
    static MetaDict properties(const Path& file);
    // Only the metadata groups read from the bytes of an image file; empty for anything else.
    // Never throws (the fuzz harness feeds it arbitrary bytes).
    static MetaDict groups(const std::uint8_t* data, std::size_t size);

    // Removes every EXIF, GPS, IPTC and XMP entry, the comment and a PNG's text chunks and time
    // of the file at `path` in place, wherever the format keeps them (a JPEG's Extended XMP, MPF
    // pictures, FlashPix and Ducky segments, the tags of each page of a TIFF), keeping only the
    // orientation, the colour profile and what else the pixels need to show, without touching
    // the encoded pixels (every frame and page stays), then reads the file back. False when the
    // format cannot be rewritten this way or anything is left.
    static bool stripInPlace(const Path& path);
    // Copies the EXIF, GPS, IPTC and XMP of the picture file `from` into the picture file `to`
    // (written from its pixels turned upright), with orientation 1, where the format of `to`
    // holds them, a JPEG's Extended XMP included; what describes how `to` stores its pixels
    // stays its own. Nothing is changed where the format holds no such metadata. False when `to`
    // could not be written.
    static bool carry(const Path& from, const Path& to);
    // The image with the XMP of the picture file `from` (orientation 1) for the image writer to
    // carry into a file of `type`, where the image came without it (libvips reads none from a
    // HEIC) or with a part of it (libvips reads a JPEG's main packet, not its Extended XMP, which
    // a format other than JPEG holds in the one packet).
    static Image withXmpOf(const Path& from, const Image& image, const ImageType& type);
    // Whether the file holds any EXIF (apart from the orientation), GPS, IPTC or XMP entry, or a
    // PNG text chunk.
    static bool hasMetadata(const Path& path);

    // The description of an ICC profile, none when it has none or it cannot be read.
    static std::optional<std::string> profileName(const std::vector<std::uint8_t>& icc);
};

}  // namespace quorvant
