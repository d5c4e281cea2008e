#include "tools/developer/Encoder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/Hex.hpp"
#include "base/HugePages.hpp"
#include "base/ResultLimit.hpp"
#include "base/Utf8.hpp"
#include "core/tool/TextPieces.hpp"
#include "core/util/Base64.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/Entities.hpp"

namespace quorvant {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

const ToolError& invalidBase64() {
    static const ToolError error = ToolError::invalidInput("Input isn’t valid Base64.");
    return error;
}

const ToolError& notUtf8() {
    static const ToolError error = ToolError::invalidInput("Decoded bytes aren’t UTF-8 text.");
    return error;
}

// The length a UTF-8 sequence with this lead byte has; 1 for a byte that can't lead one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// Collects a character that the end of one piece of text cut short, so that the next piece
// can finish it.
class SplitCharacter {
  public:
    bool empty() const { return size_ == 0; }
    // Starts one at `p`; returns false when [p, end) already holds it all.
    bool begins(const unsigned char* p, const unsigned char* end) {
        const std::size_t length = sequenceLength(*p);
        if (static_cast<std::size_t>(end - p) >= length) return false;
        need_ = length;
        size_ = static_cast<std::size_t>(end - p);
        std::copy(p, end, bytes_);
        return true;
    }
    // Takes the rest from the start of the next piece and moves `p` past it. The whole
    // character when it is complete.
    std::optional<std::string_view> complete(const unsigned char*& p, const unsigned char* end) {
        while (size_ < need_ && size_ < sizeof bytes_ && p < end) bytes_[size_++] = *p++;
        if (size_ < need_) return std::nullopt;
        std::string_view whole(reinterpret_cast<const char*>(bytes_), size_);
        size_ = 0;
        return whole;
    }

  private:
    unsigned char bytes_[4] = {};
    std::size_t size_ = 0;
    std::size_t need_ = 0;
};

// Whether the scalar at the start of `s` (one whole character) is white space.
bool isWhiteSpaceCharacter(std::string_view s) {
    std::size_t at = 0;
    const char32_t c = unicode::decode(s, at);
    return at == s.size() && unicode::isWhiteSpace(c);
}

// Reads Base64 a piece at a time as the decode mode accepts it: the URL-safe "-" and "_" for
// "+" and "/", white space anywhere skipped, missing padding supplied at the end, and otherwise
// strict (padding only in the last group, nothing after it). The decoded bytes are checked to
// be UTF-8 as they pass.
class Base64Reader {
  public:
    void feed(std::string_view piece, TextPieces& out) {
        auto p = reinterpret_cast<const unsigned char*>(piece.data());
        const auto* end = p + piece.size();
        char* const start = out.room(piece.size() / 4 * 3 + 3);
        char* o = start;
        if (!split_.empty()) {
            if (auto c = split_.complete(p, end)) {
                if (!isWhiteSpaceCharacter(*c)) throw invalidBase64();
            }
        }
        while (p < end) {
            if (have_ == 0) {
                // Whole groups of four digits, the bulk of any input.
                while (end - p >= 4) {
                    const std::uint32_t a = kDigits[p[0]], b = kDigits[p[1]], c = kDigits[p[2]],
                                        d = kDigits[p[3]];
                    if ((a | b | c | d) & 0xC0) break;
                    const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
                    o[0] = static_cast<char>(v >> 16);
                    o[1] = static_cast<char>(v >> 8);
                    o[2] = static_cast<char>(v);
                    o += 3;
                    p += 4;
                }
                if (p == end) break;
            }
            const std::uint8_t kind = kDigits[*p];
            if (kind < 64 || kind == kPad) {
                o = take(kind, o);
                ++p;
            } else if (kind == kSpace) {
                ++p;
            } else if (kind == kWide) {
                if (split_.begins(p, end)) break;
                const std::size_t length = sequenceLength(*p);
                if (!isWhiteSpaceCharacter({reinterpret_cast<const char*>(p), length}))
                    throw invalidBase64();
                p += length;
            } else {
                throw invalidBase64();
            }
        }
        written(start, o, out);
    }

