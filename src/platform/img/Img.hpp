// Reading, reshaping and writing raster images for every family that handles pictures, over
// libvips. Images are 8-bit sRGB, upright, with an alpha band when the source had one; nothing
// outside this layer sees a libvips type. Only `loadFaithful` and `loadStored` keep a picture's own
// RGB colours with their profile; whatever reads pixel values gets them in sRGB all the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "base/Path.hpp"

namespace quorvant {

// A colour with straight (not premultiplied) channels, 0…255.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// An immutable picture. Copies share the pixels; work on them is done lazily by the library and
// finished when the image is written or its pixels are read.
class Image {
  public:
    int width() const;
    int height() const;
    // Whether the image carries an alpha band (opaque or not).
    bool hasAlpha() const;

    struct Impl;
    explicit Image(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    const Impl& impl() const { return *impl_; }

  private:
    std::shared_ptr<const Impl> impl_;
};

// An image type: a MIME identifier, the extension files of it are written with, and the name
// messages use.
struct ImageType {
    std::string identifier;          // "image/jpeg"
    std::string preferredExtension;  // "jpeg"
    bool operator==(const ImageType&) const = default;
};

// A readable image file: its format and the number of images it holds, read from its header.
class ImageSource {
  public:
    const Path& path() const { return path_; }
    int count() const { return count_; }

    struct Header;
    ImageSource(Path path, int count, std::shared_ptr<const Header> header)
        : path_(std::move(path)), count_(count), header_(std::move(header)) {}
    const Header& header() const { return *header_; }

  private:
    Path path_;
    int count_;
    std::shared_ptr<const Header> header_;
};

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The bytes of an ICC colour profile; empty for none.
struct ColourProfile {
    std::string icc;
};

// The frames of an animated picture, upright and of one size, and how they play.
struct Animation {
    std::vector<Image> frames;
    std::vector<int> delaysMs;  // how long each frame shows, one for each frame
    int loop = 0;               // times played, 0 for ever
};

// One byte of grey a pixel, row-major from the top-left pixel.
struct GrayPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

class Img {
  public:
    // The one pixel budget: no decoded image or canvas may hold more pixels than this.
    static constexpr std::int64_t kPixelBudget = 256'000'000;

    // The file is opened once and read whole: everything later read of the picture comes from
    // those bytes. Throws ToolError.invalidInput "Couldn’t read “name”: " and the system's reason
    // when it cannot be opened or read ("Permission denied", or "It isn’t a regular file" for a
    // FIFO or a device), and "Can’t read “name” as an image." when the file is no image this
    // layer reads.
    static ImageSource source(const Path& file);
    // The file's bytes as they were read when the source was opened.
    static const std::string& bytes(const ImageSource& source);
    // The stored size of image `index`, before orientation; 0 × 0 when unknown.
    static PixelSize pixelSize(const ImageSource& source, int index);
    // The MIME type of the format the file was read as ("image/jpeg"), whatever its name says.
    static std::string mimeType(const ImageSource& source);

    // Image `index` of the file, turned upright, converted to 8-bit sRGB. With `maxPixel` (1 or
    // more) it is decoded no larger than that on its longer side, never enlarged. Throws
    // ToolError.invalidInput for an unreadable file ("Can’t read …"), an image that cannot be
    // decoded ("Can’t decode “name”.") and one past the pixel budget.
    static Image load(const Path& file, std::optional<int> maxPixel = {}, int index = 0);
    // The same from a source already opened: the file is not opened again.
    static Image load(const ImageSource& source, std::optional<int> maxPixel = {}, int index = 0);
    // Image 0 of the source as `load` gives it, but a picture of 16 bits a sample keeps them
    // (16-bit grey or RGB, with alpha when it has one), for a copy as faithful as its format
    // allows: `write` keeps them in PNG, TIFF and JPEG 2000 and makes them 8 bits elsewhere. RGB
    // pixels of an RGB profile (Adobe RGB, Display P3) stay in its colours, the profile with them,
    // rather than losing what sRGB can't hold.
    static Image loadFaithful(const ImageSource& source);
    // Image 0 of the source decoded straight to exactly `width` × `height` (upright), shrinking
    // while decoding where the format allows. Same failures as `load`.
    static Image loadScaled(const ImageSource& source, int width, int height);
    // The upright size of image 0, read from the header without decoding.
    static PixelSize uprightSize(const Path& file);
    // Image `index` of the source as stored, without turning it upright, in 8 bits a sample: in
    // its own RGB colours with its own profile where it has an RGB one (each page of a file may
    // have its own), else in sRGB. Same failures as `load`.
    static Image loadStored(const ImageSource& source, int index);
    // Decodes image `index` of the source in full and keeps nothing. Images are decoded only as
    // they are written, so a failed write may be a damaged input: this tells which. Throws as
    // `loadStored`, and ToolError.invalidInput "Can’t decode “name”." when any pixel fails.
    static void checkDecodes(const ImageSource& source, int index = 0);
    static PixelSize uprightSize(const ImageSource& source);
    // Image 0 of the file as `load` gives it, laid over white and turned grey (0.299 R + 0.587 G
    // + 0.114 B, rounded): the same bytes as `grayOverWhite` of `premultipliedRgba` of `load`.
    // Decoded on the calling thread alone, with the file opened as few times as can be: for many
    // small pictures read side by side on threads of the caller's own. Same failures as `load`.
    static GrayPixels loadGray(const Path& file);
    // The grey of premultiplied RGBA bytes laid over white, as `loadGray` turns its pixels grey.
    static std::vector<std::uint8_t> grayOverWhite(const std::vector<std::uint8_t>& premultiplied);

