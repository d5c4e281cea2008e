#include "platform/draw/GreyPng.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/draw/GreyDepth.hpp"

namespace quorvant {

namespace {

// zlib's Adler-32 (RFC 1950): running sums modulo 65521, folded back every 5552 bytes, the most
// that can be added before the second sum could overflow 32 bits.
constexpr std::uint32_t kAdlerBase = 65521;
constexpr std::size_t kAdlerBlock = 5552;

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    std::uint64_t a = adler & 0xFFFF, b = adler >> 16;
    while (size > 0) {
        std::size_t block = std::min(size, kAdlerBlock);
        size -= block;
#if defined(__SSE2__)
        // Sixteen bytes a step: the first sum gains their total; the second gains sixteen times
        // the first sum as it stood before the step, and each byte times its distance from the
        // step's end (16 for the first byte, 1 for the last).
        const std::size_t steps = block / 16;
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
        const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
        __m128i totals = zero, earlier = zero, weighted = zero;
        for (std::size_t k = 0; k < steps; ++k, data += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            earlier = _mm_add_epi64(earlier, totals);
            totals = _mm_add_epi64(totals, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(
                weighted,
                _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights),
                              _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights)));
        }
        alignas(16) std::uint64_t t[2], e[2];
        alignas(16) std::uint32_t wsum[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), totals);
        _mm_store_si128(reinterpret_cast<__m128i*>(e), earlier);
        _mm_store_si128(reinterpret_cast<__m128i*>(wsum), weighted);
        b += 16 * steps * a + 16 * (e[0] + e[1]) + wsum[0] + wsum[1] + wsum[2] + wsum[3];
        a += t[0] + t[1];
        block -= steps * 16;
#endif
        for (std::size_t i = 0; i < block; ++i) {
            a += data[i];
            b += a;
        }
        data += block;
        a %= kAdlerBase;
        b %= kAdlerBase;
    }
    return static_cast<std::uint32_t>(a | (b << 16));
}

constexpr std::uint64_t kLowBits = 0x0101010101010101;

// The Adler-32 of `first`'s data followed by `count` copies of a block of `length` bytes whose own
// Adler-32 is `block`: each copy adds the block's sum s to a and length × a plus the block's own
// weighted sum t to b, so after k copies a grows by k·s and b by k·length·a + length·s·k(k−1)/2 +
// k·t.
std::uint32_t adler32Repeat(std::uint32_t first, std::uint32_t block, std::size_t length,
                            std::uint64_t count) {
    const std::uint64_t m = kAdlerBase;
    const std::uint64_t len = length % m;
    const std::uint64_t a = first & 0xFFFF, b = first >> 16;
    const std::uint64_t s = ((block & 0xFFFF) + m - 1) % m;
    const std::uint64_t t = ((block >> 16) + m - len) % m;
    const std::uint64_t k = count % m;
    const std::uint64_t pairs =
        (count % 2 == 0 ? (count / 2) % m * ((count - 1) % m) : count % m * ((count - 1) / 2 % m)) %
        m;
    const std::uint64_t a2 = (a + k * s) % m;
    const std::uint64_t b2 = (b + k * len % m * a + len * s % m * pairs + k * t) % m;
    return static_cast<std::uint32_t>(a2 | (b2 << 16));
}

