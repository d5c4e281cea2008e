/*
 * Reads JSON and JSON5 text into Json values and writes values back as text. Reader goes through
 * the text by recursive descent with one position, and the first fault ends the whole read. Writer
 * walks a finished value and appends to one string. Rewriter joins the two: it takes tokens with
 * Reader's methods and writes them at once, and yields nothing where the built value would be
 * needed, so a caller then has to parse and write instead. Writer and Rewriter share the string
 * and number helpers, which keeps their output the same.
 */
#include "core/json/Json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "core/tool/TextRunStop.hpp"

namespace quorvant {

// Searches the members in order; null when the key is missing or the value is not an object. The
// pointer leads into this value, so it must not be used once the value has changed.
const Json* Json::find(std::string_view key) const {
    const Object* obj = object();
    if (!obj) return nullptr;
    for (const auto& [k, v] : *obj) {
        if (k == key) return &v;
    }
    return nullptr;
}

// An existing key keeps its place and gets the new value; a new key goes last. A value that is not
// an object becomes an empty one first, and what it held is lost. Returns the value itself, so
// calls can be chained.
Json& Json::set(std::string key, Json value) {
    if (!isObject()) value_ = Object{};
    Object& obj = *object();
    for (auto& [k, v] : obj) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    obj.emplace_back(std::move(key), std::move(value));
    return *this;
}

// As with set(), a value of another type is discarded: pushing onto a number leaves an array of
// one item.
Json& Json::push(Json value) {
    if (!isArray()) value_ = Array{};
    array()->push_back(std::move(value));
    return *this;
}

// ---- reading ----

namespace {

// Reads one text, once. Each reading method starts with pos_ on the first character of its token
// and leaves it just behind the last; on a fault it returns nothing, and the callers pass that up
// without reading on.
class Reader {
  public:
    Reader(std::string_view text, std::size_t maxDepth, bool json5)
        : s_(text), maxDepth_(maxDepth), json5_(json5) {}

    // Takes exactly one value with optional space around it. value() stops behind the "1" of "1 2"
    // and is content, so the comparison with the end of the text is what refuses the rest.
    std::optional<Json> document() {
        if (!skipSpace()) return std::nullopt;
        auto v = value(0);
        if (!v) return std::nullopt;
        if (!skipSpace()) return std::nullopt;
        if (pos_ != s_.size()) return fail("Unexpected text after the JSON value.");
        return v;
    }

    // An empty message means that no fault was met so far; fail() and numberValue() both rely on
    // that.
    Json::ParseError error;

  protected:
    textrun::Pace pace_{1 << 14};
    // The first fault wins: an outer method may call this again on the way out, and the inner
    // message and offset, which are closer to the cause, must stay. Returns nullopt so that a
    // method with any optional result can return the call directly.
    std::nullopt_t fail(std::string message) {
        if (error.message.empty()) error = {std::move(message), pos_};
        return std::nullopt;
    }

