/*
 * Strips metadata from JPEG and TIFF bytes held in memory, and reads or writes a JPEG's Extended
 * XMP. The JPEG functions share one parser, which cuts the input into segments, and each then
 * builds a new string by copying, changing or skipping those segments. The TIFF code works in
 * place instead: it walks a queue of directories, shortens each one where it stands and records
 * the byte ranges still in use, and when the queue is empty it zeroes the gaps between them. Pixel
 * data is not decoded, and input whose structure can't be followed gives no result rather than a
 * partial one.
 */
#include "platform/img/MetaStrip.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvant::imgstrip {

namespace {

// The cast matters where char is signed: 0xFF would otherwise read as -1 and fail every marker
// comparison, and the shifts would smear the sign. There is no bounds check, so callers test the
// position first.
unsigned byteAt(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]);
}

// --- JPEG ----------------------------------------------------------------------------------------

constexpr std::string_view kExtendedXmp("http://ns.adobe.com/xmp/extension/\0", 35);
// Both names end in a NUL that is part of the identifier, so the lengths are given explicitly; a
// plain literal would stop before it and shift what follows by one byte.
constexpr std::string_view kMainXmp("http://ns.adobe.com/xap/1.0/\0", 29);

// One marker with what belongs to it, as positions in the parsed string. `data` is a view into
// that string, which must outlive the segment and stay unmodified.
struct Segment {
    std::size_t at;         // of its 0xFF
    std::size_t end;        // past its data
    unsigned marker;        // 0xD8 …
    std::string_view data;  // past the length field
};

// The segments of a JPEG up to its end-of-image marker, the entropy-coded data after each start
// of scan counted with it. `cut` tells whether the file ended before that marker. None when the
// bytes are no JPEG or a segment runs past their end.
std::optional<std::vector<Segment>> segments(const std::string& b, bool& cut) {
    // isJpeg also guarantees the bytes that the fixed first segment and the start at 2 rely on, so
    // a returned list has at least one element and back() may be used on it.
    if (!isJpeg(b)) return std::nullopt;
    std::vector<Segment> out;
    out.push_back({0, 2, 0xD8, {}});
    std::size_t at = 2;
    cut = true;
    while (at < b.size()) {
        // A segment has to be followed directly by the next marker. Any other byte means a length
        // was wrong, and going on would cut the file in the wrong places.
        if (byteAt(b, at) != 0xFF) return std::nullopt;
        std::size_t m = at + 1;
        while (m < b.size() && byteAt(b, m) == 0xFF) ++m;  // fill bytes
        // Nothing but fill bytes up to the end: the segments found so far are returned, with `cut`
        // still true.
        if (m >= b.size()) break;
        const unsigned marker = byteAt(b, m);
        if (marker == 0xD9) {
            out.push_back({m - 1, m + 1, marker, {}});
            cut = false;
            return out;
        }
        // Restart markers and the other codes listed stand alone, without a length field, so the
        // two bytes after them must not be read as one.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0x00) {
            out.push_back({m - 1, m + 1, marker, {}});
            at = m + 1;
            continue;
        }
        if (m + 3 > b.size()) return std::nullopt;
        // The length counts its own two bytes but not the marker. For FF E0 00 10 it is 16, so
        // `data` has 14 bytes and the segment ends 17 bytes after the marker code.
        const std::size_t length = (byteAt(b, m + 1) << 8) | byteAt(b, m + 2);
        if (length < 2 || length > b.size() - m - 1) return std::nullopt;
        std::size_t end = m + 1 + length;
        const std::string_view data(b.data() + m + 3, length - 2);
        if (marker == 0xDA) {
            // The scan runs to the next marker that is neither a stuffed byte nor a restart.
            while (end < b.size()) {
                // A 0xFF in the very last byte has no partner to make it a marker, so it counts as
                // scan data.
                if (byteAt(b, end) != 0xFF || end + 1 >= b.size()) {
                    ++end;
                    continue;
                }
                const unsigned next = byteAt(b, end + 1);
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    end += 2;
                } else if (next == 0xFF) {
                    // Steps over one byte only, since the second 0xFF may itself begin the marker
                    // that ends the scan.
                    ++end;
                } else {
                    break;
                }
            }
            end = std::min(end, b.size());
        }
        out.push_back({m - 1, end, marker, data});
        at = end;
    }
    return out;
}

// substr clamps its length, so data shorter than the prefix simply compares unequal.
bool startsWith(std::string_view data, std::string_view prefix) {
    return data.substr(0, prefix.size()) == prefix;
}