// The CRC-32 of PNG's chunks (ISO 3309, reflected, polynomial 0xEDB88320), four bytes at a
// time: table j gives the CRC of a byte followed by j zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 4> kCrcTables = [] {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t j = 1; j < 4; ++j)
        for (std::size_t n = 0; n < 256; ++n)
            tables[j][n] = tables[0][tables[j - 1][n] & 0xFF] ^ (tables[j - 1][n] >> 8);
    return tables;
}();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    const auto& t = kCrcTables;
    std::uint32_t c = 0xFFFFFFFFu;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        c ^= static_cast<std::uint32_t>(data[i]) | static_cast<std::uint32_t>(data[i + 1]) << 8 |
             static_cast<std::uint32_t>(data[i + 2]) << 16 |
             static_cast<std::uint32_t>(data[i + 3]) << 24;
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    }
    for (; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Bits into bytes, least significant first, as deflate packs them; written four bytes at a time
// past the end of `out`, which grows ahead of them and is cut to the bytes written at the finish.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), end_(out.size()) {}

    // `count` bits of `value`, lowest first (count ≤ 32).
    void bits(std::uint32_t value, int count) {
        pending_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        if (used_ < 32) return;
        if (out_.size() < end_ + 4) out_.resize(2 * out_.size() + 64);
        std::uint8_t* at = out_.data() + end_;
        for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(pending_ >> (8 * k));
        end_ += 4;
        pending_ >>= 32;
        used_ -= 32;
    }

    // The last bytes, the unused high bits of the last one zero.
    void finish() {
        out_.resize(end_);
        for (; used_ > 0; used_ -= 8) {
            out_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
        }
        used_ = 0;
        pending_ = 0;
        end_ = out_.size();
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::size_t end_;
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

// Bits as they go out, lowest first.
struct Bits {
    std::uint32_t bits;
    int count;
};

// A distance (1 to 32768) as the bits that follow a match's length: its code and extra bits.
Bits distanceBits(unsigned distance) {
    const unsigned d = distanceCode(distance);
    return {kDistanceCodes[d].bits | (distance - kDistanceBase[d]) << kDistanceCodes[d].length,
            kDistanceCodes[d].length + kDistanceExtra[d]};
}

// One match: `length` (3 to 258) bytes repeated from the distance `d` stands for, at most
// 8 + 5 + 5 + 13 bits.
Bits matchBits(unsigned length, Bits d) {
    const std::size_t l = kLengthIndex[length];
    const Code& lengthCode = kSymbols[257 + l];
    std::uint64_t bits = lengthCode.bits;
    int count = lengthCode.length;
    bits |= static_cast<std::uint64_t>(length - kLengthBase[l]) << count;
    count += kLengthExtra[l];
    bits |= static_cast<std::uint64_t>(d.bits) << count;
    count += d.count;
    return {static_cast<std::uint32_t>(bits), count};
}

// `count` (3 or more) bytes repeated from the distance `d` stands for, as matches of at most 258
// bytes; none is left shorter than 3. The longest match is worked out once and sent as often as it
// fits.
void copy(BitWriter& w, std::size_t count, Bits d) {
    if (count > kLongestMatch) {
        const Bits longest = matchBits(kLongestMatch, d);
        while (count > kLongestMatch && count - kLongestMatch >= 3) {
            w.bits(longest.bits, longest.count);
            count -= kLongestMatch;
        }
    }
    while (count > 0) {
        std::size_t n = std::min(count, kLongestMatch);
        if (count - n > 0 && count - n < 3) n = count - 3;
        const Bits m = matchBits(static_cast<unsigned>(n), d);
        w.bits(m.bits, m.count);
        count -= n;
    }
}

// How many of the first `size` bytes of `a` and `b` are equal, eight at a time.
std::size_t sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < size && a[i] == b[i]) ++i;
    return i;
}

// How many of the first `size` bytes at `data` equal `byte`, eight at a time.
std::size_t runOf(const std::uint8_t* data, std::uint8_t byte, std::size_t size) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t y = byte * kLowBits;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, data + i, 8);
            if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < size && data[i] == byte) ++i;
    return i;
}

// A scanline's bytes: where they equal the scanline above (`above`, one scanline back, none for
// the first) for three bytes or more, one copy from there; else each run of a byte repeated three
// or more times as one copy of the byte before it; the rest as literals.
void encodeScanline(BitWriter& w, const std::uint8_t* data, const std::uint8_t* above,
                    std::size_t size) {
    // A scanline above is only given within deflate's window.
    const Bits back = above ? distanceBits(static_cast<unsigned>(size)) : Bits{0, 0};
    const Bits previous = distanceBits(1);
    for (std::size_t i = 0; i < size;) {
        if (above) {
            const std::size_t same = sameBytes(data + i, above + i, size - i);
            if (same >= 3) {
                copy(w, same, back);
                i += same;
                continue;
            }
        }
        symbol(w, data[i]);
        const std::size_t run = runOf(data + i + 1, data[i], size - i - 1);
        if (run >= 3) {
            copy(w, run, previous);
            i += 1 + run;
        } else {
            ++i;
        }
    }
}

using greydepth::greyDepth;

// Eight one-bit samples, each read at bit `bit` of its byte, as one byte of bits, the first sample
// in the highest bit: each sample's bit moved to the bottom of its byte, then all eight gathered by
// one multiplication whose partial products never overlap.
unsigned oneBitByte(const std::uint8_t* samples, int bit) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, samples, 8);
        return static_cast<unsigned>((((v >> bit) & kLowBits) * 0x8040201008040201) >> 56);
    } else {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte = (byte << 1) | ((samples[k] >> bit) & 1u);
        return byte;
    }
}

