// A recursive-descent evaluator that computes while it reads; no syntax tree is built.
#include "tools/utility/MathExpr.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "core/util/Number.hpp"
#include "core/util/Quote.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::MathExpr {

namespace {

constexpr double kPi = 3.141592653589793;
// Counts active expr, factor and unary calls together, to bound the recursion and so the stack.
// Each pair of parentheses costs three, so a plain number may sit inside 19 pairs but not 20.
constexpr int kMaxDepth = 60;

// One user-perceived character of the prepared text.
struct Char {
    // Offset and length are in bytes of the prepared text, whereas the parser counts positions in
    // characters.
    std::uint32_t start;
    std::uint32_t length;
    char32_t first;  // its first code point
    bool single;     // exactly one code point
};

// The expression's user-perceived characters, found as the reader reaches them, so that a long
// text that goes wrong early is never split whole. Lower-case ASCII without a CR LF pair is one
// character a byte and needs no table at all.
class Prepared {
  public:
    explicit Prepared(std::string_view input);

    // Whether there is a character `i`; finds characters up to it when needed.
    bool has(std::size_t i) {
        if (bytes_) return i < text_.size();
        while (i >= chars_.size() && segmentMore()) {
        }
        return i < chars_.size();
    }
    // Character `i`, which `has(i)` has found.
    Char at(std::size_t i) const {
        // In byte mode the character is made up on the spot, since each byte is its own character.
        if (bytes_) {
            return {static_cast<std::uint32_t>(i), 1, static_cast<unsigned char>(text_[i]), true};
        }
        return chars_[i];
    }
    const std::string& text() const { return text_; }

  private:
    bool segmentMore();

    // The entries of chars_ are offsets into this text, and the parser takes views of it, so it
    // must not change once reading has begun.
    std::string text_;
    bool bytes_ = false;
    std::vector<Char> chars_;
    // The bytes before this offset have their entries in chars_; the next stretch begins here.
    std::size_t segmented_ = 0;
};

// The text with the typographic operators and π written as the parser reads them, in one pass.
std::string plainOperators(std::string_view s) {
    static constexpr std::pair<std::string_view, std::string_view> kPlain[] = {
        {"×", "*"}, {"÷", "/"}, {"−", "-"}, {"π", "pi"}};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        // All the patterns begin with a non-ASCII byte, so plain ASCII bytes skip the search.
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            for (const auto& [from, to] : kPlain) {
                if (s.substr(i, from.size()) == from) {
                    out += to;
                    i += from.size();
                    replaced = true;
                    break;
                }
            }
        }
        // Copying one byte at a time is enough for other characters, because a UTF-8 continuation
        // byte cannot be mistaken for the start of a pattern.
        if (!replaced) out += s[i++];
    }
    return out;
}

// Lower-cases the input so that names match in any case. ASCII text can hold none of the
// typographic operators, so it skips their replacement.
Prepared::Prepared(std::string_view input) {
    if (unicode::isAscii(input)) {
        text_.assign(input);
        for (char& c : text_) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // A carriage return and line feed form one character; only then is a table needed.
        bytes_ = text_.find("\r\n") == std::string::npos;
        return;
    }
    text_ = plainOperators(unicode::toLower(input));
}

// Splits the next stretch of text, ending before an ASCII character that stands alone: no
// character runs across such a point, so the pieces split as the whole text would.
bool Prepared::segmentMore() {
    constexpr std::size_t kStretch = 1 << 16;
    if (segmented_ >= text_.size()) return false;
    // A stretch is 65536 bytes, or longer when no suitable break follows directly. Cutting
    // anywhere else could split one character in two.
    std::size_t end = std::min(text_.size(), segmented_ + kStretch);
    while (end < text_.size() &&
           !(static_cast<unsigned char>(text_[end]) < 0x80 && unicode::standsAlone(text_, end)))
        ++end;
    unicode::forEachGrapheme(
        std::string_view(text_).substr(segmented_, end - segmented_), [&](std::string_view g) {
            std::size_t i = 0;
            char32_t c = unicode::decode(g, i);
            // The piece is a view into text_, so subtracting the pointers gives its offset in the
            // whole text. If decoding one code point uses up the piece, the character is a single
            // code point.
            chars_.push_back({static_cast<std::uint32_t>(g.data() - text_.data()),
                              static_cast<std::uint32_t>(g.size()), c, i == g.size()});
        });
    segmented_ = end;
    return true;
}