// Higher bits are dropped, so a segment length passed here must be 65,535 at most.
std::string bigEndian16(std::size_t v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

// An APP1 segment of EXIF holding the orientation alone.
std::string orientationSegment(std::uint16_t orientation) {
    // A big-endian TIFF header whose first directory follows at offset 8. The whole block is 8 + 2
    // + 8 + 4 + 4 = 26 bytes; with the six of the Exif name that makes 32, and the segment's
    // length field reads 34.
    std::string tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2);                    // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, one value
    // A SHORT sits in the first two bytes of the four-byte value field in big-endian order, so the
    // padding goes after it.
    tiff += bigEndian16(orientation) + std::string(2, '\0');
    tiff += std::string(4, '\0');  // no further directory
    const std::string data = std::string("Exif\0\0", 6) + tiff;
    return "\xFF\xE1" + bigEndian16(data.size() + 2) + data;
}

// What a segment of the picture's header is kept as: the picture needs it, or it goes.
std::optional<std::string> kept(const std::string& b, const Segment& s) {
    // Tables, frame headers, scans and the end marker are neither APP segments nor comments and
    // are copied unchanged, which keeps the encoded picture byte for byte.
    const bool app = s.marker >= 0xE0 && s.marker <= 0xEF;
    if (!app && s.marker != 0xFE) return b.substr(s.at, s.end - s.at);
    if (s.marker == 0xE0 && startsWith(s.data, std::string_view("JFIF\0", 5)) &&
        s.data.size() >= 14) {
        // The density stays; a thumbnail is a picture of the picture: it goes.
        std::string jfif(s.data.substr(0, 14));
        // Bytes 12 and 13 are the thumbnail's width and height. With its pixels cut off they must
        // be zero, or a reader would expect pixels after the header.
        jfif[12] = jfif[13] = '\0';
        return "\xFF\xE0" + bigEndian16(jfif.size() + 2) + jfif;
    }
    if ((s.marker == 0xE2 && startsWith(s.data, std::string_view("ICC_PROFILE\0", 12))) ||
        (s.marker == 0xEE && startsWith(s.data, "Adobe")))
        return b.substr(s.at, s.end - s.at);
    // Any other APP segment or comment is dropped, including a JFIF one too short to hold its
    // fixed 14 bytes.
    return std::nullopt;
}

}  // namespace

// The third byte has to begin another marker. The minimum of four bytes also covers the start of
// the parse in segments().
bool isJpeg(const std::string& bytes) {
    return bytes.size() >= 4 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8 &&
           byteAt(bytes, 2) == 0xFF;
}

// Running this on its own output with the same orientation gives the same bytes, because the added
// EXIF segment is an APP1 that is removed and put back in the same place. Metadata::stripInPlace
// relies on that when it reads the file back and compares, so a change here must keep it.
std::optional<std::string> jpegWithoutMetadata(const std::string& bytes,
                                               std::optional<std::uint16_t> orientation) {
    bool cut = false;
    const auto list = segments(bytes, cut);
    if (!list) return std::nullopt;
    std::string out("\xFF\xD8", 2);
    bool placed = !orientation;
    // Starts at 1 because the start-of-image marker is already in `out`. Bytes after the
    // end-of-image marker belong to no segment and so are not copied.
    for (std::size_t i = 1; i < list->size(); ++i) {
        const Segment& s = (*list)[i];
        std::optional<std::string> segment = kept(bytes, s);
        if (!segment) continue;
        // JFIF comes first where there is one; the orientation right after it.
        if (!placed && !(s.marker == 0xE0 && i == 1)) {
            out += orientationSegment(*orientation);
            placed = true;
        }
        out += *segment;
    }
    // Reached when no kept segment came after a leading JFIF, or none was kept at all.
    if (!placed) out += orientationSegment(*orientation);
    return out;
}