    // Bytes of the JSON5-only white space character at pos_ (no-break space, line and
    // paragraph separators, byte-order mark and the other space separators), or 0.
    std::size_t wideSpace() const {
        const std::string_view rest = s_.substr(pos_);
        if (rest.size() >= 2 && rest[0] == '\xC2' && rest[1] == '\xA0') return 2;
        if (rest.size() < 3) return 0;
        const auto b0 = static_cast<unsigned char>(rest[0]);
        const auto b1 = static_cast<unsigned char>(rest[1]);
        const auto b2 = static_cast<unsigned char>(rest[2]);
        if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return 3;  // U+FEFF
        if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
        // Covers U+2000 to U+200A, U+2028, U+2029 and U+202F. The em space U+2003, for one, is E2
        // 80 83, and 83 lies between 80 and 8A.
        if (b0 == 0xE2 && b1 == 0x80 &&
            ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3;
        if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
        if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
        return 0;
    }

    // False when a JSON5 block comment is left open. Met before every token, so a stopped text
    // run ends here within a moment, however long the document.
    bool skipSpace() {
        pace_.check();
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
                continue;
            }
            // Strict JSON has just the four space characters above; anything else is left for the
            // caller to read or refuse.
            if (!json5_) return true;
            // Most tokens start with a plain ASCII character: only "/" and two controls may
            // open more JSON5 space below it, and only bytes from 0x80 on the wide spaces.
            if (static_cast<unsigned char>(c) < 0x80 && c != '/' && c != '\v' && c != '\f')
                return true;
            if (c == '\v' || c == '\f') {
                ++pos_;
                continue;
            }
            // Stops in front of the line break, which the next round takes as space. The end of
            // the text closes such a comment too, so this case can't fail.
            if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
                continue;
            }
            if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
                // The search starts behind the star, so that a slash right after it doesn't close
                // the comment it has just opened. When no end is found, pos_ still stands on the
                // opening slash, and the error is reported there.
                const std::size_t close = s_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) {
                    fail("Unterminated comment.");
                    return false;
                }
                pos_ = close + 2;
                continue;
            }
            if (std::size_t n = wideSpace()) {
                pos_ += n;
                continue;
            }
            return true;
        }
        return true;
    }

    // Moves on only when the whole word is there. What follows is not looked at: "truex" reads as
    // true, and the caller then stumbles over the "x".
    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // Chooses the reader by the first character; callers skip space beforehand. `depth` is the
    // number of containers already open: a top-level array gets depth 1 and passes 1 to its items,
    // so an array among them gets 2.
    std::optional<Json> value(std::size_t depth) {
        if (pos_ >= s_.size()) return fail("Unexpected end of the text.");
        const char c = s_[pos_];
        switch (c) {
            case '{':
                return objectValue(depth + 1);
            case '[':
                return arrayValue(depth + 1);
            case '"': {
                auto str = stringValue();
                if (!str) return std::nullopt;
                return Json(std::move(*str));
            }
            case 't':
                if (literal("true")) return Json(true);
                break;
            case 'f':
                if (literal("false")) return Json(false);
                break;
            case 'n':
                if (literal("null")) return Json(nullptr);
                break;
            default:
                if (c == '-' || isDigit(c)) return numberValue();
                if (json5_) {
                    if (c == '\'') {
                        auto str = stringValue();
                        if (!str) return std::nullopt;
                        return Json(std::move(*str));
                    }
                    if (c == '+' || c == '.' || c == 'I' || c == 'N') return numberValue();
                }
        }
        // A word that doesn't match ends here as well, with pos_ unmoved, so "tru" is reported at
        // its "t".
        return fail("Unexpected character.");
    }

    // Any byte from 0x80 on counts, as it begins or continues a character outside ASCII;
    // identifier() checks the sequence itself.
    static bool isIdentifierStart(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }

    // A JSON5 key written without quotes: an identifier name.
    std::optional<std::string> identifier() {
        std::string out;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\\') {
                ++pos_;
                if (!literal("u")) return fail("Invalid escape in a key.");
                auto cp = hex4();
                // A surrogate is refused even when its partner follows, because appendUtf8() would
                // turn it into three bytes that are not valid UTF-8.
                if (!cp || (*cp >= 0xD800 && *cp <= 0xDFFF))
                    return fail("Invalid escape in a key.");
                appendUtf8(out, *cp);
                continue;
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                // The wide spaces begin with a byte from 0x80 on as well. Without this check, one
                // standing between the key and its colon would become part of the key.
                if (wideSpace()) break;
                const std::size_t n = utf8Length();
                if (n == 0) return fail("Invalid UTF-8 in a key.");
                out.append(s_.substr(pos_, n));
                pos_ += n;
                continue;
            }
            // A digit may continue a key but not start it: "a1" is read whole, and any other ASCII
            // character ends the key without being consumed.
            if (!isIdentifierStart(c) && !(isDigit(c) && !out.empty())) break;
            out += c;
            ++pos_;
        }
        if (out.empty()) return fail("Expected a key.");
        return out;
    }

    // Called with pos_ on the opening brace and `depth` already counting this object. The limit
    // bounds the recursion through value(), which a text of nothing but opening brackets would
    // otherwise drive until the stack runs out.
    std::optional<Json> objectValue(std::size_t depth) {
        if (depth > maxDepth_) return fail("The JSON is nested too deeply.");
        ++pos_;
        Json::Object members;
        // Maps each key to its place in `members`, so that a large object doesn't need a search
        // through all earlier members for each new one, as building it with set() would.
        std::unordered_map<std::string, std::size_t> index;
        if (!skipSpace()) return std::nullopt;
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return Json(std::move(members));
        }
        for (;;) {
            if (!skipSpace()) return std::nullopt;
            std::optional<std::string> key;
            if (pos_ < s_.size() && (s_[pos_] == '"' || (json5_ && s_[pos_] == '\''))) {
                key = stringValue();
            } else if (json5_ && pos_ < s_.size() &&
                       (isIdentifierStart(s_[pos_]) || s_[pos_] == '\\')) {
                key = identifier();
            } else {
                return fail("Expected a key in quotes.");
            }
            if (!key) return std::nullopt;
            if (!skipSpace()) return std::nullopt;
            if (pos_ >= s_.size() || s_[pos_] != ':')
                return fail("Expected a colon after the key.");
            ++pos_;
            if (!skipSpace()) return std::nullopt;
            auto v = value(depth);
            if (!v) return std::nullopt;
            // A repeated key keeps its first place and its last value.
            auto [it, fresh] = index.emplace(*key, members.size());
            if (fresh) {
                members.emplace_back(std::move(*key), std::move(*v));
            } else {
                // For {"a":1,"b":2,"a":3} the third member finds place 0 in the index, and the
                // object ends as a = 3, b = 2.
                members[it->second].second = std::move(*v);
            }
            if (!skipSpace()) return std::nullopt;
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                // Only JSON5 lets a comma stand before the closing brace. In strict JSON the loop
                // goes round and finds the brace where a key is due, which is a fault.
                if (json5_) {
                    if (!skipSpace()) return std::nullopt;
                    if (pos_ < s_.size() && s_[pos_] == '}') {
                        ++pos_;
                        return Json(std::move(members));
                    }
                }
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return Json(std::move(members));
            }
            return fail("Expected a comma or a closing brace.");
        }
    }

    // Follows the same steps as objectValue(), with pos_ on the opening bracket at the start. In
    // strict JSON "[1,]" fails inside value(), which meets the closing bracket where an item is
    // due.
    std::optional<Json> arrayValue(std::size_t depth) {
        if (depth > maxDepth_) return fail("The JSON is nested too deeply.");
        ++pos_;
        Json::Array items;
        if (!skipSpace()) return std::nullopt;
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return Json(std::move(items));
        }
        for (;;) {
            if (!skipSpace()) return std::nullopt;
            auto v = value(depth);
            if (!v) return std::nullopt;
            items.push_back(std::move(*v));
            if (!skipSpace()) return std::nullopt;
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                if (json5_) {
                    if (!skipSpace()) return std::nullopt;
                    if (pos_ < s_.size() && s_[pos_] == ']') {
                        ++pos_;
                        return Json(std::move(items));
                    }
                }
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return Json(std::move(items));
            }
            return fail("Expected a comma or a closing bracket.");
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Gives -1 for a character that is no hexadecimal digit; callers test the sign to find the end
    // of a number or a bad escape.
    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Converting is quadratic in the length; longer hexadecimal numbers are rounded instead.
    static constexpr std::size_t kMaxExactHexDigits = 4096;

    // The decimal digits of a hexadecimal number, with "-" when negative.
    static std::string hexToDecimal(std::string_view hex, bool negative) {
        std::string digits = "0";  // least significant first
        // Multiplies the decimal number by 16 and adds the next digit, as on paper. For "1F", the
        // 1 gives "1"; then 1 * 16 + 15 = 31 leaves 1 and carries 3, so `digits` is "13", which is
        // reversed to "31".
        for (char h : hex) {
            int carry = hexValue(h);
            for (char& d : digits) {
                const int v = (d - '0') * 16 + carry;
                d = static_cast<char>('0' + v % 10);
                carry = v / 10;
            }
            // The carry is at most 15, since 9 * 16 + 15 = 159, so one hexadecimal digit adds up
            // to two decimal ones.
            while (carry > 0) {
                digits += static_cast<char>('0' + carry % 10);
                carry /= 10;
            }
        }
        if (negative) digits += '-';
        return std::string(digits.rbegin(), digits.rend());
    }

    // JSON5 numbers beyond JSON's: Infinity, NaN, hexadecimal, "+", ".5" and "5.".
    std::optional<Json> json5Number(std::size_t start, bool negative) {
        // An empty result has two meanings: an ordinary number, with pos_ unmoved, or a "0x" with
        // no digit behind it, which sets `error`. numberValue() must tell them apart.
        const double sign = negative ? -1.0 : 1.0;
        if (literal("Infinity")) return Json(sign * std::numeric_limits<double>::infinity());
        if (literal("NaN")) return Json(std::numeric_limits<double>::quiet_NaN());
        if (pos_ + 1 < s_.size() && s_[pos_] == '0' &&
            (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
            pos_ += 2;
            const std::size_t digitsStart = pos_;
            if (pos_ >= s_.size() || hexValue(s_[pos_]) < 0) return fail("Invalid number.");
            std::uint64_t whole = 0;
            double approx = 0;
            bool exact = true;
            while (pos_ < s_.size() && hexValue(s_[pos_]) >= 0) {
                const int d = hexValue(s_[pos_++]);
                approx = approx * 16 + d;
                // A bit set among the top four would be shifted out by this digit. The loop still
                // goes on after that, for `approx` and to find where the digits end.
                if (whole > (UINT64_MAX >> 4)) exact = false;
                whole = (whole << 4) | static_cast<std::uint64_t>(d);
            }
            // 0xFF returns 255 here. 0xFFFFFFFFFFFFFFFF still fits `whole` but not the signed
            // type, so it goes through the decimal digits 18446744073709551615 instead.
            if (exact && whole <= static_cast<std::uint64_t>(INT64_MAX))
                return Json(negative ? -static_cast<std::int64_t>(whole)
                                     : static_cast<std::int64_t>(whole));
            if (pos_ - digitsStart <= kMaxExactHexDigits) {
                if (auto exactValue = Json::fromIntegerText(
                        hexToDecimal(s_.substr(digitsStart, pos_ - digitsStart), negative)))
                    return exactValue;
            }
            return Json(sign * approx);
        }
        (void)start;
        return std::nullopt;
    }

    // Checks the grammar by hand and converts afterwards, since from_chars alone would take forms
    // that JSON refuses, such as "01". Integers and numbers with a point or an exponent are told
    // apart on the way, because they are converted differently.
    std::optional<Json> numberValue() {
        const std::size_t start = pos_;
        bool negative = false;
        if (s_[pos_] == '-' || (json5_ && s_[pos_] == '+')) {
            negative = s_[pos_] == '-';
            ++pos_;
        }
        if (json5_) {
            if (auto special = json5Number(start, negative)) return special;
            // A fault in a hexadecimal number ends the read; going on would report it again as an
            // ordinary number that starts in the wrong place.
            if (!error.message.empty()) return std::nullopt;
        }
        const std::size_t digitsStart = pos_;
        bool fraction = false;
        bool fractionDigits = false;
        bool exponent = false;
        if (pos_ < s_.size() && isDigit(s_[pos_])) {
            if (s_[pos_] == '0') {
                // A zero must be the whole integer part: "0.5" goes on at the point, while "01" is
                // refused.
                ++pos_;
                if (pos_ < s_.size() && isDigit(s_[pos_])) return fail("Invalid number.");
            } else {
                while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
            }
        } else if (!(json5_ && pos_ + 1 < s_.size() && s_[pos_] == '.' && isDigit(s_[pos_ + 1]))) {
            // Reached by a sign or a point with no digit to follow, such as "-" or ".", and in
            // strict JSON by ".5" after a minus sign.
            return fail("Invalid number.");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            fraction = true;
            ++pos_;
            // Strict JSON needs a digit behind the point; JSON5 takes "5." as it is, and the flag
            // marks it for rewriting below.
            fractionDigits = pos_ < s_.size() && isDigit(s_[pos_]);
            if (!fractionDigits && !json5_) return fail("Invalid number.");
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            exponent = true;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("Invalid number.");
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        // from_chars takes neither a plus sign nor a bare leading or trailing point; only those
        // JSON5 forms are copied to be rewritten.
        std::string_view text = s_.substr(start, pos_ - start);
        std::string fixed;
        if (s_[start] == '+' || s_[digitsStart] == '.' || (fraction && !fractionDigits)) {
            // The sign is set anew and the rest copied from the first character behind it: "+.5e1"
            // becomes "0.5e1", "-5." becomes "-5.0" and "5.e3" becomes "5.0e3".
            fixed = negative ? "-" : "";
            if (s_[digitsStart] == '.') fixed += '0';
            fixed.append(s_.substr(digitsStart, pos_ - digitsStart));
            if (const std::size_t dot = fixed.find('.');
                dot != std::string::npos && (dot + 1 == fixed.size() || !isDigit(fixed[dot + 1])))
                fixed.insert(dot + 1, "0");
            text = fixed;
        }
        // A plain integer doesn't pass through a double, which would turn 9007199254740993 into
        // 9007199254740992. The spelling decides, not the value: "1e2" has an exponent and becomes
        // the double 100.
        if (!fraction && !exponent) return Json::fromIntegerText(text);
        double d = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow has no double to stand for it.
            bool tiny = false;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == 'e' || text[i] == 'E') tiny = text[i + 1] == '-';
            }
            if (!tiny) return fail("Number out of range.");
            d = negative ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != text.data() + text.size()) {
            return fail("Invalid number.");
        }
        return Json(d);
    }

    // Encodes a code point of at most 0x10FFFF. Surrogates are not looked for here: callers refuse
    // or join them first. U+00E9 takes two bytes: 0xE9 >> 6 is 3, which gives C3, and its low six
    // bits, 0x29, give A9.
    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads four hexadecimal digits in either case, or returns nothing and leaves pos_ alone. The
    // length is checked first because the loop indexes the text without a check of its own.
    std::optional<std::uint32_t> hex4() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexValue(s_[pos_ + i]);
            if (d < 0) return std::nullopt;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        pos_ += 4;
        return v;
    }

    // Length of the valid UTF-8 sequence at pos_, or 0.
    std::size_t utf8Length() const {
        // Needs pos_ inside the text, as the first byte is read unchecked. `cont` compares with
        // the end itself, so a sequence cut off by the end of the text counts as invalid.
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s_[pos_ + i]); };
        const auto cont = [&](std::size_t i) {
            return pos_ + i < s_.size() && (b(i) & 0xC0) == 0x80;
        };
        const unsigned char c = b(0);
        if (c < 0x80) return 1;
        // C0 and C1 are left out because they could only begin an overlong form of an ASCII
        // character.
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2)) return 0;
            if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
            if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
            return 3;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3)) return 0;
            // A second byte below 90 would spell a code point that fits in three bytes; after F4,
            // one from 90 on would go past U+10FFFF.
            if (c == 0xF0 && b(1) < 0x90) return 0;
            if (c == 0xF4 && b(1) >= 0x90) return 0;
            return 4;
        }
        return 0;
    }

    // The escapes only JSON5 knows; false when `e` is none of them.
    bool json5Escape(char e, std::string& out) {
        // pos_ is already behind `e` here, so the cases that need more characters read on from it.
        switch (e) {
            case '\'':
                out += '\'';
                return true;
            case 'v':
                out += '\v';
                return true;
            case '0':
                // "\0" stands for a zero byte unless a digit follows; "\01" is refused rather than
                // read as a zero byte and a "1".
                if (pos_ < s_.size() && isDigit(s_[pos_])) return false;
                out += '\0';
                return true;
            case 'x': {
                if (pos_ + 2 > s_.size() || hexValue(s_[pos_]) < 0 || hexValue(s_[pos_ + 1]) < 0)
                    return false;
                // "\x41" gives 4 * 16 + 1 = 65, an "A". The number is a code point and not a byte,
                // so "\xE9" adds the two bytes of U+00E9.
                appendUtf8(out, static_cast<std::uint32_t>(hexValue(s_[pos_]) * 16 +
                                                           hexValue(s_[pos_ + 1])));
                pos_ += 2;
                return true;
            }
            // A backslash at the end of a line continues the string on the next one and adds
            // nothing to it. A carriage return with a line feed behind it counts as one break, or
            // the line feed would then be refused as a raw one.
            case '\n':
                return true;
            case '\r':
                if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
                return true;
            default:
                break;
        }
        if (isDigit(e)) return false;
        // Any other character stands for itself; it may be the first byte of a longer one.
        --pos_;
        const std::size_t n = utf8Length();
        if (n == 0) return false;
        const std::string_view ch = s_.substr(pos_, n);
        pos_ += n;
        // U+2028 and U+2029 are line breaks in JSON5 too, so behind a backslash they add nothing
        // either.
        if (ch != "\u2028" && ch != "\u2029") out.append(ch);
        return true;
    }

    // The opening quote also decides which character closes the string, so a double quote inside
    // single quotes is plain text. Raw characters are checked as UTF-8 and escapes are encoded by
    // appendUtf8(), so the result is valid UTF-8.
    std::optional<std::string> stringValue() {
        const char quote = s_[pos_];
        ++pos_;  // opening quote
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) return fail("Unterminated string.");
            const char c = s_[pos_];
            if (c == quote) {
                ++pos_;
                return out;
            }
            // Strict JSON refuses all raw control characters. JSON5 refuses just the two line
            // breaks, so a raw tab passes.
            if (json5_ ? (c == '\n' || c == '\r') : static_cast<unsigned char>(c) < 0x20)
                return fail("Control character in a string.");
            if (c == '\\') {
                ++pos_;
                if (pos_ >= s_.size()) return fail("Unterminated string.");
                const char e = s_[pos_++];
                switch (e) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        auto cp = hex4();
                        if (!cp) return fail("Invalid \\u escape.");
                        if (*cp >= 0xD800 && *cp <= 0xDBFF) {
                            if (!literal("\\u")) return fail("Unpaired surrogate.");
                            auto low = hex4();
                            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                                return fail("Unpaired surrogate.");
                            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                        } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
                            return fail("Unpaired surrogate.");
                        }
                        appendUtf8(out, *cp);
                        break;
                    }
                    default:
                        if (!json5_ || !json5Escape(e, out)) return fail("Invalid escape.");
                }
                continue;
            }
            // ASCII characters pass through here as well, with a length of 1.
            const std::size_t n = utf8Length();
            if (n == 0) return fail("Invalid UTF-8 in a string.");
            out.append(s_.substr(pos_, n));
            pos_ += n;
        }
    }

    // Borrowed, so the text must outlive the reader. pos_ may reach the end but not pass it:
    // substr() throws beyond the end.
    std::string_view s_;
    std::size_t pos_ = 0;
    // The deepest nesting accepted: with 1, "[1]" is read and "[[1]]" is refused.
    std::size_t maxDepth_;
    bool json5_;
};