    // Writes the image as `type`. `quality` 0…1 is for lossy formats (others ignore it); with
    // `keepMetadata` the source's metadata travels along with orientation 1, else none does. The
    // colour profile is no metadata: it tells what colours the pixels are and is written in every
    // format that holds one; the others are written in sRGB.
    // JPEG and BMP are flattened onto white when the image has alpha. Throws
    // ToolError.unavailable "This computer can’t write X images." for a type that cannot be
    // written and ToolError.failed "Couldn’t write name." (name of `shownName`, else of `to`).
    // The stop token cancels the encoder; a cancelled write throws ToolError.failed as well.
    // `quick` deflates a PNG at the fastest level: a few per cent larger, written in about two
    // thirds of the time, for large pictures made on the spot.
    static void write(const Image& image, const Path& to, const ImageType& type,
                      std::optional<double> quality = {}, bool keepMetadata = false,
                      std::stop_token stop = {}, const std::string& shownName = {},
                      bool quick = false);
    // The image in the colours of the source file's colour profile (its first image's), tagged
    // with it, when that profile describes RGB: pixels worked on in sRGB go back into the
    // picture's own colours, so a picture written from another keeps the profile it was read
    // with. A source of a CMYK or grey profile gives the image in sRGB tagged as sRGB (its
    // colours were turned into sRGB to be worked on); a source without a profile, a file that is
    // no picture and a grey image leave the image as it is, in sRGB, which a picture without a
    // profile is taken to be.
    static Image inProfileOf(const Path& source, const Image& image);
    // The same for every frame.
    static Animation inProfileOf(const Path& source, Animation animation);
    // The same for many images from one source, whose profile is read once: `profileOf` of the
    // source handed to `inProfile` of each image.
    static ColourProfile profileOf(const Path& source);
    static Image inProfile(const Image& image, const ColourProfile& profile);
    // Whether the source is an animation: a GIF, WebP or PNG of more than one frame.
    static bool isAnimated(const ImageSource& source);
    // How many pages of a document the file holds: every image of a multi-page TIFF or of a HEIF
    // file of several pictures; one for any other file, an animation's frames and an icon's
    // sizes being one picture.
    static int documentPages(const ImageSource& source);
    // Every frame of the source as `load` gives image 0, with each frame's delay and the loop
    // count. Same failures as `load`; all frames together must be within the pixel budget.
    static Animation loadAnimation(const ImageSource& source);
    // Whether `write` of an animation keeps every frame in this type (GIF, WebP and animated
    // PNG).
    static bool canAnimate(const ImageType& type);
    // Whether an animated source written as `type` stays an animation: a GIF or WebP of any
    // animation, a PNG of an animated PNG (other animations give their first frame in PNG).
    static bool keepsFrames(const ImageSource& source, const ImageType& type);
    // Writes the frames, each with its delay, as one animated file of `type` when it can animate,
    // else the first frame alone; quality, metadata and failures as for one image.
    static void write(const Animation& animation, const Path& to, const ImageType& type,
                      std::optional<double> quality = {}, bool keepMetadata = false,
                      std::stop_token stop = {}, const std::string& shownName = {});
    // The PNG encoding; empty when encoding fails.
    static std::vector<std::uint8_t> pngData(const Image& image);
    // The JPEG encoding at `quality` 0…1 (flattened onto white first); empty when encoding fails.
    static std::vector<std::uint8_t> jpegData(const Image& image, double quality);
    // The image with `dpi` recorded as its resolution, which `write` stores where the format can.
    static Image withResolution(const Image& image, double dpi);
    // An ICO file holding each image as a PNG entry (each at most 256 × 256 pixels); empty when
    // an image is larger or cannot be encoded.
    static std::vector<std::uint8_t> icoData(const std::vector<Image>& images);
    // An ICNS file holding each image as a PNG entry; the images are squares of 16, 32, 64, 128,
    // 256, 512 or 1024 pixels, one of each at most. Empty for any other size or a failed encoding.
    static std::vector<std::uint8_t> icnsData(const std::vector<Image>& images);
    // The MIME identifiers of the types `write` can write on this computer.
    static std::set<std::string> writableTypes();
    // The type an output named with this extension (without the dot, any letter case) is
    // written in, from the one table of formats (ImageFormats.hpp). Throws ToolError.invalidInput
    // "No image format is written with the suffix “.xyz”." when no format has it.
    static ImageType type(const std::string& extension);
    // The same, none when no format has the extension.
    static std::optional<ImageType> namedType(const std::string& extension);
    // Whether a type of this identifier is written through our own encoder or an available
    // library saver.
    static bool canWrite(const std::string& identifier);
    // Throws `write`'s ToolError.unavailable when the type cannot be written here.
    static void checkWritable(const ImageType& type);