// Works in two passes: the first groups the parts by GUID and offset, the second finds which GUID
// the main packet refers to. The order of the segments in the file therefore doesn't matter.
std::string jpegExtendedXmp(const std::string& bytes) {
    bool cut = false;
    const auto list = segments(bytes, cut);
    if (!list) return {};
    // Each part: the packet's GUID, its full length and this part's offset, then the part.
    std::map<std::string, std::map<std::uint32_t, std::string_view>> parts;
    for (const Segment& s : *list) {
        if (s.marker != 0xE1 || !startsWith(s.data, kExtendedXmp)) continue;
        const std::string_view rest = s.data.substr(kExtendedXmp.size());
        // 32 characters of GUID, four bytes of full length and four of offset come before the
        // part, so the offset is read from positions 36 to 39.
        if (rest.size() < 40) continue;
        std::uint32_t offset = 0;
        for (int k = 36; k < 40; ++k) offset = (offset << 8) | static_cast<unsigned char>(rest[k]);
        parts[std::string(rest.substr(0, 32))][offset] = rest.substr(40);
    }
    // The main packet names the GUID of the parts that belong to it.
    std::string wanted;
    for (const Segment& s : *list) {
        if (s.marker != 0xE1 || !startsWith(s.data, kMainXmp)) continue;
        const std::string_view packet = s.data.substr(kMainXmp.size());
        const auto at = packet.find("HasExtendedXMP");
        if (at == std::string_view::npos) continue;
        // The search begins at the property's name, so a GUID appearing earlier in the packet is
        // not taken for the reference.
        for (const auto& [guid, _] : parts)
            if (packet.find(guid, at) != std::string_view::npos) wanted = guid;
    }
    // With no reference found, a single group is unambiguous. With several, `wanted` stays empty,
    // matches no group, and the result is empty.
    if (wanted.empty() && parts.size() == 1) wanted = parts.begin()->first;
    std::string joined;
    if (auto it = parts.find(wanted); it != parts.end())
        for (const auto& [offset, part] : it->second) {
            // The map yields the parts by rising offset, so each must begin where the joined text
            // ends. After a first part of 65,400 bytes the next has to say 65,400; a gap or an
            // overlap gives an empty result instead of a damaged packet.
            if (offset != joined.size()) return {};  // a part is missing
            joined += part;
        }
    return joined;
}