// ---- writing ----

// Bytes that a JSON string holds as they are (below: escaped or, from 0x80, UTF-8).
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = true;
    // The slash is left out although JSON lets it stand unescaped: appendString() and
    // Rewriter::string() both have to stop at it and look at the escapeSlashes option.
    plain['"'] = plain['\\'] = plain['/'] = false;
    return plain;
}();

// Appends the string with its quotes. Bytes from 0x80 on are copied without a check, so the output
// is valid UTF-8 only when `s` is.
void appendString(std::string& out, std::string_view s, bool escapeSlashes) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of characters written as they are go in one append.
        std::size_t j = i;
        while (j < s.size() && (kPlainBytes[static_cast<unsigned char>(s[j])] ||
                                static_cast<unsigned char>(s[j]) >= 0x80))
            ++j;
        out.append(s.data() + i, j - i);
        if (j == s.size()) break;
        const char c = s[j];
        i = j + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += escapeSlashes ? "\\/" : "/";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
        }
    }
    out += '"';
}

// `x` must be finite, which the callers check first: to_chars would write "inf" or "nan", and
// neither is JSON.
void appendDouble(std::string& out, double x) {
    // Whole numbers below 2^53 go through an integer, so 3.0 is written as "3" and 100000.0 as
    // "100000" without an exponent. The bound also keeps the cast within the range of long long.
    if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0) {
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x)).ptr);
        return;
    }
    char buf[64];
    // Without a format, to_chars gives the shortest text that reads back as the same double.
    auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    // Keep moderate magnitudes in plain decimal form even when an exponent would be shorter.
    const double mag = std::fabs(x);
    // 0.00001 first comes out as "1e-05" and is then written as "0.00001"; 1e21 is past the range
    // and keeps its exponent.
    if (std::find(buf, end, 'e') != end && mag >= 1e-6 && mag < 1e21) {
        auto [fend, fec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        if (fec == std::errc()) end = fend;
    }
    out.append(buf, end);
}

