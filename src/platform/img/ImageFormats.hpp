// The one table of the image formats this layer knows: for each, the suffixes that name it, how
// it is read, how it is written and what a copy in it keeps. Whatever picks, names, reads or
// writes a format asks here, so a new format is one row (and, when it is written, one case of the
// layer's save). Light: no libvips, so the catalogue and the desktop program link it as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// How the layer writes a format: each is one case of its save (Img.cpp), whose build fails while
// a writer has no case there.
enum class ImageWriter {
    none,  // read only
    png,   // libvips' PNG saver; an animation chunk by chunk around it (APNG)
    jpeg,
    heif,  // HEVC-compressed HEIF
    webp,
    tiff,
    gif,
    bmp,  // through ImageMagick's saver
    jp2,
    ico,  // our own ICO writer, each entry a PNG
};

struct ImageFormat {
    std::string identifier;             // the MIME type, "image/jpeg"
    std::string title;                  // as offered to people, "JPEG 2000"
    std::vector<std::string> suffixes;  // lower case, no dot; files are written with the first
    std::string choice;  // the suffix tools offer it under ("jpg"); empty: not offered
    std::string hint;    // what the converter says of it, beside its mode

    // Reading: the libvips loader that reads it, and for a loader several formats share, the
    // bytes a file of this one starts with. Every other loader stays closed.
    std::string reader;
    std::string magic;
    bool pages = false;  // the reader reaches several images of one file, page by page
    // Its several images are the pages of one document (a multi-page scan), not the frames of an
    // animation or the sizes of one icon.
    bool document = false;

    // Writing: the libvips operation that must exist for it to be written here.
    ImageWriter writer = ImageWriter::none;
    std::string saver;
    bool quality = false;   // lossy: written at a chosen quality
    bool opaque = false;    // holds no alpha: flattened onto white
    bool compact = false;   // offered where files are made small (the compressor)
    bool pdfPages = false;  // offered where PDF pages are drawn as pictures (PDF to images)

    // What a copy written in it keeps.
    bool frames = false;    // every frame of an animation, each with its delay
    bool deep = false;      // 16 bits a sample
    bool profile = false;   // the colour profile (else it is written in sRGB)
    bool metadata = false;  // EXIF and XMP, when asked to keep them
};

namespace imgformats {

// Every format, in the order tools offer them.
const std::vector<ImageFormat>& all();
// The format a suffix names (any letter case, without the dot); none when no row names it.
const ImageFormat* bySuffix(std::string_view suffix);
const ImageFormat* byIdentifier(std::string_view identifier);
// The format of a file the loader `reader` opens whose bytes begin with `head`; none when that
// loader reads no format here.
const ImageFormat* readBy(std::string_view reader, std::string_view head);
// Whether the loader reaches several images of a file by page.
bool paged(std::string_view reader);
// The format an output named with `suffix` is written in. Throws ToolError.invalidInput with one
// sentence naming the suffix when no format has it: nothing is written under a name that lies.
const ImageFormat& forOutput(std::string_view suffix);

}  // namespace imgformats

}  // namespace quorvant