// Whether every level of the row is 0 or 255: a level plus one is then 0 or 1. One pass without
// a branch, which the compiler does many levels at a time.
bool blackAndWhite(const std::uint8_t* levels, std::size_t width) {
    std::uint8_t other = 0;
    for (std::size_t x = 0; x < width; ++x)
        other |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(levels[x] + 1) > 1);
    return other == 0;
}

// How a row's bytes become samples: `depth` bits each, a byte's sample being the byte divided by
// `divisor` (255 / (2^depth − 1) for grey levels, 1 for palette indices).
struct Packing {
    int depth;
    unsigned divisor;
};

// A row's samples packed from the left of each byte, its last byte's unused bits zero.
void pack(const std::uint8_t* values, std::size_t width, Packing p, std::uint8_t* packed) {
    if (p.depth == 8) {
        std::memcpy(packed, values, width);
        return;
    }
    const int depth = p.depth;
    const unsigned divisor = p.divisor;
    const std::size_t perByte = static_cast<std::size_t>(8 / depth);
    const std::size_t whole = width / perByte;
    if (depth == 1) {
        // Black and white are their top bit, indices 0 and 1 their lowest.
        const int bit = divisor == 1 ? 0 : 7;
        for (std::size_t i = 0; i < whole; ++i)
            packed[i] = static_cast<std::uint8_t>(oneBitByte(values + i * 8, bit));
    } else {
        for (std::size_t i = 0; i < whole; ++i) {
            const std::uint8_t* from = values + i * perByte;
            unsigned byte = 0;
            for (std::size_t k = 0; k < perByte; ++k) byte = (byte << depth) | (from[k] / divisor);
            packed[i] = static_cast<std::uint8_t>(byte);
        }
    }
    // The last byte's samples from the left, its unused bits zero.
    if (const std::size_t rest = width - whole * perByte; rest > 0) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < perByte; ++k)
            byte = (byte << depth) | (k < rest ? values[whole * perByte + k] / divisor : 0u);
        packed[whole] = static_cast<std::uint8_t>(byte);
    }
}

// One-bit samples of `count` values, each given `scale` times over. Below eight, each value's bits
// join the few still waiting and whole bytes go out; from eight up, a byte holds the end of one
// value and the start of the next at most, so each byte is made at once.
void packWide(const std::uint8_t* values, std::size_t count, std::size_t scale, int bit,
              std::uint8_t* packed) {
    if (scale < 8) {
        const unsigned ones = (1u << scale) - 1;
        unsigned bits = 0;  // the lowest `pending` bits are waiting, the first highest
        std::size_t pending = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bits = (bits << scale) | (ones & (0u - ((values[i] >> bit) & 1u)));
            pending += scale;
            if (pending >= 8) {
                pending -= 8;
                *packed++ = static_cast<std::uint8_t>(bits >> pending);
            }
        }
        if (pending > 0) *packed = static_cast<std::uint8_t>(bits << (8 - pending));
        return;
    }
    // Each value as a byte of its bits; none after the last, so the last byte's unused bits are
    // zero.
    auto filled = [&](std::size_t i) -> unsigned {
        return i < count && ((values[i] >> bit) & 1u) ? 0xFFu : 0u;
    };
    const std::size_t bytes = (count * scale + 7) / 8;
    std::size_t i = 0, left = scale;  // value i has `left` pixels still to give
    unsigned current = filled(0);
    for (std::size_t j = 0; j < bytes; ++j) {
        if (left > 8) {
            packed[j] = static_cast<std::uint8_t>(current);
            left -= 8;
            continue;
        }
        const unsigned next = filled(++i);
        packed[j] = static_cast<std::uint8_t>((current & (0xFFu << (8 - left))) | (next >> left));
        left = scale - (8 - left);
        current = next;
    }
}