// False for a number that JSON cannot carry, unless it may be written as a JSON5 word.
bool appendNumber(std::string& out, const Json& v, bool nonFiniteWords) {
    // The exact forms are tried first, since number() gives just an approximation for a big
    // integer. `v` must be a number: the last step follows the pointer without a check.
    if (const std::int64_t* whole = v.integer()) {
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, *whole).ptr);
        return true;
    }
    if (const std::string* digits = v.bigInteger()) {
        out += *digits;
        return true;
    }
    const double x = *v.number();
    if (std::isfinite(x)) {
        appendDouble(out, x);
        return true;
    }
    // The false travels up through the arrays and objects around the number, so one such number
    // makes the whole write fail rather than leave a gap.
    if (!nonFiniteWords) return false;
    out += std::isnan(x) ? "NaN" : x < 0 ? "-Infinity" : "Infinity";
    return true;
}

// Writes one value into `out`. After a false, `out` holds a text broken off in the middle, which
// Json::write() drops.
class Writer {
  public:
    explicit Writer(const Json::WriteOptions& o) : o_(o) {}

    // `indent` is the nesting level of `v`, not a number of spaces; newline() turns it into two
    // spaces a level. array() and object() call back here for their items with one level more.
    bool write(const Json& v, std::size_t indent) {
        switch (v.type()) {
            case Json::Type::null:
                out += "null";
                return true;
            case Json::Type::boolean:
                out += *v.boolean() ? "true" : "false";
                return true;
            case Json::Type::number:
                return appendNumber(out, v, o_.nonFiniteWords);
            case Json::Type::string:
                appendString(out, *v.string(), o_.escapeSlashes);
                return true;
            case Json::Type::array:
                return array(*v.array(), indent);
            case Json::Type::object:
                return object(*v.object(), indent);
        }
        return false;
    }