// The upper limit is 170 because 171! is too large for a double. For 0 and 1 the loop does not
// run, which leaves the correct value 1.
double factorialOf(double n) {
    if (std::isnan(n) || n < 0 || n > 170 || n != std::round(n)) {
        throw Err("Factorial needs a whole number 0–170.");
    }
    double product = 1;
    for (int k = 2; k <= static_cast<int>(n); ++k) product *= k;
    return product;
}

std::int64_t wholeArgument(double x) {
    double t = std::trunc(x);
    // The range is checked before the cast, since converting an out-of-range double to an integer
    // is undefined. The bounds differ because -2^63 fits a signed 64-bit integer while 2^63 does
    // not.
    if (!std::isfinite(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) {
        throw Err("Number out of range for gcd or lcm.");
    }
    return static_cast<std::int64_t>(t);
}

// Each precedence level is one method that calls the next tighter one: expr, term, factor, unary,
// postfix, primary. They share the position pos_, and each leaves it just after the text it has
// used. The position is not reset, so a parser serves for one run().
class Parser {
  public:
    Parser(Prepared& p, double ans, bool degrees) : p_(p), ans_(ans), degrees_(degrees) {}

    double run() {
        double value = expr();
        skip();
        // A complete value followed by more text is an error. "2 3" stops here, because a digit
        // does not start an implied multiplication.
        if (!atEnd()) throw Err("Unexpected " + quote::input(rest()) + ".");
        return value;
    }

  private:
    struct DepthGuard {
        explicit DepthGuard(int& depth) : depth(depth) {
            // The check comes before the increment because a constructor that throws does not get
            // its destructor run, and the count would otherwise stay one too high.
            if (depth + 1 > kMaxDepth) throw Err("Too deeply nested.");
            ++depth;
        }
        ~DepthGuard() { --depth; }
        int& depth;
    };

    bool atEnd() { return !p_.has(pos_); }
    bool is(char c) { return isCharAt(pos_, c); }
    bool isLetterAt(std::size_t i) { return p_.has(i) && unicode::isAlphabetic(p_.at(i).first); }
    // Numeric characters outside ASCII are accepted as well, so a literal made of them reaches
    // literal() and is reported there as a bad number.
    bool isNumberAt(std::size_t i) {
        if (!p_.has(i)) return false;
        char32_t c = p_.at(i).first;
        if (c >= '0' && c <= '9') return true;
        if (c < 0x80) return false;
        return unicode::hasNumericType(c);
    }
    bool isCharAt(std::size_t i, char c) {
        if (!p_.has(i)) return false;
        const Char ch = p_.at(i);
        // A sign that carries a combining mark is more than one code point, and so does not count
        // as the plain operator.
        return ch.single && ch.first == static_cast<unsigned char>(c);
    }
    std::string slice(std::size_t from, std::size_t to) const {
        // The early return also keeps to - 1 from wrapping when both positions are 0. The
        // characters in the range must already have been found through has().
        if (from >= to) return {};
        const Char last = p_.at(to - 1);
        std::uint32_t a = p_.at(from).start;
        std::uint32_t b = last.start + last.length;
        return p_.text().substr(a, b - a);
    }
    // The text from the current character to the end, which `atEnd` has found.
    std::string_view rest() const { return std::string_view(p_.text()).substr(p_.at(pos_).start); }

    // Only the space is passed over; a tab or line feed is reported as unexpected.
    void skip() {
        while (is(' ')) ++pos_;
    }

    // Applies each operator as soon as its right side is read, which groups from the left: 10 - 4
    // - 3 is 3.
    double expr() {
        DepthGuard guard(depth_);
        double value = term();
        for (;;) {
            skip();
            if (is('+')) {
                ++pos_;
                value += term();
            } else if (is('-')) {
                ++pos_;
                value -= term();
            } else {
                return value;
            }
        }
    }

    double term() {
        double value = factor();
        for (;;) {
            skip();
            if (is('*')) {
                ++pos_;
                value *= factor();
            } else if (is('/')) {
                ++pos_;
                value /= factor();
            } else if (is('%')) {
                ++pos_;
                value = std::fmod(value, factor());
            } else if (is('(') || isLetterAt(pos_)) {
                // A parenthesis or name right after a value means multiplication. The position
                // stays put because that character belongs to the next factor. It ranks equal to
                // division and groups from the left, so 1/2pi is (1/2) * pi.
                value *= factor();
            } else {
                return value;
            }
        }
    }

    double factor() {
        DepthGuard guard(depth_);
        double base = unary();
        skip();
        if (is('^')) {
            ++pos_;
            // Calling factor() again for the exponent groups powers from the right: 2^3^2 is 2^9 =
            // 512. The base comes from unary(), so a leading minus binds tighter than the power
            // and -2^2 is 4.
            return std::pow(base, factor());
        }
        return base;
    }

    double unary() {
        DepthGuard guard(depth_);
        skip();
        if (is('-')) {
            ++pos_;
            // The minus applies after any factorial, since postfix() lies below this level: -3! is
            // -6.
            return -unary();
        }
        if (is('+')) {
            ++pos_;
            return unary();
        }
        return postfix();
    }

    double postfix() {
        double value = primary();
        for (;;) {
            skip();
            if (!is('!')) return value;
            ++pos_;
            // Repeated marks apply one after the other: 3!! is the factorial of 6, which is 720.
            value = factorialOf(value);
        }
    }

    double primary() {
        skip();
        if (atEnd()) throw Err("Expression ends early.");
        if (is('(')) {
            ++pos_;
            double value = expr();
            skip();
            if (!is(')')) throw Err("Missing “)”.");
            ++pos_;
            return value;
        }
        if (isLetterAt(pos_)) return named();
        if (isNumberAt(pos_) || is('.')) return literal();
        throw Err("Unexpected " + quote::input(slice(pos_, pos_ + 1)) + ".");
    }

    double named() {
        std::size_t start = pos_;
        while (isLetterAt(pos_) || isNumberAt(pos_)) ++pos_;
        // Digits belong to a name, which makes log2 possible; it also means that pi2 is one
        // unknown name and not a product.
        std::string name = slice(start, pos_);
        // Constants return before a parenthesis is looked for, so pi(2) goes back to term() and
        // becomes a multiplication.
        if (name == "pi") return kPi;
        if (name == "e") return 2.718281828459045;
        if (name == "tau") return 6.283185307179586;
        if (name == "phi") return 1.618033988749895;
        if (name == "ans") return ans_;
        skip();
        if (!is('(')) throw Err("Unknown name " + quote::input(name) + ".");
        ++pos_;
        std::vector<double> args;
        // The first argument is required: "max()" fails while reading it. call() can therefore
        // rely on at least one value.
        args.push_back(expr());
        for (;;) {
            skip();
            if (!is(',')) break;
            ++pos_;
            args.push_back(expr());
        }
        skip();
        if (!is(')')) throw Err("Missing “)” after " + name + ".");
        ++pos_;
        return call(name, args);
    }

    double literal() {
        std::size_t start = pos_;
        while (isNumberAt(pos_) || is('.') || is('_')) ++pos_;
        // The letter e is an exponent only when a digit or sign follows. "2e3" is 2000, while "2e"
        // alone leaves the letter for term(), which multiplies by the constant e. A following sign
        // always joins the number, so "2e+1" is 20.
        if (isCharAt(pos_, 'e') && p_.has(pos_ + 1) &&
            (isNumberAt(pos_ + 1) || isCharAt(pos_ + 1, '-') || isCharAt(pos_ + 1, '+'))) {
            pos_ += 2;
            while (isNumberAt(pos_)) ++pos_;
        }
        std::string text;
        for (char c : slice(start, pos_)) {
            // Underscores may group digits, as in 1_000, and are removed before parsing.
            if (c != '_') text.push_back(c);
        }
        // strtod would also take words such as "inf" or hex forms; only decimal digits qualify
        // here.
        for (char c : text) {
            bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '-' || c == '+';
            if (!ok) throw Err("Bad number.");
        }
        // The character check lets shapes such as "1.2.3" through, so the result of the parse has
        // to be tested too.
        auto value = number::parseDouble(text);
        if (!value) throw Err("Bad number.");
        return *value;
    }

    // Receives arguments that are already evaluated. The one-argument functions use the first and
    // ignore the rest.
    double call(const std::string& name, const std::vector<double>& a) {
        double x = a.front();
        // Degrees matter only to the three circular functions and their inverses; the hyperbolic
        // ones take their argument as it is.
        auto toRadians = [&](double v) { return degrees_ ? v * kPi / 180 : v; };
        auto fromRadians = [&](double v) { return degrees_ ? v * 180 / kPi : v; };
        if (name == "sin") return std::sin(toRadians(x));
        if (name == "cos") return std::cos(toRadians(x));
        if (name == "tan") return std::tan(toRadians(x));
        if (name == "asin") return fromRadians(std::asin(x));
        if (name == "acos") return fromRadians(std::acos(x));
        if (name == "atan") return fromRadians(std::atan(x));
        if (name == "sinh") return std::sinh(x);
        if (name == "cosh") return std::cosh(x);
        if (name == "tanh") return std::tanh(x);
        if (name == "sqrt") return std::sqrt(x);
        if (name == "cbrt") return std::cbrt(x);
        if (name == "abs") return std::fabs(x);
        if (name == "ln") return std::log(x);
        // With two arguments the base comes first: log(2, 8) is 3. Otherwise the logarithm is to
        // base 10.
        if (name == "log") return a.size() == 2 ? std::log(a[1]) / std::log(a[0]) : std::log10(x);
        if (name == "log2") return std::log2(x);
        if (name == "exp") return std::exp(x);
        if (name == "floor") return std::floor(x);
        if (name == "ceil") return std::ceil(x);
        if (name == "round") {
            if (a.size() == 2) {
                // The second argument is the number of decimals, and a negative one rounds left of
                // the point: round(1234, -2) scales by 0.01 and gives 1200.
                double scale = std::pow(10.0, a[1]);
                return std::round(x * scale) / scale;
            }
            return std::round(x);
        }
        if (name == "min" || name == "max") {
            double best = x;
            // Comparisons with NaN are false, so a later NaN is passed over, while one in first
            // place stays as the result.
            for (double v : a) best = name == "min" ? (v < best ? v : best) : (v > best ? v : best);
            return best;
        }
        if (name == "fact") return factorialOf(x);
        if (name == "ncr" || name == "comb") {
            if (a.size() != 2) throw Err("nCr needs two arguments.");
            // ncr(5, 2) is 120 / (2 * 6) = 10. Choosing more than there are makes the last
            // factorial negative, which factorialOf refuses, and the limit of 170 applies to the
            // first argument.
            return factorialOf(a[0]) / (factorialOf(a[1]) * factorialOf(a[0] - a[1]));
        }
        if (name == "npr" || name == "perm") {
            if (a.size() != 2) throw Err("nPr needs two arguments.");
            return factorialOf(a[0]) / factorialOf(a[0] - a[1]);
        }
        if (name == "gcd") {
            std::int64_t first = 0;
            // Kept unsigned because the magnitude of the smallest integer, 2^63, does not fit the
            // signed type. The signed first argument is remembered to stand in for it.
            std::uint64_t g = 0;
            bool seen = false;
            for (double v : a) {
                std::int64_t n = wholeArgument(v);
                if (!seen) {
                    first = n;
                    g = gcdMagnitude(0, n);
                    seen = true;
                } else if (g >
                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    // The running value is 2^63 and every earlier argument was the smallest
                    // integer.
                    g = gcdMagnitude(first, n);
                } else {
                    g = gcdMagnitude(static_cast<std::int64_t>(g), n);
                }
            }
            return static_cast<double>(g);
        }
        if (name == "lcm") {
            std::int64_t running = 1;
            for (double v : a) {
                std::int64_t n = wholeArgument(v);
                std::uint64_t g = gcdMagnitude(running, n);
                // lcm with zero is zero; a zero divisor only arises when both are zero.
                if (g == 0) {
                    running = 0;
                    continue;
                }
                // Dividing before multiplying is exact, since g divides the running value. The
                // 128-bit product lets the range check see an overflow that 64 bits would lose.
                // For 4 and 6, g is 2 and the result is 4 / 2 * 6 = 12.
                __int128 next = (static_cast<__int128>(running) / static_cast<__int128>(g)) * n;
                if (next < std::numeric_limits<std::int64_t>::min() ||
                    next > std::numeric_limits<std::int64_t>::max()) {
                    throw Err("Number out of range for gcd or lcm.");
                }
                running = static_cast<std::int64_t>(next);
            }
            return static_cast<double>(running);
        }
        if (name == "mod") return a.size() == 2 ? std::fmod(a[0], a[1]) : x;
        if (name == "pow") return a.size() == 2 ? std::pow(a[0], a[1]) : x;
        if (name == "avg" || name == "mean" || name == "sum") {
            double total = 0;
            for (double v : a) total += v;
            return name == "sum" ? total : total / static_cast<double>(a.size());
        }
        // The arguments have been read by now, so an error inside them is reported before an
        // unknown function name.
        throw Err("Unknown function " + quote::input(name) + ".");
    }

    // Held by reference, so the prepared text must outlive the parser; evaluate() keeps it in a
    // local variable for that reason.
    Prepared& p_;
    std::size_t pos_ = 0;
    double ans_;
    bool degrees_;
    int depth_ = 0;
};

}  // namespace

