// The structure found in a tool's text result (rows, tiles, swatches, diff, bars, table or a hero
// value), and the readers of the exact text forms the tools write. Drawn by the result views.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class OutputShape {
  public:
    struct KV {
        std::string label;
        std::string value;
        bool operator==(const KV&) const = default;
    };
    struct KVSection {
        std::optional<std::string> title;  // none: an untitled section
        std::vector<KV> rows;
        bool operator==(const KVSection&) const = default;
    };
    struct SwatchRow {
        std::string label;               // may be empty
        std::vector<std::string> hexes;  // "#RRGGBB", upper case, in line order
        bool operator==(const SwatchRow&) const = default;
    };
    struct DiffLine {
        enum class Kind { added, removed, same };
        Kind kind = Kind::same;
        std::string text;  // without the two-character prefix
        bool operator==(const DiffLine&) const = default;
    };
    struct Bar {
        std::string label;
        double fraction = 0;  // 0…1 for percentages, above 1 when a count exceeds its limit
        std::string value;
        bool operator==(const Bar&) const = default;
    };

    // The cases, in order.
    struct Hero {
        std::string value;
        std::optional<std::string> caption;
        bool operator==(const Hero&) const = default;
    };
    struct KeyValue {
        std::vector<KVSection> sections;
        bool operator==(const KeyValue&) const = default;
    };
    struct List {
        std::vector<std::string> items;
        bool operator==(const List&) const = default;
    };
    struct Swatches {
        std::vector<SwatchRow> rows;
        bool operator==(const Swatches&) const = default;
    };
    struct Diff {
        std::optional<std::string> summary;
        std::vector<DiffLine> lines;
        bool operator==(const Diff&) const = default;
    };
    struct Bars {
        std::vector<Bar> bars;
        bool operator==(const Bars&) const = default;
    };
    struct Table {
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;  // each as wide as the header
        bool operator==(const Table&) const = default;
    };
    struct Plain {
        bool operator==(const Plain&) const = default;
    };
    using Value = std::variant<Hero, KeyValue, List, Swatches, Diff, Bars, Table, Plain>;

    OutputShape() : value_(Plain{}) {}
    OutputShape(Value value) : value_(std::move(value)) {}

    static OutputShape plain() { return OutputShape(); }
    bool isPlain() const { return std::holds_alternative<Plain>(value_); }
    const Value& value() const { return value_; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    bool operator==(const OutputShape&) const = default;

    // The structure of a text result in mode `mode` of a tool that declares `layouts`. Pure;
    // never fails (text that fits no rule is plain). Safe from any thread.
    static OutputShape detect(const std::vector<ResultLayout>& layouts, std::string_view mode,
                              std::string_view output);

    // "#" and six hexadecimal digits, not followed by a further word character.
    static constexpr std::string_view hexPattern = "#[0-9A-Fa-f]{6}\\b";

    using Lines = std::vector<std::string_view>;

    // Readers behind `detect`. A text without the form gives an empty result, never an error.
    static std::vector<Bar> percentBars(const Lines& lines, bool labelFirst);
    static std::vector<Bar> limitBars(const Lines& lines);
    static std::vector<SwatchRow> swatchRows(const Lines& lines);
    static OutputShape diff(const Lines& lines);  // Diff or plain
    static std::optional<OutputShape> table(const Lines& lines,
                                            const std::optional<std::vector<std::string>>& header);
    static std::vector<std::string> csvFields(std::string_view line);
    static std::optional<OutputShape> keyValue(const Lines& lines);
    static std::optional<KV> splitKV(std::string_view trimmedLine);
    static bool looksLikeCode(std::string_view text);
    static std::vector<std::string> hexes(std::string_view text);

    // Public readers for tool-specific previews.
    static std::vector<std::string> colors(std::string_view text) { return hexes(text); }

    struct TypeStep {
        std::string name;
        double px = 0;
        bool operator==(const TypeStep&) const = default;
    };
    static std::vector<TypeStep> typeScale(std::string_view text);
    static std::optional<double> firstPx(std::string_view text);

    struct GradientStop {
        std::string hex;
        double at = 0;
        bool operator==(const GradientStop&) const = default;
    };
    struct Gradient {
        double angle = 0;
        std::vector<GradientStop> stops;
        bool operator==(const Gradient&) const = default;
    };
    static std::optional<Gradient> gradient(std::string_view text);

    struct Shadow {
        double x = 0, y = 0, blur = 0, spread = 0, alpha = 0;
        bool operator==(const Shadow&) const = default;
    };
    static std::vector<Shadow> shadows(std::string_view text);

    struct Strength {
        std::string verdict;
        double bits = 0;
        bool operator==(const Strength&) const = default;
    };
    static std::optional<Strength> strength(std::string_view text);

    struct ContrastRow {
        std::string label;
        std::vector<std::pair<std::string, bool>> levels;  // level, passed
        bool operator==(const ContrastRow&) const = default;
    };
    struct Contrast {
        std::string ratio;
        std::vector<ContrastRow> rows;
        bool operator==(const Contrast&) const = default;
    };
    static std::optional<Contrast> contrast(std::string_view text);

  private:
    Value value_;
};

}  // namespace quorvant