    std::string out;

  private:
    void newline(std::size_t indent) {
        out += '\n';
        out.append(indent * 2, ' ');
    }

    bool array(const Json::Array& items, std::size_t indent) {
        out += '[';
        if (items.empty()) {
            // Empty containers return early, so that even pretty output keeps "[]" together on one
            // line.
            out += ']';
            return true;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += ',';
            if (o_.pretty) newline(indent + 1);
            if (!write(items[i], indent + 1)) return false;
        }
        // The closing bracket stands on the level of the array itself, one less than its items.
        if (o_.pretty) newline(indent);
        out += ']';
        return true;
    }

    bool object(const Json::Object& members, std::size_t indent) {
        out += '{';
        if (members.empty()) {
            out += '}';
            return true;
        }
        // Pointers are sorted in place of the members: the value is const, and copying whole
        // subtrees just to order them would be costly.
        std::vector<const std::pair<std::string, Json>*> order;
        order.reserve(members.size());
        for (const auto& m : members) order.push_back(&m);
        if (o_.sortedKeys) {
            // Compares the keys byte by byte, so "Z" comes before "a" and characters outside ASCII
            // come last.
            std::sort(order.begin(), order.end(),
                      [](auto* a, auto* b) { return a->first < b->first; });
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0) out += ',';
            if (o_.pretty) newline(indent + 1);
            appendString(out, order[i]->first, o_.escapeSlashes);
            // The three forms are "a":1 when not pretty, "a": 1 with a tight colon, and "a" : 1
            // otherwise. Rewriter::object() repeats this line, and the two must stay alike.
            out += !o_.pretty ? ":" : o_.tightColon ? ": " : " : ";
            if (!write(order[i]->second, indent + 1)) return false;
        }
        if (o_.pretty) newline(indent);
        out += '}';
        return true;
    }

    // A reference, so the options must outlive the writer.
    const Json::WriteOptions& o_;
};

