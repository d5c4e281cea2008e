// The semver tool: bumps, sorts and compares semantic versions read leniently.
#pragma once

#include <cstdint>
#include <optional>

#include "core/tool/Tool.hpp"

namespace quorvant {

class SemverTool : public TextTool {
  public:
    static constexpr char kId[] = "semver";
    // One version; build metadata is not kept.
    struct V {
        std::int64_t major = 0;
        std::int64_t minor = 0;
        std::int64_t patch = 0;
        std::string pre;

        // Nothing when the text is not a version.
        static std::optional<V> parse(std::string_view text);
        // major.minor.patch, then "-" and the pre-release when there is one.
        std::string string() const;

        bool operator==(const V&) const = default;
        // Precedence: numbers first; a pre-release sorts before its release; pre-releases
        // compare as text with runs of digits by value.
        friend bool operator<(const V& a, const V& b);
        friend bool operator>(const V& a, const V& b) { return b < a; }
        friend bool operator<=(const V& a, const V& b) { return !(b < a); }
        friend bool operator>=(const V& a, const V& b) { return !(a < b); }
    };

    SemverTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
