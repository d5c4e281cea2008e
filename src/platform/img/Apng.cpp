/*
 * Takes animated PNGs apart into full-canvas pictures and puts such pictures together into one
 * file, at the level of PNG chunks, with libvips handling the pixels. Both directions go through
 * the same chunk reader. Decoding gathers each frame control with its data, wraps that data as a
 * small PNG for libvips to read, and draws the result on a running canvas, so frames must be
 * handled in file order. Encoding has libvips write each picture as a PNG and moves its compressed
 * data into the animation unchanged.
 */
#include "platform/img/Apng.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quorvant::imgapng {

using vips::VImage;

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

// Both views point into the bytes given to chunks(), which must outlive them.
struct Chunk {
    std::string_view type;
    std::string_view data;
};

// Reads big-endian, as PNG stores its numbers. The caller makes sure four bytes exist at `at`.
// Going through unsigned char keeps bytes of 0x80 and above from being sign-extended.
std::uint32_t be32(std::string_view b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

std::uint32_t be16(std::string_view b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return (std::uint32_t{p[0]} << 8) | p[1];
}

// The chunks up to IEND; none when the file is no PNG or a chunk runs past its end.
std::optional<std::vector<Chunk>> chunks(std::string_view bytes) {
    if (bytes.substr(0, kSignature.size()) != kSignature) return std::nullopt;
    std::vector<Chunk> out;
    std::size_t at = kSignature.size();
    // Twelve bytes are a chunk's fixed cost: length, type and CRC, four each. This condition also
    // keeps the subtraction below from wrapping.
    while (at + 12 <= bytes.size()) {
        const std::size_t length = be32(bytes, at);
        if (length > bytes.size() - at - 12) return std::nullopt;
        out.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
        at += length + 12;
        // Success therefore means a list that is not empty and ends in IEND; bytes after it are
        // ignored.
        if (out.back().type == "IEND") return out;
    }
    return std::nullopt;
}

// The CRC-32 that PNG uses, in its reflected form, over type and data but not the length. The
// table is built once, on the first call.
std::uint32_t crc(std::string_view type, std::string_view data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::string_view part : {type, data})
        for (unsigned char ch : part) c = table[(c ^ ch) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
}

// The length counts the data alone, so an empty IEND gets 0.
void putChunk(std::string& out, std::string_view type, std::string_view data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.append(type);
    out.append(data);
    put32(out, crc(type, data));
}

// Chunks every frame's picture needs to be read alike: palette, transparency and colour.
bool shared(std::string_view type) {
    return type == "PLTE" || type == "tRNS" || type == "gAMA" || type == "cHRM" || type == "sRGB" ||
           type == "iCCP" || type == "sBIT";
}

// One animation frame. Its data pieces are bare compressed bytes, whether they came from IDAT or
// fdAT, and still point into the file.
struct Frame {
    std::string_view control;  // the fcTL chunk's data
    std::vector<std::string_view> data;
};

// 8-bit sRGB with alpha, whatever the frame's PNG held.
VImage rgba(VImage x) {
    if (x.interpretation() != VIPS_INTERPRETATION_sRGB || x.format() != VIPS_FORMAT_UCHAR)
        x = x.colourspace(VIPS_INTERPRETATION_sRGB);
    if (x.format() != VIPS_FORMAT_UCHAR) x = x.cast(VIPS_FORMAT_UCHAR);
    if (x.bands() == 3) x = x.bandjoin_const({255});
    if (x.bands() > 4) x = x.extract_band(0, VImage::option()->set("n", 4));
    return x.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Four zero bands: black and fully transparent.
VImage clear(int width, int height) {
    return VImage::black(width, height, VImage::option()->set("bands", 4))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace

// The number the file declares in acTL, without decoding or counting frames. acTL has to stand
// before the first IDAT; a count outside 1 to 100000 is passed over.
std::optional<int> frameCount(std::string_view bytes) {
    const auto list = chunks(bytes);
    if (!list) return std::nullopt;
    for (const Chunk& c : *list) {
        if (c.type == "IDAT") break;
        if (c.type == "acTL" && c.data.size() == 8 && be32(c.data, 0) >= 1 &&
            be32(c.data, 0) <= 100000)
            return static_cast<int>(be32(c.data, 0));
    }
    return std::nullopt;
}

std::optional<Frames> frames(std::string_view bytes) {
    const auto list = chunks(bytes);
    if (!list || list->empty() || list->front().type != "IHDR" || list->front().data.size() != 13)
        return std::nullopt;
    const std::string_view header = list->front().data;
    // A size of 2^31 or more turns negative here and is refused by the check below.
    const int width = static_cast<int>(be32(header, 0));
    const int height = static_cast<int>(be32(header, 4));
    if (width < 1 || height < 1) return std::nullopt;
    Frames out;
    std::string common;
    std::vector<Frame> found;
    bool seenData = false;
    for (const Chunk& c : *list) {
        if (c.type == "acTL" && c.data.size() == 8) out.loop = static_cast<int>(be32(c.data, 4));
        // Only chunks ahead of the image data are kept, already serialised, to be put into each
        // frame's own PNG.
        if (!seenData && shared(c.type)) putChunk(common, c.type, c.data);
        if (c.type == "fcTL") {
            if (c.data.size() != 26) return std::nullopt;
            found.push_back({c.data, {}});
        } else if (c.type == "IDAT") {
            seenData = true;
            // The default picture is the first frame only when a frame control comes before it.
            if (!found.empty()) found.back().data.push_back(c.data);
        } else if (c.type == "fdAT") {
            if (found.empty() || c.data.size() < 4) return std::nullopt;
            // The first four bytes of fdAT are its sequence number; the rest is what an IDAT would
            // hold.
            found.back().data.push_back(c.data.substr(4));
        }
    }
    if (found.empty()) return std::nullopt;
    VImage canvas = clear(width, height);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Frame& f = found[i];
        const std::uint32_t w = be32(f.control, 4), h = be32(f.control, 8);
        const std::uint32_t x = be32(f.control, 12), y = be32(f.control, 16);
        const std::uint32_t num = be16(f.control, 20), den = be16(f.control, 22);
        int dispose = static_cast<unsigned char>(f.control[24]);
        const int blend = static_cast<unsigned char>(f.control[25]);
        // Subtracting after checking x avoids the overflow that x + w could have. With width 100
        // and x 90, a w of 20 exceeds the 10 left and is refused.
        if (f.data.empty() || w < 1 || h < 1 || x > std::uint32_t(width) ||
            w > std::uint32_t(width) - x || y > std::uint32_t(height) ||
            h > std::uint32_t(height) - y)
            return std::nullopt;
        // The frame's data read as a PNG of its own, of the frame's size.
        std::string png(kSignature);
        std::string ihdr(header);
        // Replaces just width and height; the other five bytes, such as bit depth and colour type,
        // hold for every frame.
        ihdr.replace(0, 8, [&] {
            std::string size;
            put32(size, w);
            put32(size, h);
            return size;
        }());
        putChunk(png, "IHDR", ihdr);
        png += common;
        for (std::string_view piece : f.data) putChunk(png, "IDAT", piece);
        putChunk(png, "IEND", {});
        // libvips reads lazily from `png`, which is gone after this pass, so copy_memory decodes
        // the pixels now.
        const VImage part =
            rgba(VImage::new_from_buffer(png.data(), png.size(), "",
                                         VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)))
                .copy_memory();
        // Drawing makes a new image, so this handle keeps the canvas as it was, for dispose 2.
        const VImage before = canvas;
        const int left = static_cast<int>(x), top = static_cast<int>(y);
        if (blend == 0) {
            canvas = canvas.insert(part, left, top);
        } else {
            canvas = canvas
                         .composite2(part, VIPS_BLEND_MODE_OVER,
                                     VImage::option()->set("x", left)->set("y", top))
                         .cast(VIPS_FORMAT_UCHAR)
                         .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        }
        // Rendered now, so later frames don't recompute the whole chain before them.
        canvas = canvas.copy_memory();
        out.frames.push_back(canvas);
        // A denominator of 0 counts as 100, as the APNG format says: 5/0 gives 50 ms, and 1/30
        // gives 33.
        const double ms = den == 0 ? num * 10.0 : num * 1000.0 / den;
        out.delaysMs.push_back(static_cast<int>(std::lround(ms)));
        // Nothing precedes the first frame, so restoring means clearing its area. Disposal comes
        // after the frame is stored and affects only the next one.
        if (dispose == 2 && i == 0) dispose = 1;
        if (dispose == 1)
            canvas = canvas.insert(clear(static_cast<int>(w), static_cast<int>(h)), left, top)
                         .copy_memory();
        else if (dispose == 2)
            canvas = before;
    }
    return out;
}

// Returns an empty string for no frames or frames that don't match. A loop of 0, or a negative
// one, means endless.
std::string encode(const std::vector<VImage>& frames, const std::vector<int>& delaysMs, int loop) {
    if (frames.empty()) return {};
    std::string out(kSignature);
    std::string header;
    // One counter runs through fcTL and fdAT together. With one data chunk a frame: fcTL 0, IDAT,
    // fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        void* data = nullptr;
        std::size_t size = 0;
        frames[i].write_to_buffer(".png", &data, &size, VImage::option()->set("strip", true));
        // Copied so the libvips buffer can be freed at once; the chunk views below point into this
        // copy.
        const std::string encoded(static_cast<const char*>(data), size);
        g_free(data);
        const auto list = chunks(encoded);
        if (!list || list->empty() || list->front().type != "IHDR") return {};
        if (i == 0) {
            header = std::string(list->front().data);
            putChunk(out, "IHDR", header);
            std::string control;
            put32(control, static_cast<std::uint32_t>(frames.size()));
            put32(control, static_cast<std::uint32_t>(std::max(loop, 0)));
            putChunk(out, "acTL", control);
            for (const Chunk& c : *list)
                if (shared(c.type)) putChunk(out, c.type, c.data);
        } else if (list->front().data != header) {
            return {};  // frames must agree in size, depth and colour type
        }
        // A frame without a delay of its own gets 100 ms.
        const int ms = i < delaysMs.size() ? std::max(delaysMs[i], 0) : 100;
        std::string control;
        put32(control, sequence++);
        put32(control, be32(header, 0));
        put32(control, be32(header, 4));
        put32(control, 0);
        put32(control, 0);
        // The numerator has 16 bits, so longer delays go in hundredths: 70000 ms becomes 7000/100.
        // Beyond 655350 ms the delay is capped.
        if (ms <= 65535) {
            put16(control, static_cast<std::uint32_t>(ms));
            put16(control, 1000);
        } else {
            put16(control, static_cast<std::uint32_t>(std::min(ms / 10, 65535)));
            put16(control, 100);
        }
        control += '\0';  // nothing disposed: the next frame covers the canvas
        control += '\0';  // drawn as it is, not over the one before
        putChunk(out, "fcTL", control);
        for (const Chunk& c : *list) {
            if (c.type != "IDAT") continue;
            // The first frame stays in IDAT, so readers without animation support show it as a
            // plain PNG.
            if (i == 0) {
                putChunk(out, "IDAT", c.data);
            } else {
                std::string piece;
                put32(piece, sequence++);
                piece.append(c.data);
                putChunk(out, "fdAT", piece);
            }
        }
    }
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace quorvant::imgapng