// Reads a text and writes it again in one pass, without building the value: the same text
// as reading with Reader and writing with Writer give, for unsorted keys. It gives up (false)
// wherever that takes the whole value or a fault's account: a repeated key, a number the
// options cannot write, a fault in the text, indentation past its budget.
class Rewriter : public Reader {
  public:
    // The depth limit is the default one, whatever limit the caller parses with, so a text nested
    // deeper is given up here.
    Rewriter(std::string_view text, bool json5, const Json::WriteOptions& options,
             std::uint64_t maxIndentUnits)
        : Reader(text, Json::kDefaultMaxDepth, json5),
          o_(options),
          maxIndentUnits_(maxIndentUnits) {
        // Minified text is rarely longer than its input; a pretty one grows by its indentation.
        out.reserve(text.size() + (options.pretty ? text.size() / 2 : text.size() / 64) + 64);
    }

    // Hides Reader's document(), as value() below hides Reader's value(). Neither is virtual:
    // objectValue() and arrayValue() would call Reader's own value() and write nothing, so they
    // must not be used here.
    bool document() {
        if (!skipSpace() || !value(0) || !skipSpace()) return false;
        return pos_ == s_.size();
    }

    std::string out;

  private:
    bool value(std::size_t depth) {
        if (o_.pretty) {
            // Adds the line break and the two spaces a level that a value at this depth takes. For
            // [1,2] the array counts 1 and each item 3, so 7 in all. Deep nesting can make a short
            // text grow enormously, and the sum stops that early.
            indentUnits_ += 2 * depth + 1;
            if (indentUnits_ > maxIndentUnits_) return false;
        }
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        switch (c) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"':
                return string();
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                if (c == '-' || isDigit(c)) return number();
                if (json5_) {
                    if (c == '\'') return string();
                    if (c == '+' || c == '.' || c == 'I' || c == 'N') return number();
                }
        }
        return false;
    }

    bool word(std::string_view w) {
        if (!literal(w)) return false;
        out += w;
        return true;
    }

    bool number() {
        // Goes through a Json value so that the spelling is the one Writer gives: "1.50" becomes
        // 1.5 and "1e2" becomes 100.
        const auto v = numberValue();
        return v && appendNumber(out, *v, o_.nonFiniteWords);
    }

    // A string in double quotes without escapes or control characters is written as it stands.
    bool string() {
        const std::size_t start = pos_;
        // The fast path scans ahead with `i` and copies the string, quotes included, in one
        // append. A backslash, a control character, a slash to be escaped or invalid UTF-8 breaks
        // out to the slow path, which decodes the string or finds the fault.
        if (s_[pos_] == '"') {
            std::size_t i = pos_ + 1;
            for (;;) {
                while (i < s_.size() && kPlainBytes[static_cast<unsigned char>(s_[i])]) ++i;
                if (i >= s_.size()) break;
                const char c = s_[i];
                if (c == '/') {
                    if (o_.escapeSlashes) break;
                    ++i;
                    continue;
                }
                if (c == '"') {
                    out.append(s_.data() + start, i + 1 - start);
                    pos_ = i + 1;
                    return true;
                }
                if (static_cast<unsigned char>(c) < 0x80) break;
                // utf8Length() measures at pos_, so pos_ is lent to the scan here and put back
                // below.
                pos_ = i;
                const std::size_t n = utf8Length();
                if (n == 0) break;
                i += n;
            }
            // stringValue() starts from the opening quote, wherever the scan broke off.
            pos_ = start;
        }
        const auto text = stringValue();
        if (!text) return false;
        appendString(out, *text, o_.escapeSlashes);
        return true;
    }

    void newline(std::size_t indent) {
        out += '\n';
        out.append(indent * 2, ' ');
    }

    // Up to this many keys an object is searched key by key as each comes; beyond, its keys are
    // sorted when it closes and a repeated one stands beside its twin. A hash set of them would
    // take several times the bytes of a short key each.
    static constexpr std::size_t kLinearKeys = 16;

    // Written keys, as places in `out`: written forms are equal when the keys are.
    std::string_view keyText(const std::pair<std::size_t, std::size_t>& key) const {
        // Places are kept and not views, because `out` may move its bytes to new memory as it
        // grows.
        return std::string_view(out).substr(key.first, key.second);
    }

    // Records the key just written from `at` on; false when one of the object's first keys is
    // the same.
    bool uniqueKey(std::size_t first, std::size_t at) {
        keys_.emplace_back(at, out.size() - at);
        const std::size_t key = keys_.size() - 1;
        // From the 17th key on, the check is left to keysDiffer(). The first 16 keys take at most
        // 120 comparisons among them.
        if (key - first >= kLinearKeys) return true;
        const std::string_view text = keyText(keys_[key]);
        for (std::size_t k = first; k < key; ++k) {
            if (keyText(keys_[k]) == text) return false;
        }
        return true;
    }

    // Whether the keys of an object that closes, from `first` on, are all different.
    bool keysDiffer(std::size_t first) {
        // With so few keys, uniqueKey() has already compared each with all before it.
        if (keys_.size() - first <= kLinearKeys) return true;
        const auto begin = keys_.begin() + static_cast<std::ptrdiff_t>(first);
        // Equal keys end up side by side, where adjacent_find sees them. The order of the places
        // is lost, which does no harm, as object() drops them right after.
        std::sort(begin, keys_.end(), [&](const auto& a, const auto& b) {
            // No token is read while the keys are sorted, so skipSpace() can't notice a stop in
            // the meantime.
            pace_.check();
            return keyText(a) < keyText(b);
        });
        return std::adjacent_find(begin, keys_.end(), [&](const auto& a, const auto& b) {
                   return keyText(a) == keyText(b);
               }) == keys_.end();
    }

    bool object(std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++pos_;
        out += '{';
        if (!skipSpace()) return false;
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            out += '}';
            return true;
        }
        // `keys_` works as a stack shared by all open objects. This object's keys start at
        // `first`; an object nested in it adds its own on top and removes them when it closes.
        const std::size_t first = keys_.size();
        for (bool more = false;; more = true) {
            if (!skipSpace()) return false;
            // The comma is written when the next member begins, not when it is read, so a JSON5
            // comma before the closing brace doesn't reach the output.
            if (more) out += ',';
            // `depth` already counts this object, so members are indented by `depth` and the
            // closing brace by one level less.
            if (o_.pretty) newline(depth);
            const std::size_t at = out.size();
            if (pos_ < s_.size() && (s_[pos_] == '"' || (json5_ && s_[pos_] == '\''))) {
                if (!string()) return false;
            } else if (json5_ && pos_ < s_.size() &&
                       (isIdentifierStart(s_[pos_]) || s_[pos_] == '\\')) {
                const auto key = identifier();
                if (!key) return false;
                appendString(out, *key, o_.escapeSlashes);
            } else {
                return false;
            }
            // Has to come right after the key: its length is taken from `at` to the current end of
            // `out`.
            if (!uniqueKey(first, at)) return false;
            if (!skipSpace()) return false;
            if (pos_ >= s_.size() || s_[pos_] != ':') return false;
            ++pos_;
            out += !o_.pretty ? ":" : o_.tightColon ? ": " : " : ";
            if (!skipSpace() || !value(depth)) return false;
            bool closed = false;
            if (!afterItem('}', closed)) return false;
            if (!closed) continue;
            if (!keysDiffer(first)) return false;
            // Without this the outer object would compare its next key with those of this one. The
            // failing returns above skip it, since the whole rewrite ends with them.
            keys_.resize(first);
            if (o_.pretty) newline(depth - 1);
            out += '}';
            return true;
        }
    }

    // After a member or an element: a comma (JSON5 lets one stand before the closer) or the
    // closer itself, which is consumed and sets `closed`. False on anything else.
    bool afterItem(char closer, bool& closed) {
        closed = false;
        if (!skipSpace()) return false;
        if (pos_ < s_.size() && s_[pos_] == ',') {
            ++pos_;
            // In strict JSON a comma calls for another item, so `closed` stays false and a closer
            // in its place fails in the next round.
            if (!json5_) return true;
            if (!skipSpace()) return false;
            closed = pos_ < s_.size() && s_[pos_] == closer;
        } else if (pos_ >= s_.size() || s_[pos_] != closer) {
            return false;
        } else {
            closed = true;
        }
        if (closed) ++pos_;
        return true;
    }

    // Same course as object(), without keys to record: the comma is held back until an item
    // follows, and afterItem() decides whether the array ends.
    bool array(std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++pos_;
        out += '[';
        if (!skipSpace()) return false;
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            out += ']';
            return true;
        }
        for (bool more = false;; more = true) {
            if (!skipSpace()) return false;
            if (more) out += ',';
            if (o_.pretty) newline(depth);
            if (!value(depth)) return false;
            bool closed = false;
            if (!afterItem(']', closed)) return false;
            if (!closed) continue;
            if (o_.pretty) newline(depth - 1);
            out += ']';
            return true;
        }
    }

    const Json::WriteOptions& o_;
    std::uint64_t maxIndentUnits_;
    // A running sum over the whole document; it doesn't go down when a container closes.
    std::uint64_t indentUnits_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> keys_;
};

}  // namespace

