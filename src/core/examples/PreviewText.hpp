// The small text helpers the file tools' one-line previews are written with.
#pragma once

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/guide/GuideNumbers.hpp"
#include "core/guide/ParamGuide.hpp"
#include "core/tool/ToolValues.hpp"

namespace quorvant::preview {

using Word = std::pair<std::string_view, std::string_view>;

inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

inline std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

// The word for a mode from a fixed list, else the mode id itself.
inline std::string wordFor(std::string_view mode, std::initializer_list<Word> words) {
    for (const auto& [m, w] : words) {
        if (m == mode) return std::string(w);
    }
    return std::string(mode);
}

inline std::string fmt(double v) {
    return ParamGuide::fmt(v, 2);
}

// A whole-number parameter limited to its declared bounds before it is multiplied or used as a
// padding width.
inline long long bounded(const Params& params, const std::string& id, long long lo, long long hi) {
    return std::clamp<long long>(params.integer(id), lo, hi);
}

// A mode id that is a whole number (an optional sign, then digits), read; else nothing.
inline std::optional<long long> wholeModeNumber(std::string_view mode) {
    std::string_view digits = mode;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    const char* begin = mode.data() + (mode.front() == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, mode.data() + mode.size(), value);
    if (error != std::errc() || end != mode.data() + mode.size()) return std::nullopt;
    return value;
}

using guidenum::intText;
using guidenum::zeroPadded;

}  // namespace quorvant::preview
