// A JSON value with a strict reader (RFC 8259) and a JSON5 reader, both depth-capped, and a
// printer whose pretty layout is the one the stores keep on disk: two-space indent,
// "key" : value, optionally sorted keys. Integers read or built as such stay exact, also beyond
// 64 bits: those keep their digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvant {

class Json {
  public:
    enum class Type { null, boolean, number, string, array, object };
    using Array = std::vector<Json>;
    // Members in reading (or insertion) order; keys are unique.
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : value_(b) {}
    Json(double d) : value_(d) {}
    Json(int i) : value_(Integer{static_cast<double>(i), i}) {}
    Json(std::int64_t i) : value_(Integer{static_cast<double>(i), i}) {}
    Json(std::string s) : value_(std::move(s)) {}
    Json(std::string_view s) : value_(std::string(s)) {}
    Json(const char* s) : value_(std::string(s)) {}
    Json(Array a) : value_(std::move(a)) {}
    Json(Object o) : value_(std::move(o)) {}

    static Json emptyArray() { return Json(Array{}); }
    static Json emptyObject() { return Json(Object{}); }
    // An optional "+" or "-" and one or more ASCII digits, nothing else: the integer, exact at
    // any length (beyond 64 bits it keeps its digits, without "+" and leading zeros).
    static std::optional<Json> fromIntegerText(std::string_view text);

    Type type() const {
        const std::size_t i = value_.index();
        return i > kObject ? Type::number : static_cast<Type>(i);
    }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isNumber() const { return type() == Type::number; }
    bool isString() const { return type() == Type::string; }
    bool isArray() const { return type() == Type::array; }
    bool isObject() const { return type() == Type::object; }

    // Null when the value is of another type.
    const bool* boolean() const { return std::get_if<bool>(&value_); }
    // For an integer beyond the range of a double, the largest double of its sign.
    const double* number() const {
        if (const auto* i = std::get_if<Integer>(&value_)) return &i->approx;
        if (const auto* b = std::get_if<BigInteger>(&value_)) return &b->approx;
        return std::get_if<double>(&value_);
    }
    // The exact value of a number read without fraction or exponent (or built from an integer)
    // that fits in 64 bits; null for other numbers and other types.
    const std::int64_t* integer() const {
        const auto* i = std::get_if<Integer>(&value_);
        return i ? &i->value : nullptr;
    }
    bool isInteger() const { return integer() != nullptr; }
    // The decimal digits (with "-" when negative) of an integer that 64 bits cannot hold.
    const std::string* bigInteger() const {
        const auto* b = std::get_if<BigInteger>(&value_);
        return b ? b->digits.get() : nullptr;
    }
    const std::string* string() const { return std::get_if<std::string>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    Array* array() { return std::get_if<Array>(&value_); }
    const Object* object() const { return std::get_if<Object>(&value_); }
    Object* object() { return std::get_if<Object>(&value_); }

    // The member of an object with that key; null for a missing key or a non-object.
    const Json* find(std::string_view key) const;
    // Sets a member, replacing one with the same key in place; turns a non-object into an object.
    Json& set(std::string key, Json value);
    // Appends to an array; turns a non-array into an array.
    Json& push(Json value);

    // Numbers compare by value; an integer and a floating-point number of the same value are equal.
    bool operator==(const Json& other) const;

    struct ParseError {
        std::string message;
        std::size_t offset = 0;
    };
    static constexpr std::size_t kDefaultMaxDepth = 256;

    // The whole text must be one JSON value, optionally surrounded by white space. Strings must be
    // valid UTF-8; numbers with a fraction or exponent must be finite doubles (integers may be any
    // length). Nothing on any error, described in `error`.
    static std::optional<Json> parse(std::string_view text, ParseError* error = nullptr,
                                     std::size_t maxDepth = kDefaultMaxDepth);
    // The JSON5 superset: comments, trailing commas, unquoted keys, single-quoted strings, more
    // escapes and line continuations, hexadecimal numbers, leading or trailing decimal points, a
    // plus sign, Infinity and NaN (which the printer cannot write), and more white space.
    static std::optional<Json> parseJson5(std::string_view text, ParseError* error = nullptr,
                                          std::size_t maxDepth = kDefaultMaxDepth);
    // The error as one sentence with its place in the text ("… at line 2, column 5.").
    static std::string describe(const ParseError& error, std::string_view text);

    struct WriteOptions {
        bool pretty = false;      // two-space indent, one member or element a line, "key" : value
        bool sortedKeys = false;  // object keys in byte (code point) order
        bool escapeSlashes = false;   // "/" written as "\/"
        bool tightColon = false;      // pretty members as "key": value
        bool nonFiniteWords = false;  // NaN and infinities as JSON5's NaN, Infinity, -Infinity
    };
    // Nothing when the value holds a number that JSON cannot carry (NaN, infinity) unless
    // nonFiniteWords is set.
    std::optional<std::string> write(const WriteOptions& options) const;
    std::optional<std::string> write() const { return write(WriteOptions{}); }

    // Reads the text (as parse, or parseJson5 with `json5`) and writes it with `options` in one
    // pass, without building the value: the text that reading and writing would give. Nothing
    // when that takes the whole value or a fault's account: a text that does not read, a key
    // repeated in an object, a number the options cannot write, sorted keys, or a pretty layout
    // whose values' indentation units (2 × depth + 1 each, the root at depth 0) add up past
    // `maxIndentUnits`.
    static std::optional<std::string> rewrite(std::string_view text, bool json5,
                                              const WriteOptions& options,
                                              std::uint64_t maxIndentUnits = UINT64_MAX);

  private:
    struct Integer {
        double approx;
        std::int64_t value;
        bool operator==(const Integer& o) const { return value == o.value; }
    };
    // Shared, since values are copied far more often than such numbers occur.
    struct BigInteger {
        double approx;
        std::shared_ptr<const std::string> digits;
        bool operator==(const BigInteger& o) const { return *digits == *o.digits; }
    };
    static constexpr std::size_t kObject = 5;
    // The first six alternatives are in the order of Type.
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object, Integer, BigInteger>
        value_{nullptr};
};

// A number as JSON writes it: whole numbers below 2^53 without a fraction, others in the shortest
// text that reads back the same. Empty for a non-finite number.
std::string jsonNumber(double x);
// jsonNumber appended to `out`; false (nothing appended) for a non-finite number.
bool appendJsonNumber(std::string& out, double x);
// A string as JSON writes it: quotes, escapes for the quote, the backslash and controls, "/"
// escaped only when asked; other characters as they are.
void appendJsonString(std::string& out, std::string_view s, bool escapeSlashes = false);

}  // namespace quorvant