    void finish(TextPieces& out) {
        if (!split_.empty()) throw invalidBase64();
        if (have_ > 0 && have_ < 4) {
            // The padding the text left out completes the last group.
            const int digits = have_ - pads_;
            if (digits < 2) throw invalidBase64();
            char* const start = out.room(3);
            written(start, emit(digits, start), out);
        }
        if (!utf8_.finish()) throw notUtf8();
    }

  private:
    static constexpr std::uint8_t kPad = 0x40, kSpace = 0x41, kWide = 0x42, kOther = 0x43;
    static constexpr auto kDigits = [] {
        std::array<std::uint8_t, 256> digits{};
        digits.fill(kOther);
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::uint8_t i = 0; i < 64; ++i) digits[static_cast<unsigned char>(alphabet[i])] = i;
        digits['-'] = 62;
        digits['_'] = 63;
        digits['='] = kPad;
        for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) digits[c] = kSpace;
        for (std::size_t c = 0x80; c < 256; ++c) digits[c] = kWide;
        return digits;
    }();

    // One digit or pad of a group begun in an earlier call or cut by the end of a piece.
    char* take(std::uint8_t kind, char* o) {
        if (kind == kPad) {
            // Padding stands only in the third and fourth place of the last group.
            if (have_ < 2 || have_ == 4) throw invalidBase64();
            ++pads_;
        } else {
            if (pads_ > 0) throw invalidBase64();
            bits_ = (bits_ << 6) | kind;
        }
        if (++have_ < 4) return o;
        o = emit(4 - pads_, o);
        // A padded group closes the text: anything after it but white space is an error.
        if (pads_ == 0) have_ = 0;
        return o;
    }

    char* emit(int digits, char* o) {
        const std::uint32_t v = bits_ << (6 * (4 - digits));
        const char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        for (int i = 0; i + 1 < digits; ++i) *o++ = bytes[i];
        bits_ = 0;
        return o;
    }

    void written(char* start, char* end, TextPieces& out) {
        const auto size = static_cast<std::size_t>(end - start);
        utf8_.feed({start, size});
        out.commit(size);
    }

    std::uint32_t bits_ = 0;
    int have_ = 0;  // digits and pads of the current group
    int pads_ = 0;
    SplitCharacter split_;
    utf8::Validator utf8_;
};

// Two lower-case hex digits for each byte value: one lookup writes both.
constexpr auto kHexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t b = 0; b < 256; ++b)
        pairs[b] = {"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
    return pairs;
}();

char* hexEncodeTo(std::string_view bytes, char* out) {
    for (unsigned char b : bytes) {
        std::memcpy(out, kHexPairs[b].data(), 2);
        out += 2;
    }
    return out;
}

// The hex digit a scalar stands for: ASCII and full-width forms alike; -1 for anything else.
int hexDigitOf(char32_t c) {
    if (c < 0x80) return hex::digitValue(static_cast<char>(c));
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<int>(c - 0xFF10);
    if (c >= 0xFF41 && c <= 0xFF46) return static_cast<int>(c - 0xFF41 + 10);
    if (c >= 0xFF21 && c <= 0xFF26) return static_cast<int>(c - 0xFF21 + 10);
    return -1;
}

// Reads hex digits a piece at a time, dropping everything else. A digit with a mark on it is
// a different character, not a digit, so each digit waits for the character after it.
class HexReader {
  public:
    void feed(std::string_view piece, TextPieces& out) {
        auto p = reinterpret_cast<const unsigned char*>(piece.data());
        const auto* end = p + piece.size();
        char* const start = out.room(piece.size() / 2 + 1);
        char* o = start;
        if (!split_.empty()) {
            if (auto c = split_.complete(p, end)) o = scalar(*c, o);
        }
        while (p < end) {
            if (*p < 0x80) {
                // Nothing ASCII extends a character: the waiting digit counts.
                if (waiting_ >= 0) o = digit(waiting_, o);
                waiting_ = kAsciiDigits[*p];
                ++p;
                continue;
            }
            if (split_.begins(p, end)) break;
            const std::size_t length = sequenceLength(*p);
            o = scalar({reinterpret_cast<const char*>(p), length}, o);
            p += length;
        }
        const auto size = static_cast<std::size_t>(o - start);
        utf8_.feed({start, size});
        out.commit(size);
    }

