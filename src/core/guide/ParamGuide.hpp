// How a number parameter is presented on the tool page: label, unit, slider range, preset chips,
// help line and live caption, inferred from its declaration and refined by the tool.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

class Tool;

struct ParamInfo {
    struct Preset {
        Preset(std::string label, double value) : label(std::move(label)), value(value) {}
        std::string label;
        double value;
        bool operator==(const Preset&) const = default;
    };
    struct Range {
        double lower;
        double upper;
        bool operator==(const Range&) const = default;
    };
    // A live description of a value; nothing when it has nothing to say. Callable from any thread.
    using Describe = std::function<std::optional<std::string>(double)>;

    std::string label;
    std::optional<std::string> unit;
    std::optional<Range> slider;
    std::vector<Preset> presets;
    std::optional<std::string> help;
    Describe describe;  // empty: absent

    // The live caption: the description of x when there is one, else the help line.
    std::optional<std::string> caption(double x) const;
};

// Label then value; 0 and -0 hash alike.
struct PresetHash {
    std::size_t operator()(const ParamInfo::Preset& p) const;
};

class ParamGuide {
  public:
    ParamGuide() = delete;

    // The guide of parameter `p` of `tool` in mode `mode`, with the tool's own tuning;
    // non-number parameters get their title as label and nothing else.
    static ParamInfo info(const ToolParameter& p, const Tool& tool, std::string_view mode);
    // The same without any tool's own tuning.
    static ParamInfo info(const ToolParameter& p, std::string_view mode);
    // The guide from a title and bounds alone.
    static ParamInfo inferred(std::string_view title, double lo, double hi, double step);

    // 1, 2 or 5 times a power of ten, the first not below x; 1 for x ≤ 0.
    static double niceCeil(double x);
    // x in the decimal style of the user's locale with at most `digits` fraction digits.
    static std::string fmt(double x, int digits);

    static std::optional<std::string> duration(double seconds);
    static std::optional<std::string> hertz(double frequency);
    static std::string decibels(double gain);
    static std::string quality(double percent);
    static std::string tempo(double bpm);
    static std::string direction(double degrees);

  private:
    static ParamInfo build(const ToolParameter& p, const Tool* tool, std::string_view mode);
    // The shared rules, then the tool's own tuning: changes `info` in place.
    static void tune(ParamInfo& info, const Tool* tool, std::string_view param,
                     std::string_view mode, double lo, double hi);
};

}  // namespace quorvant