double evaluate(std::string_view text, double ans, bool degrees) {
    Prepared prepared(text);
    return Parser(prepared, ans, degrees).run();
}

std::string format(double x) {
    if (std::isnan(x)) return "Not a number";
    if (std::isinf(x)) return x > 0 ? "∞" : "-∞";
    double magnitude = std::fabs(x);
    // Whole numbers below this limit are exact in a double and fit the integer cast. Negative zero
    // also passes through here and prints as "0".
    if (magnitude < 1e15 && x == std::round(x)) {
        return std::to_string(static_cast<long long>(x) == 0 ? 0LL : static_cast<long long>(x));
    }
    char buffer[64];
    // Very large and very small values switch to ten significant digits, with an exponent where
    // needed: 1e20 prints as "1e+20".
    if (magnitude >= 1e15 || magnitude < 1e-6) {
        std::snprintf(buffer, sizeof buffer, "%.10g", x);
        return buffer;
    }
    // Twelve decimals hide the usual binary rounding noise: 0.1 + 0.2 becomes "0.300000000000"
    // and, once the zeros are stripped, "0.3".
    std::snprintf(buffer, sizeof buffer, "%.12f", x);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // A value very close to a whole number can lose all its decimals, and the point left behind
    // goes too.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::uint64_t gcdMagnitude(std::int64_t a, std::int64_t b) {
    // Work on magnitudes so the smallest integer needs no special case.
    auto magnitude = [](std::int64_t v) {
        return v < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v)
                     : static_cast<std::uint64_t>(v);
    };
    std::uint64_t x = magnitude(a), y = magnitude(b);
    // Euclid's algorithm: 48 and 18 go to 18 and 12, then 12 and 6, then 6 and 0, which gives 6.
    // If one argument is zero the result is the other's magnitude, and two zeros give 0.
    while (y != 0) {
        std::uint64_t r = x % y;
        x = y;
        y = r;
    }
    return x;
}

std::int64_t gcd(std::int64_t a, std::int64_t b) {
    std::uint64_t g = gcdMagnitude(a, b);
    // The result is too large only when one argument is the smallest integer and the other is the
    // same or zero.
    if (g > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::overflow_error(
            "The greatest common divisor 2^63 does not fit a 64-bit integer.");
    }
    return static_cast<std::int64_t>(g);
}

}  // namespace quorvant::MathExpr
