// A flat record of numbers and texts in one byte buffer, for the few layer results with more
// shape than a C struct holds comfortably (lists of texts, optional values). Both sides of a
// layer module build it from this header, each in its own binary; only the bytes cross. Native
// byte order: both sides run in the same process.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvant::layer {

class RecordWriter {
  public:
    template <typename T>
    void number(T value) {
        static_assert(std::is_arithmetic_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(std::string_view value) {
        number<std::uint64_t>(value.size());
        bytes_.append(value);
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Reads what a RecordWriter wrote, in the same order. Reading past the end gives zeros and empty
// texts and marks the record bad; the caller checks ok() once at the end.
class RecordReader {
  public:
    explicit RecordReader(std::string_view bytes) : rest_(bytes) {}

    template <typename T>
    T number() {
        static_assert(std::is_arithmetic_v<T>);
        T value{};
        if (rest_.size() < sizeof value) {
            bad_ = true;
            rest_ = {};
            return value;
        }
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::string text() {
        const auto size = number<std::uint64_t>();
        if (bad_ || rest_.size() < size) {
            bad_ = true;
            rest_ = {};
            return {};
        }
        std::string value(rest_.substr(0, static_cast<std::size_t>(size)));
        rest_.remove_prefix(static_cast<std::size_t>(size));
        return value;
    }
    bool bad() const { return bad_; }
    bool ok() const { return !bad_ && rest_.empty(); }

  private:
    std::string_view rest_;
    bool bad_ = false;
};

}  // namespace quorvant::layer
