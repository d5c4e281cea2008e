// The "extract" tool, and the two pattern-finding primitives the whole tool library shares:
// every match of a regular expression, and every item the data detectors find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

// What the data detectors look for; combine with `|`.
enum class DetectorType : unsigned { link = 1, phoneNumber = 2, date = 4, address = 8 };
constexpr DetectorType operator|(DetectorType a, DetectorType b) {
    return static_cast<DetectorType>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(DetectorType set, DetectorType one) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// One detected item: its kind, where it stands and the text as written.
struct Detection {
    DetectorType type;
    std::size_t begin = 0;  // UTF-8 byte offsets
    std::size_t end = 0;
    std::string text;
};

class Extractor : public TextTool {
  public:
    static constexpr char kId[] = "extract";
    Extractor();

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;

    // Every whole match of the pattern (ICU dialect, no options), in order of position. The
    // pattern is one built into a tool: one that does not compile gives nothing, and a search
    // past the time limit throws ToolError::invalidInput saying the text took too long.
    static std::vector<std::string> regex(std::string_view pattern, std::string_view text);
    // The text of every detected item of the given kinds, in order of position, as written.
    static std::vector<std::string> detect(std::string_view text, DetectorType types);
    // The same items with their kinds and places; items never overlap.
    static std::vector<Detection> detectItems(std::string_view text, DetectorType types);
};

}  // namespace quorvant