    void finish(TextPieces& out) {
        // An unfinished character at the very end is no digit and extends nothing before it.
        if (waiting_ >= 0) {
            char* const start = out.room(1);
            const auto size = static_cast<std::size_t>(digit(waiting_, start) - start);
            utf8_.feed({start, size});
            out.commit(size);
        }
        if (high_ >= 0) throw ToolError::invalidInput("Hex needs an even number of digits.");
        if (!utf8_.finish()) throw notUtf8();
    }

  private:
    static constexpr auto kAsciiDigits = [] {
        std::array<std::int8_t, 128> digits{};
        digits.fill(-1);
        for (int c = 0; c < 10; ++c) digits['0' + c] = static_cast<std::int8_t>(c);
        for (int c = 0; c < 6; ++c) {
            digits['a' + c] = static_cast<std::int8_t>(10 + c);
            digits['A' + c] = static_cast<std::int8_t>(10 + c);
        }
        return digits;
    }();

    char* scalar(std::string_view bytes, char* o) {
        std::size_t at = 0;
        char32_t c = unicode::decode(bytes, at);
        // Ill-formed bytes read as a replacement character: no digit, extending nothing.
        if (at != bytes.size()) c = 0xFFFD;
        if (waiting_ >= 0 && !unicode::extendsCharacter(c)) o = digit(waiting_, o);
        waiting_ = hexDigitOf(c);
        return o;
    }

    char* digit(int value, char* o) {
        waiting_ = -1;
        if (high_ < 0) {
            high_ = value;
            return o;
        }
        *o++ = static_cast<char>(high_ * 16 + value);
        high_ = -1;
        return o;
    }

    int waiting_ = -1;  // a digit not yet known to stand alone
    int high_ = -1;     // the first digit of a byte
    SplitCharacter split_;
    utf8::Validator utf8_;
};

// Feeds a stream through one of the readers above, a block at a time.
template <typename Reader>
std::string readAll(TextStream& text) {
    Reader reader;
    TextPieces out;
    std::vector<char> block(kBlock);
    while (const std::size_t n = text.read(block.data(), block.size()))
        reader.feed({block.data(), n}, out);
    reader.finish(out);
    return out.take();
}

// Where an encoder writes. When the input says how big it is, the result's size is known: it is
// reserved once and written in place, rather than collected in pieces and joined, which would
// fill twice its size in fresh memory. Otherwise the pieces are joined at the end.
class EncodedOutput {
  public:
    explicit EncodedOutput(std::size_t expected) : direct_(expected > 0) {
        // Room for the encoders' last small step (one Base64 group) and for a final line feed,
        // as joined pieces leave it.
        if (!direct_) return;
        text_.reserve(std::min<std::uint64_t>(expected, kMaxResultBytes) + 8);
        memory::adviseHugePages(text_.data(), text_.capacity());
    }

    char* room(std::size_t bytes) {
        if (!direct_) return pieces_.room(bytes);
        used_ = text_.size();
        text_.resize(used_ + bytes);
        return text_.data() + used_;
    }
    void commit(std::size_t bytes) {
        if (direct_)
            text_.resize(used_ + bytes);
        else
            pieces_.commit(bytes);
    }
    std::string take() { return direct_ ? std::move(text_) : pieces_.take(); }

  private:
    bool direct_;
    std::string text_;
    std::size_t used_ = 0;
    TextPieces pieces_;
};

std::string base64EncodeStream(TextStream& text) {
    EncodedOutput out(base64::encodedLength(text.sizeHint()));
    std::vector<char> block(kBlock);
    std::size_t carried = 0;  // bytes short of a whole group, kept for the next block
    while (const std::size_t n = text.read(block.data() + carried, block.size() - carried)) {
        const std::size_t have = carried + n;
        const std::size_t whole = have - have % 3;
        char* start = out.room(base64::encodedLength(whole));
        const char* end =
            base64::encodeTo(reinterpret_cast<const unsigned char*>(block.data()), whole, start);
        out.commit(static_cast<std::size_t>(end - start));
        carried = have - whole;
        std::copy(block.data() + whole, block.data() + have, block.data());
    }
    char* start = out.room(4);
    out.commit(static_cast<std::size_t>(
        base64::encodeTo(reinterpret_cast<const unsigned char*>(block.data()), carried, start) -
        start));
    return out.take();
}