namespace {

// The JPEG `to` with `extended` (whole Extended XMP segments) after its main XMP segment, its own
// Extended XMP left out.
std::optional<std::string> withExtendedSegments(const std::string& to,
                                                const std::string& extended) {
    bool cut = false;
    const auto target = segments(to, cut);
    if (!target) return std::nullopt;
    std::string out;
    // With nothing to insert this starts true, and the call then just removes the Extended XMP
    // that `to` had.
    bool placed = extended.empty();
    for (const Segment& s : *target) {
        if (s.marker == 0xE1 && startsWith(s.data, kExtendedXmp)) continue;
        // Before the first segment of the picture itself when there is no main packet.
        if (!placed &&
            (s.marker == 0xDB || s.marker == 0xC4 || (s.marker >= 0xC0 && s.marker <= 0xCF) ||
             s.marker == 0xDA || s.marker == 0xDD)) {
            out += extended;
            placed = true;
        }
        out.append(to, s.at, s.end - s.at);
        if (!placed && s.marker == 0xE1 && startsWith(s.data, kMainXmp)) {
            out += extended;
            placed = true;
        }
    }
    // Unlike the stripping above, this keeps what follows the last segment, such as further images
    // stored after the end of the picture.
    out.append(to, target->back().end, std::string::npos);
    return out;
}

// `c` must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The values in
// the shift table run from 4 to 23.
std::uint32_t rotl(std::uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

}  // namespace

// The segments are copied whole, headers included, so their GUID, length and offsets stay as they
// were and still match the main packet that was carried over.
std::optional<std::string> jpegWithExtendedXmpOf(const std::string& from, const std::string& to) {
    bool cut = false;
    const auto source = segments(from, cut);
    if (!source) return std::nullopt;
    std::string extended;
    for (const Segment& s : *source)
        if (s.marker == 0xE1 && startsWith(s.data, kExtendedXmp))
            extended.append(from, s.at, s.end - s.at);
    return withExtendedSegments(to, extended);
}

std::string md5Hex(std::string_view data) {
    static const int shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    // MD5 defines its 64 constants as the whole part of |sin(i + 1)| × 2^32, with the angle in
    // radians, so they are computed instead of listed.
    std::uint32_t k[64];
    for (int i = 0; i < 64; ++i)
        k[i] = static_cast<std::uint32_t>(std::fabs(std::sin(i + 1.0)) * 4294967296.0);
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string m(data);
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    // Padding is one 0x80 byte, zeros up to 56 modulo 64, then the length in bits as eight bytes,
    // low byte first. Three bytes of data fill one block (3 + 1 + 52 + 8 = 64); 56 bytes no longer
    // leave room for the length and take two.
    m += '\x80';
    while (m.size() % 64 != 56) m += '\0';
    for (int i = 0; i < 8; ++i) m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (std::size_t block = 0; block < m.size(); block += 64) {
        std::uint32_t w[16];
        // MD5 reads its words low byte first; assembling them from bytes gives the same result
        // whatever the machine's byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(byteAt(m, block + 4 * i)) |
                   (std::uint32_t(byteAt(m, block + 4 * i + 1)) << 8) |
                   (std::uint32_t(byteAt(m, block + 4 * i + 2)) << 16) |
                   (std::uint32_t(byteAt(m, block + 4 * i + 3)) << 24);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const std::uint32_t next = d;
            d = c;
            c = b;
            b = b + rotl(a + f + k[i] + w[g], shift[i]);
            a = next;
        }
        // The block's result is added to the state it started from, so the blocks must be
        // processed in order.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint32_t word : h)
        for (int i = 0; i < 4; ++i) {
            // Each word is written low byte first, as MD5 prescribes, not as the number would
            // normally be printed.
            const unsigned byte = (word >> (8 * i)) & 0xFF;
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    return out;
}

// `guid` must be 32 characters, because readers, jpegExtendedXmp among them, find the length and
// offset at fixed positions after it. The reference in the main packet is not written here: it has
// to be in `to` already.
std::optional<std::string> jpegWithExtendedXmp(const std::string& to, const std::string& guid,
                                               const std::string& packet) {
    // Each segment holds at most this much of the packet, as XMP's own rule writes them.
    constexpr std::size_t kPart = 65400;
    std::string segmentsBytes;
    // A packet of 100,000 bytes becomes two segments, at offsets 0 and 65,400, the second with
    // 34,600 bytes. A full one has 35 + 32 + 8 + 65,400 = 65,475 bytes of data, so its length
    // field of 65,477 still fits in 16 bits.
    for (std::size_t at = 0; at < packet.size(); at += kPart) {
        std::string data(kExtendedXmp);
        data += guid;
        for (std::uint64_t v : {std::uint64_t(packet.size()), std::uint64_t(at)})
            for (int shift = 24; shift >= 0; shift -= 8)
                data += static_cast<char>((v >> shift) & 0xFF);
        data.append(packet, at, kPart);
        segmentsBytes += "\xFF\xE1" + bigEndian16(data.size() + 2) + data;
    }
    return withExtendedSegments(to, segmentsBytes);
}

// --- TIFF ----------------------------------------------------------------------------------------

namespace {

// The tags a page needs to be shown as it was: its layout, samples, compression, colours and
// profile, orientation, resolution, page number and sub-images.
const std::set<unsigned>& pictureTags() {
    // A tag absent from this list loses its entry, and its values are zeroed. Adding one keeps the
    // values, but if those are offsets to further data or directories, directory() must follow
    // them too, as it does for 273 and 330.
    static const std::set<unsigned> tags = {
        254, 255, 256, 257, 258, 259, 262, 263, 264, 265, 266, 273,  274, 277, 278,
        279, 280, 281, 282, 283, 284, 290, 291, 292, 293, 296, 297,  301, 317, 318,
        319, 320, 321, 322, 323, 324, 325, 330, 332, 333, 334, 336,  338, 339, 340,
        341, 342, 346, 347, 512, 513, 514, 529, 530, 531, 532, 34675};
    return tags;
}

// Rewrites one TIFF inside the caller's string without moving any pixel data or out-of-line
// values, so the offsets in kept entries stay right. An object serves for one strip(), which moves
// the string out; after a failure the string may be half rewritten and must be discarded.
class Tiff {
  public:
    explicit Tiff(std::string& b) : b_(b) {
        // The byte order has to be set before u() is first called, because u() uses it to read the
        // version number on the next line.
        little_ = b.compare(0, 2, "II") == 0;
        big_ = u(2, 2) == 43;
    }

    std::optional<std::string> strip() {
        std::optional<std::uint64_t> first = big_ ? u(8, 8) : u(4, 4);
        // A BigTIFF header states its offset size, which must be 8, followed by a zero field; the
        // first directory's offset comes after them, at 8 instead of 4.
        if (!first || (big_ && (u(4, 2) != 8 || u(6, 2) != 0))) return std::nullopt;
        keep(0, big_ ? 16 : 8);
        std::vector<std::uint64_t> queue = {*first};
        std::set<std::uint64_t> seen;
        while (!queue.empty()) {
            const std::uint64_t at = queue.back();
            queue.pop_back();
            // An offset of 0 ends a chain of pages. The set stops files whose directories point
            // back at each other from looping, and keeps a directory reached twice from being
            // rewritten twice.
            if (at == 0 || !seen.insert(at).second) continue;
            if (seen.size() > 100000) return std::nullopt;
            if (!directory(static_cast<std::size_t>(at), queue)) return std::nullopt;
        }
        // Whatever no kept tag points to (the removed tags' values, EXIF and GPS directories,
        // XMP and IPTC blocks) is overwritten, and the end of the file that holds only that goes.
        std::sort(ranges_.begin(), ranges_.end());
        // `covered` is the end of the kept bytes so far. With ranges 0–8, 8–50 and 100–200 in a
        // file of 300 bytes, 50–100 is zeroed and the file is cut at 200. The maximum is needed
        // because a range may lie wholly inside an earlier one.
        std::size_t covered = 0;
        for (const auto& [from, to] : ranges_) {
            if (from > covered) std::fill(b_.begin() + covered, b_.begin() + from, '\0');
            covered = std::max(covered, to);
        }
        b_.resize(covered);
        return std::move(b_);
    }

  private:
    std::optional<std::uint64_t> u(std::size_t at, int size) const {
        // Testing `at` first keeps the subtraction from wrapping round, so any offset read from
        // the file may be passed in.
        if (at > b_.size() || b_.size() - at < std::size_t(size)) return std::nullopt;
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v = little_ ? v | (std::uint64_t(byteAt(b_, at + i)) << (8 * i))
                        : (v << 8) | byteAt(b_, at + i);
        return v;
    }

    void keep(std::size_t from, std::size_t to) { ranges_.emplace_back(from, to); }

    static int typeSize(unsigned type) {
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7:
                return 1;
            case 3:
            case 8:
                return 2;
            case 4:
            case 9:
            case 11:
            case 13:
                return 4;
            case 5:
            case 10:
            case 12:
            case 16:
            case 17:
            case 18:
                return 8;
            // Zero marks a type whose length is unknown; directory() then gives up, since it
            // couldn't tell which bytes the entry's values occupy.
            default:
                return 0;
        }
    }

    struct Entry {
        unsigned tag, type;
        std::uint64_t count;
        std::size_t at;     // of the entry
        std::size_t value;  // of its values, inline or not
    };

    // The values of an entry of whole numbers (offsets, byte counts).
    std::optional<std::vector<std::uint64_t>> numbers(const Entry& e) const {
        const int size = typeSize(e.type);
        if (e.type != 3 && e.type != 4 && e.type != 13 && e.type != 16 && e.type != 18)
            return std::nullopt;
        std::vector<std::uint64_t> out;
        // `count` was checked against the file's size in directory(), which bounds this loop and
        // the memory it takes.
        for (std::uint64_t i = 0; i < e.count; ++i) {
            const auto v = u(e.value + i * size, size);
            if (!v) return std::nullopt;
            out.push_back(*v);
        }
        return out;
    }

    // Keeps the pixel data an offset tag and its byte-count tag point to.
    bool keepData(const std::map<unsigned, Entry>& tags, unsigned offsets, unsigned counts) {
        const auto o = tags.find(offsets), c = tags.find(counts);
        if (o == tags.end() && c == tags.end()) return true;
        // Offsets without byte counts, or the reverse, leave the extent of the pixel data unknown.
        // Going on would zero pixels that are still needed, so the whole file is refused.
        if (o == tags.end() || c == tags.end()) return false;
        const auto at = numbers(o->second), length = numbers(c->second);
        if (!at || !length || at->size() != length->size()) return false;
        for (std::size_t i = 0; i < at->size(); ++i) {
            if ((*at)[i] > b_.size() || (*length)[i] > b_.size() - (*at)[i]) return false;
            keep(static_cast<std::size_t>((*at)[i]),
                 static_cast<std::size_t>((*at)[i] + (*length)[i]));
        }
        return true;
    }

    bool directory(std::size_t at, std::vector<std::uint64_t>& queue) {
        // The inline size is also the width of the pointer to the next directory: four bytes in
        // classic TIFF, eight in BigTIFF.
        const int countSize = big_ ? 8 : 2, entrySize = big_ ? 20 : 12, inlineSize = big_ ? 8 : 4;
        const auto n = u(at, countSize);
        // Dividing, rather than multiplying the count, avoids an overflow when the file claims an
        // enormous number of entries.
        if (!n || *n > (b_.size() - at) / entrySize) return false;
        const std::size_t first = at + countSize;
        // Read before the entries on purpose: the pointer lies after the last one, so a successful
        // read proves that every entry is inside the file and the unchecked dereferences of u()
        // below hold.
        const auto next = u(first + *n * entrySize, inlineSize);
        if (!next) return false;
        std::map<unsigned, Entry> tags;
        for (std::uint64_t i = 0; i < *n; ++i) {
            const std::size_t e = first + i * entrySize;
            const unsigned tag = static_cast<unsigned>(*u(e, 2));
            // A camera's raw file and old-style JPEG tables need tags not known here.
            if (tag == 50706 || tag == 33421 || tag == 33422 || (tag >= 519 && tag <= 521))
                return false;
            if (!pictureTags().count(tag)) continue;
            Entry entry{tag, static_cast<unsigned>(*u(e + 2, 2)),
                        *(big_ ? u(e + 4, 8) : u(e + 4, 4)), e, e + 4 + inlineSize};
            const int size = typeSize(entry.type);
            if (size == 0) return false;
            // Also keeps the multiplication on the next line from overflowing.
            if (entry.count > b_.size() / size) return false;
            const std::uint64_t bytes = entry.count * size;
            // Values that fit are stored in the entry itself. One rational takes eight bytes, so
            // classic TIFF stores an offset to it, while BigTIFF holds it inline.
            if (bytes > std::uint64_t(inlineSize)) {
                const auto where = u(entry.value, inlineSize);
                if (!where || *where > b_.size() || bytes > b_.size() - *where) return false;
                entry.value = static_cast<std::size_t>(*where);
                keep(entry.value, entry.value + bytes);
            }
            tags.emplace(tag, entry);
        }
        // Strips, tiles and an embedded JPEG stream, each with its byte counts. This and the
        // sub-image offsets must be read before the entries are rewritten below, because inline
        // values are addressed by their old position.
        if (!keepData(tags, 273, 279) || !keepData(tags, 324, 325) || !keepData(tags, 513, 514))
            return false;
        if (auto sub = tags.find(330); sub != tags.end()) {
            const auto offsets = numbers(sub->second);
            if (!offsets) return false;
            queue.insert(queue.end(), offsets->begin(), offsets->end());
        }
        queue.push_back(*next);
        // The kept entries move up in place, the pointer to the next page after them.
        std::string entries;
        // The map goes through the tags in ascending order, which TIFF requires of a directory,
        // and a repeated tag keeps its first entry.
        for (const auto& [tag, entry] : tags) entries.append(b_, entry.at, entrySize);
        std::string count(countSize, '\0');
        for (int i = 0; i < countSize; ++i) {
            const int shift = little_ ? 8 * i : 8 * (countSize - 1 - i);
            count[i] = static_cast<char>((tags.size() >> shift) & 0xFF);
        }
        const std::string pointer = b_.substr(first + *n * entrySize, inlineSize);
        const std::string rewritten = count + entries + pointer;
        // The new directory is no longer than the old one, and the file keeps its size. With 9 of
        // 12 classic entries kept, 150 bytes become 114; the 36 left over are not marked as kept,
        // so strip() clears them unless another range covers them.
        b_.replace(at, rewritten.size(), rewritten);
        keep(at, at + rewritten.size());
        return true;
    }

    std::string& b_;
    bool little_ = true;
    bool big_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
};

}  // namespace

// Sixteen bytes is the size of a BigTIFF header, and also lets the caller below look at offset 8.
// The signatures contain a NUL, hence the explicit lengths.
bool isTiff(const std::string& bytes) {
    return bytes.size() >= 16 && (bytes.compare(0, 4, std::string("II*\0", 4)) == 0 ||
                                  bytes.compare(0, 4, std::string("MM\0*", 4)) == 0 ||
                                  bytes.compare(0, 4, std::string("II+\0", 4)) == 0 ||
                                  bytes.compare(0, 4, std::string("MM\0+", 4)) == 0);
}

std::optional<std::string> tiffWithoutMetadata(std::string bytes) {
    if (!isTiff(bytes)) return std::nullopt;
    // A Canon raw file keeps its own marks in the header.
    if (bytes.compare(8, 2, "CR") == 0) return std::nullopt;
    // `bytes` is this function's own copy, so a rewrite abandoned halfway doesn't touch the
    // caller's data.
    return Tiff(bytes).strip();
}

}  // namespace quorvant::imgstrip