    // `image` stretched to width × height (each at least 1); none when past the pixel budget.
    static std::optional<Image> resize(const Image& image, int width, int height);
    // `image` drawn over an opaque background, without alpha.
    static std::optional<Image> flatten(const Image& image, Rgba background);

    // Geometric operations; none when the result would be past the pixel budget.
    // Turned clockwise by `degrees`: 90 and 270 swap the sides, every other angle keeps the
    // canvas and leaves uncovered corners transparent.
    static std::optional<Image> rotate(const Image& image, double degrees);
    static Image flip(const Image& image, bool horizontal);
    // The part inside (x, y, width, height), from the top-left corner, cut to the image; none when
    // nothing of it lies inside.
    static std::optional<Image> crop(const Image& image, std::int64_t x, std::int64_t y,
                                     std::int64_t width, std::int64_t height);
    // A canvas of width × height filled with `fill`, the image drawn over it with its top-left
    // corner at (x, y) (negative values cut it).
    static std::optional<Image> compose(const Image& image, std::int64_t width, std::int64_t height,
                                        Rgba fill, std::int64_t x, std::int64_t y);
    // Transparent outside the rounded rectangle of the image's bounds with corner radius
    // `radius` pixels, kept within 0 and half the shorter side (a square at half is a circle).
    static Image clipRounded(const Image& image, double radius);
    // A Gaussian blur of standard deviation `sigma` pixels (none at 0 or below), of the same size:
    // the edge pixels are taken as extending outwards, so no dark or transparent fringe creeps in.
    static Image blur(const Image& image, double sigma);

    // Row-major RGBA bytes, alpha premultiplied, top row first; none past the pixel budget.
    static std::optional<std::vector<std::uint8_t>> premultipliedRgba(const Image& image);
    // An image from straight RGBA bytes (width × height × 4).
    static Image fromRgba(int width, int height, const std::vector<std::uint8_t>& rgba);
    // An opaque image from row-major samples with `bands` 1 (grey) or 3 (RGB), top row first:
    // width × height × bands bytes. A grey image stays one band through resizing and JPEG
    // writing, so its JPEG is grey too.
    static Image fromSamples(int width, int height, int bands,
                             const std::vector<std::uint8_t>& samples);

    // Decoded into memory now, so later work never goes back to the file (and a damaged file
    // fails here). Throws ToolError.invalidInput "Can’t decode “name”." naming `file`.
    static Image decoded(const Image& image, const Path& file);
    // `top` drawn over `base` with its top-left corner at (x, y); the size stays the base's.
    static Image overlay(const Image& base, const Image& top, int x, int y);
    // The images side by side (or stacked, the first on top) with `gap` pixels of `background`
    // between them, each drawn over the background; none past the pixel budget.
    static std::optional<Image> join(const std::vector<Image>& images, bool horizontal, int gap,
                                     Rgba background);
    // Tiles of one size in rows of `columns`, left to right and top to bottom, `gap` pixels
    // between and around them; empty places show `background`. None past the pixel budget.
    static std::optional<Image> tile(const std::vector<Image>& tiles, int columns, int gap,
                                     Rgba background);
    // An animated GIF of frames of one size, each shown `delayMs` milliseconds, played `loop`
    // times (0 for ever). Throws ToolError.failed "Couldn’t write GIF.".
    static void writeGif(const std::vector<Image>& frames, const Path& to, int delayMs, int loop,
                         std::stop_token stop = {});

    struct Difference {
        Image highlight;    // the first picture faded to grey, differences in red
        double similarity;  // 0…100
    };
    // Two pictures of one size compared in linear light: the similarity is 100 less the mean
    // absolute difference of the channels, turned back into sRGB, in per cent. None when the
    // pixels cannot be read.
    static std::optional<Difference> difference(const Image& a, const Image& b);
};

}  // namespace quorvant