// A scanline: filter type 0 (none), then the samples of a row of `count` values, each standing
// for `scale` pixels side by side; `wide` holds a row of pixels when they must be spelt out.
void scanline(const std::uint8_t* values, std::size_t count, std::size_t scale, Packing p,
              std::vector<std::uint8_t>& wide, std::vector<std::uint8_t>& line) {
    line[0] = 0;
    std::uint8_t* packed = line.data() + 1;
    if (scale == 1) {
        pack(values, count, p, packed);
    } else if (p.depth == 1) {
        packWide(values, count, scale, p.divisor == 1 ? 0 : 7, packed);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            std::memset(wide.data() + i * scale, values[i], scale);
        pack(wide.data(), wide.size(), p, packed);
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

// The zlib stream of the rows' scanlines, added to `stream`: its header, one deflate block with the
// fixed codes, the Adler-32 of the scanlines. A row repeated is one copy of the scanline before it.
void imageData(const std::vector<const std::uint8_t*>& rows, std::size_t count, std::size_t scale,
               Packing p, std::vector<std::uint8_t>& stream) {
    stream.insert(stream.end(), {0x78, 0x01});
    const std::size_t w = count * scale;
    // The scanline and the one above, for copies from it when it is within deflate's window.
    const std::size_t size = 1 + (w * static_cast<std::size_t>(p.depth) + 7) / 8;
    std::vector<std::uint8_t> line(size), above(size);
    std::vector<std::uint8_t> wide(scale > 1 && p.depth > 1 ? w : 0);
    BitWriter bits(stream);
    bits.bits(1, 1);  // the last block
    bits.bits(1, 2);  // fixed codes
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
            copy(bits, repeats * size, distanceBits(static_cast<unsigned>(size)));
            adler = adler32Repeat(adler, lineAdler, size, repeats);
            y += repeats - 1;
            continue;
        }
        if (!again) {
            line.swap(above);
            scanline(rows[y], count, scale, p, wide, line);
            lineAdler = adler32(1, line.data(), size);
        }
        encodeScanline(bits, line.data(), y > 0 && reach ? above.data() : nullptr, size);
        adler = adler32Repeat(adler, lineAdler, size, 1);
    }
    symbol(bits, 256);  // end of block
    bits.finish();
    putBigEndian(stream, adler);
}

// The PNG file of `rows` (as imageData takes them): signature, header, the chunks given between
// header and data (type and body), the data written straight into its chunk, the end.
std::vector<std::uint8_t> pngFile(
    const std::vector<const std::uint8_t*>& rows, std::size_t count, std::size_t scale, Packing p,
    std::uint8_t colourType,
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& extra) {
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(count * scale));
    putBigEndian(header, static_cast<std::uint32_t>(rows.size()));
    header.insert(header.end(), {static_cast<std::uint8_t>(p.depth), colourType, 0, 0, 0});
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(png, "IHDR", header);
    for (const auto& [type, body] : extra) chunk(png, type, body);
    // The data's length is known once it is written.
    const std::size_t start = png.size();
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    imageData(rows, count, scale, p, png);
    const auto length = static_cast<std::uint32_t>(png.size() - start - 8);
    for (int k = 0; k < 4; ++k) png[start + k] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
    putBigEndian(png, crc32(png.data() + start + 4, length + 4));
    chunk(png, "IEND", {});
    return png;
}

// Whether the rows make a picture a PNG file can hold: at least a pixel, at most 2^31 − 1 each way.
bool fits(const std::vector<const std::uint8_t*>& rows, int width, int scale) {
    return width >= 1 && scale >= 1 && !rows.empty() && rows.size() <= 0x7FFFFFFF &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(scale) <= 0x7FFFFFFF;
}

}  // namespace

std::vector<std::uint8_t> encodeGreyPng(const std::vector<const std::uint8_t*>& rows, int width,
                                        int scale) {
    if (!fits(rows, width, scale)) return {};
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

    const Packing p{depth, depth == 8 ? 1u : 255u / ((1u << depth) - 1)};
    const auto s = static_cast<std::size_t>(scale);
    return pngFile(rows, w, s, p, 0, {});
}

std::vector<std::uint8_t> encodeIndexedPng(const std::vector<const std::uint8_t*>& rows, int width,
                                           const std::vector<std::array<std::uint8_t, 4>>& colours,
                                           int scale) {
    if (!fits(rows, width, scale) || colours.empty() || colours.size() > 256) return {};
    const std::size_t w = static_cast<std::size_t>(width);
    int depth = 1;
    while ((std::size_t{1} << depth) < colours.size()) depth *= 2;
    // The palette's colours, then their alpha up to the last that is not opaque, when one is not.
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> extra(1);
    extra[0].first = "PLTE";
    std::size_t translucent = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        extra[0].second.insert(extra[0].second.end(), colours[i].begin(), colours[i].begin() + 3);
        if (colours[i][3] != 255) translucent = i + 1;
    }
    if (translucent > 0) {
        std::vector<std::uint8_t> alpha;
        for (std::size_t i = 0; i < translucent; ++i) alpha.push_back(colours[i][3]);
        extra.emplace_back("tRNS", std::move(alpha));
    }
    const auto s = static_cast<std::size_t>(scale);
    return pngFile(rows, w, s, {depth, 1}, 3, extra);
}

}  // namespace quorvant