std::string hexEncodeStream(TextStream& text) {
    EncodedOutput out(2 * text.sizeHint());
    std::vector<char> block(kBlock);
    while (const std::size_t n = text.read(block.data(), block.size())) {
        char* start = out.room(2 * n);
        out.commit(static_cast<std::size_t>(hexEncodeTo({block.data(), n}, start) - start));
    }
    return out.take();
}

// The whole text encoded into a string with room for one more byte.
template <typename Encode>
std::string encodedWhole(std::size_t length, Encode&& encode) {
    std::string out;
    out.reserve(length + 1);
    out.resize(length);
    encode(out.data());
    return out;
}

const char* kUpperHexDigits = "0123456789ABCDEF";

std::string percentEncode(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = unicode::decode(text, i);
        bool malformed = c == 0xFFFD && i - start != 3;
        if (!malformed &&
            (c == '-' || c == '.' || c == '_' || c == '~' || unicode::isAlphanumeric(c))) {
            out.append(text.substr(start, i - start));
            continue;
        }
        for (std::size_t k = start; k < i; ++k) {
            unsigned char b = static_cast<unsigned char>(text[k]);
            out += {'%', kUpperHexDigits[b >> 4], kUpperHexDigits[b & 15]};
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto out = hex::percentDecode(text, true);
    if (!out || !utf8::isValid(*out)) return std::nullopt;
    return out;
}

std::string rot13(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>('A' + (c - 'A' + 13) % 26);
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    }
    return out;
}

}  // namespace

Encoder::Encoder()
    : TextTool(
          {.id = Encoder::kId,
           .title = "Encode / decode",
           .symbol = "chevron.left.forwardslash.chevron.right",
           .category = ToolCategory::developer,
           .summary = "Base64, URL, hex, HTML entities and ROT13.",
           .keywords = {"base64", "url", "percent", "hex", "html", "entities", "rot13", "decode"},
           .modes = {{"b64e", "Base64 encode"},
                     {"b64d", "Base64 decode"},
                     {"urle", "URL encode"},
                     {"urld", "URL decode"},
                     {"hexe", "Hex encode"},
                     {"hexd", "Hex decode"},
                     {"htmle", "HTML entities encode"},
                     {"htmld", "HTML entities decode"},
                     {"rot13", "ROT13"}},
           .modeTitlesStandalone = true,
           .sample = "Hello, Quorvant & friends!",
           .modeSamples = {{"b64d", "SGVsbG8sIFF1b3J2YW50ICYgZnJpZW5kcyE="},
                           {"urld", "Hello%2C%20Quorvant%20%26%20friends%21"},
                           {"hexd", "48656c6c6f"},
                           {"htmld", "Fish &amp; chips &lt;3"}}}) {}

std::string Encoder::run(const std::string& text, const std::string& mode, const Params&) const {
    if (mode == "b64e") {
        return encodedWhole(base64::encodedLength(text.size()), [&](char* out) {
            base64::encodeTo(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
        });
    }
    if (mode == "b64d") {
        StringTextStream stream(text);
        return readAll<Base64Reader>(stream);
    }
    if (mode == "urle") return percentEncode(text);
    if (mode == "urld") {
        auto decoded = percentDecode(text);
        if (!decoded) throw ToolError::invalidInput("Input has malformed percent escapes.");
        return *decoded;
    }
    if (mode == "hexe")
        return encodedWhole(2 * text.size(), [&](char* out) { hexEncodeTo(text, out); });
    if (mode == "hexd") {
        StringTextStream stream(text);
        return readAll<HexReader>(stream);
    }
    if (mode == "htmle") return encodeEntities(text);
    if (mode == "htmld") return decodeEntities(text);
    if (mode == "rot13") return rot13(text);
    throw ToolError::unknownMode(mode);
}

bool Encoder::readsStream(const std::string& mode) const {
    return mode == "b64e" || mode == "b64d" || mode == "hexe" || mode == "hexd";
}

std::string Encoder::runStream(TextStream& text, const std::string& mode,
                               const Params& params) const {
    if (mode == "b64e") return base64EncodeStream(text);
    if (mode == "b64d") return readAll<Base64Reader>(text);
    if (mode == "hexe") return hexEncodeStream(text);
    if (mode == "hexd") return readAll<HexReader>(text);
    return TextTool::runStream(text, mode, params);
}

}  // namespace quorvant