namespace {

// Whether a double holds exactly the integer that these digits spell.
bool sameInteger(const std::string& digits, double x) {
    if (!std::isfinite(x) || x != std::trunc(x)) return false;
    // The largest double has 309 digits before the point, so this holds each of them with its
    // sign.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
    // Compares text with text: 2^64 as a double is spelled 18446744073709551616 and equals just
    // those digits. That works because fromIntegerText() stores digits without leading zeros or a
    // plus sign.
    return ec == std::errc() && std::string_view(buf, end - buf) == digits;
}

}  // namespace

// Takes an optional sign and decimal digits, and nothing else; empty text or a lone sign gives
// nothing. What fits 64 signed bits becomes a plain integer, and the rest keeps its digits beside
// an approximate double.
std::optional<Json> Json::fromIntegerText(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec == std::errc() && end == digits.data() + digits.size()) {
        if (!negative && magnitude <= static_cast<std::uint64_t>(INT64_MAX))
            return Json(static_cast<std::int64_t>(magnitude));
        // The negative range reaches one further: for -9223372036854775808 the magnitude is 2^63.
        // Subtracting from zero while still unsigned wraps around as defined, where negating a
        // signed value would overflow.
        if (negative && magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1)
            return Json(static_cast<std::int64_t>(0 - magnitude));
    }
    // Leading zeros go, so that the same number always has the same digits, which sameInteger()
    // needs.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    auto kept = std::make_shared<std::string>(negative ? "-" : "");
    kept->append(digits.substr(first));
    double approx = 0;
    const auto [approxEnd, approxEc] =
        std::from_chars(kept->data(), kept->data() + kept->size(), approx);
    // Readers of number() count on a finite value: past the doubles, the largest stands in.
    if (approxEc == std::errc::result_out_of_range)
        approx =
            negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    Json out;
    out.value_ = BigInteger{approx, std::move(kept)};
    return out;
}

