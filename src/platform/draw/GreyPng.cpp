#include "platform/draw/GreyPng.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/draw/GreyDepth.hpp"

namespace quorvant {

namespace {

// zlib's Adler-32 (RFC 1950): running sums modulo 65521, folded back every 5552 bytes, the most
// that can be added before the second sum could overflow 32 bits.
constexpr std::uint32_t kAdlerBase = 65521;

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (size > 0) {
        const std::size_t block = std::min<std::size_t>(size, 5552);
        for (std::size_t i = 0; i < block; ++i) {
            a += data[i];
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
        data += block;
        size -= block;
    }
    return a | (b << 16);
}

// The Adler-32 of two pieces one after the other, from each piece's own and the second's length.
std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t length) {
    const std::uint64_t rem = length % kAdlerBase;
    const std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16;
    const std::uint64_t a2 = second & 0xFFFF, b2 = second >> 16;
    const std::uint64_t a = (a1 + a2 + kAdlerBase - 1) % kAdlerBase;
    const std::uint64_t b = (rem * a1 + b1 + b2 + kAdlerBase - rem) % kAdlerBase;
    return static_cast<std::uint32_t>(a | (b << 16));
}

// The CRC-32 of PNG's chunks (ISO 3309, reflected, polynomial 0xEDB88320), a byte at a time.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Bits into bytes, least significant first, as deflate packs them.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // `count` bits of `value`, lowest first (count ≤ 32).
    void bits(std::uint32_t value, int count) {
        pending_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
            used_ -= 8;
        }
    }

    // The last byte, its unused high bits zero.
    void finish() {
        if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ = 0;
        used_ = 0;
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0;
    int used_ = 0;
};

// A Huffman code as the bits go out: deflate sends codes from their most significant bit, so
// each is stored reversed.
struct Code {
    std::uint16_t bits;
    std::uint8_t length;
};

constexpr Code reversed(unsigned value, int length) {
    unsigned out = 0;
    for (int i = 0; i < length; ++i) out |= ((value >> i) & 1u) << (length - 1 - i);
    return {static_cast<std::uint16_t>(out), static_cast<std::uint8_t>(length)};
}

// Deflate's fixed codes (RFC 1951, 3.2.6) for the 288 literal and length symbols.
constexpr std::array<Code, 288> kSymbols = [] {
    std::array<Code, 288> codes{};
    for (unsigned s = 0; s < 288; ++s) {
        if (s < 144)
            codes[s] = reversed(0x30 + s, 8);
        else if (s < 256)
            codes[s] = reversed(0x190 + s - 144, 9);
        else if (s < 280)
            codes[s] = reversed(s - 256, 7);
        else
            codes[s] = reversed(0xC0 + s - 280, 8);
    }
    return codes;
}();

constexpr std::array<unsigned, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<unsigned, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::size_t kWindow = 32768;
constexpr std::size_t kLongestMatch = 258;

void symbol(BitWriter& w, unsigned s) {
    w.bits(kSymbols[s].bits, kSymbols[s].length);
}

// Each match length's index into the length tables.
constexpr std::array<std::uint8_t, 259> kLengthIndex = [] {
    std::array<std::uint8_t, 259> index{};
    for (unsigned length = 3; length <= 258; ++length) {
        std::size_t l = kLengthBase.size() - 1;
        while (kLengthBase[l] > length) --l;
        index[length] = static_cast<std::uint8_t>(l);
    }
    return index;
}();

// The 30 distance codes, five bits each.
constexpr std::array<Code, 30> kDistanceCodes = [] {
    std::array<Code, 30> codes{};
    for (unsigned d = 0; d < 30; ++d) codes[d] = reversed(d, 5);
    return codes;
}();

// The distance code: 1 to 4 have one each, then every power of two splits into two codes.
unsigned distanceCode(unsigned distance) {
    const unsigned v = distance - 1;
    if (v < 4) return v;
    const unsigned top = static_cast<unsigned>(std::bit_width(v)) - 1;
    return 2 * top + ((v >> (top - 1)) & 1u);
}

// One match: `length` (3 to 258) bytes repeated from `distance` (1 to 32768) back.
void match(BitWriter& w, unsigned length, unsigned distance) {
    const std::size_t l = kLengthIndex[length];
    symbol(w, static_cast<unsigned>(257 + l));
    w.bits(length - kLengthBase[l], kLengthExtra[l]);
    const unsigned d = distanceCode(distance);
    w.bits(kDistanceCodes[d].bits, kDistanceCodes[d].length);
    w.bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// `count` (3 or more) bytes repeated from `distance` back, as matches of at most 258 bytes; none
// is left shorter than 3.
void copy(BitWriter& w, std::size_t count, unsigned distance) {
    while (count > 0) {
        std::size_t n = std::min(count, kLongestMatch);
        if (count - n > 0 && count - n < 3) n = count - 3;
        match(w, static_cast<unsigned>(n), distance);
        count -= n;
    }
}

// A scanline's bytes: where they equal the scanline above (`above`, one scanline back, none for
// the first) for three bytes or more, one copy from there; else each run of a byte repeated three
// or more times as one copy of the byte before it; the rest as literals.
void encodeScanline(BitWriter& w, const std::uint8_t* data, const std::uint8_t* above,
                    std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        if (above) {
            std::size_t same = 0;
            while (i + same < size && data[i + same] == above[i + same]) ++same;
            if (same >= 3) {
                copy(w, same, static_cast<unsigned>(size));
                i += same;
                continue;
            }
        }
        symbol(w, data[i]);
        std::size_t run = 0;
        while (i + 1 + run < size && data[i + 1 + run] == data[i]) ++run;
        if (run >= 3) {
            copy(w, run, 1);
            i += 1 + run;
        } else {
            ++i;
        }
    }
}