// Numbers compare by value across their three forms: integer, big integer and double.
bool Json::operator==(const Json& other) const {
    const auto* big = std::get_if<BigInteger>(&value_);
    const auto* otherBig = std::get_if<BigInteger>(&other.value_);
    if (big || otherBig) {
        if (big && otherBig) return *big == *otherBig;
        // One side is a big integer and the other is not. A plain integer can't be equal, since a
        // number in its range is not stored as a big one; a double is equal when it is exactly
        // that integer.
        const Json& plain = big ? other : *this;
        const std::string& digits = *(big ? big : otherBig)->digits;
        return plain.type() == Type::number && !plain.isInteger() &&
               sameInteger(digits, *plain.number());
    }
    // 1 equals 1.0 here, and NaN differs from itself. Two integers are kept out of this branch,
    // because as doubles 9007199254740993 and 9007199254740992 would be equal.
    if (isNumber() && other.isNumber() && !(isInteger() && other.isInteger()))
        return *number() == *other.number();
    return value_ == other.value_;
}

// `error` may be null and is written just on failure, so after a success it still holds what the
// caller had in it.
std::optional<Json> Json::parse(std::string_view text, ParseError* error, std::size_t maxDepth) {
    Reader reader(text, maxDepth, false);
    auto v = reader.document();
    if (!v && error) *error = reader.error;
    return v;
}

std::optional<Json> Json::parseJson5(std::string_view text, ParseError* error,
                                     std::size_t maxDepth) {
    Reader reader(text, maxDepth, true);
    auto v = reader.document();
    if (!v && error) *error = reader.error;
    return v;
}

std::string Json::describe(const ParseError& error, std::string_view text) {
    std::size_t line = 1;
    std::size_t column = 1;
    // The offset can equal the length, when the text ended too soon, and is cut to it in case
    // another text is passed.
    const std::size_t end = std::min(error.offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // Continuation bytes are not counted, so a column is a number of characters and "é"
            // takes one.
            ++column;
        }
    }
    std::string message = error.message.empty() ? "Invalid JSON." : error.message;
    if (message.back() == '.') message.pop_back();
    return message + " at line " + std::to_string(line) + ", column " + std::to_string(column) +
           ".";
}

std::optional<std::string> Json::rewrite(std::string_view text, bool json5,
                                         const WriteOptions& options,
                                         std::uint64_t maxIndentUnits) {
    // Members are written as they are read, so they can't be put in order afterwards.
    if (options.sortedKeys) return std::nullopt;
    Rewriter rewriter(text, json5, options, maxIndentUnits);
    // Nothing here doesn't mean that the text is faulty: a repeated key or the indentation budget
    // ends it too. Parsing the text gives the answer and the error message.
    if (!rewriter.document()) return std::nullopt;
    return std::move(rewriter.out);
}

// Nothing when the value holds a NaN or an infinity and the options don't allow the words for
// them.
std::optional<std::string> Json::write(const WriteOptions& options) const {
    Writer writer(options);
    if (!writer.write(*this, 0)) return std::nullopt;
    return std::move(writer.out);
}

// A number that is not finite returns false and leaves `out` as it was.
bool appendJsonNumber(std::string& out, double x) {
    if (!std::isfinite(x)) return false;
    appendDouble(out, x);
    return true;
}

void appendJsonString(std::string& out, std::string_view s, bool escapeSlashes) {
    appendString(out, s, escapeSlashes);
}

// An empty string stands for a number that JSON can't carry, so callers must check for it before
// they put the result into a document.
std::string jsonNumber(double x) {
    if (!std::isfinite(x)) return {};
    std::string out;
    appendDouble(out, x);
    return out;
}

}  // namespace quorvant