using greydepth::greyDepth;

constexpr std::uint64_t kLowBits = 0x0101010101010101;

// Eight levels, each 0 or 255, as one byte of bits, the first level in the highest bit: the top
// bit of each level moved to the bottom of its byte, then all eight gathered by one multiplication
// whose partial products never overlap.
unsigned blackAndWhiteByte(const std::uint8_t* levels) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, levels, 8);
        return static_cast<unsigned>((((v >> 7) & kLowBits) * 0x8040201008040201) >> 56);
    } else {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte = (byte << 1) | (levels[k] >> 7);
        return byte;
    }
}

// Whether every level of the row is 0 or 255, eight at a time.
bool blackAndWhite(const std::uint8_t* levels, std::size_t width) {
    std::size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t v;
        std::memcpy(&v, levels + x, 8);
        if (v != ((v >> 7) & kLowBits) * 0xFF) return false;
    }
    for (; x < width; ++x)
        if (levels[x] != 0 && levels[x] != 255) return false;
    return true;
}

// A scanline: filter type 0 (none), then the row's levels packed at `depth` bits from the left of
// each byte.
void scanline(const std::uint8_t* levels, std::size_t width, int depth,
              std::vector<std::uint8_t>& line) {
    line[0] = 0;
    std::uint8_t* packed = line.data() + 1;
    if (depth == 8) {
        std::memcpy(packed, levels, width);
        return;
    }
    // Levels are exact multiples of the divisor; black and white alone are their top bit.
    const unsigned divisor = 255u / ((1u << depth) - 1);
    const std::size_t perByte = static_cast<std::size_t>(8 / depth);
    const std::size_t whole = width / perByte;
    for (std::size_t i = 0; i < whole; ++i) {
        const std::uint8_t* from = levels + i * perByte;
        unsigned byte = 0;
        if (depth == 1) {
            byte = blackAndWhiteByte(from);
        } else {
            for (std::size_t k = 0; k < perByte; ++k) byte = (byte << depth) | (from[k] / divisor);
        }
        packed[i] = static_cast<std::uint8_t>(byte);
    }
    // The last byte's samples from the left, its unused bits zero.
    if (const std::size_t rest = width - whole * perByte; rest > 0) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < perByte; ++k)
            byte = (byte << depth) | (k < rest ? levels[whole * perByte + k] / divisor : 0u);
        packed[whole] = static_cast<std::uint8_t>(byte);
    }
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char type[4],
           const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> encodeGreyPng(const std::vector<const std::uint8_t*>& rows, int width) {
    if (width < 1 || rows.empty() || rows.size() > 0x7FFFFFFF) return {};
    const std::size_t w = static_cast<std::size_t>(width);
    // The levels that occur, row by row until one needs all eight bits.
    std::array<bool, 256> levels{};
    int depth = 1;
    for (std::size_t y = 0; y < rows.size() && depth < 8; ++y) {
        if (y > 0 && rows[y] == rows[y - 1]) continue;
        // Black and white fit any depth; only other rows are looked at level by level.
        if (blackAndWhite(rows[y], w)) {
            levels[0] = levels[255] = true;
            continue;
        }
        for (std::size_t x = 0; x < w; ++x) levels[rows[y][x]] = true;
        depth = greyDepth(levels);
    }

    // The zlib stream: its header, one deflate block with the fixed codes, the Adler-32 of the
    // scanlines. A row repeated is one copy of the scanline before it.
    std::vector<std::uint8_t> stream = {0x78, 0x01};
    std::vector<std::uint8_t> line(1 + (w * static_cast<std::size_t>(depth) + 7) / 8);
    const std::size_t size = line.size();
    BitWriter bits(stream);
    bits.bits(1, 1);  // the last block
    bits.bits(1, 2);  // fixed codes
    // The scanline above, for copies from it when it is within deflate's window.
    std::vector<std::uint8_t> above(size);
    const bool reach = size >= 3 && size <= kWindow;
    std::uint32_t adler = 1;
    std::uint32_t lineAdler = adler;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const bool again = y > 0 && rows[y] == rows[y - 1];
        if (again && reach) {
            // All the repeats in a row as one copy of the scanline above, which goes on
            // repeating itself as it is copied.
            std::size_t repeats = 1;
            while (y + repeats < rows.size() && rows[y + repeats] == rows[y]) ++repeats;
            copy(bits, repeats * size, static_cast<unsigned>(size));
            for (std::size_t k = 0; k < repeats; ++k)
                adler = adler32Combine(adler, lineAdler, size);
            y += repeats - 1;
            continue;
        }
        if (!again) {
            line.swap(above);
            scanline(rows[y], w, depth, line);
            lineAdler = adler32(1, line.data(), size);
        }
        encodeScanline(bits, line.data(), y > 0 && reach ? above.data() : nullptr, size);
        adler = adler32Combine(adler, lineAdler, size);
    }
    symbol(bits, 256);  // end of block
    bits.finish();
    putBigEndian(stream, adler);

    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(w));
    putBigEndian(header, static_cast<std::uint32_t>(rows.size()));
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), 0, 0, 0, 0});
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stream);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace quorvant
