// The "count" tool and the text figures other tools share (words, characters, lines …).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant {

class TextCounter : public TextTool {
  public:
    static constexpr char kId[] = "count";
    struct Stats {
        std::int64_t words = 0;
        std::int64_t characters = 0;          // user-perceived characters
        std::int64_t charactersNoSpaces = 0;  // without White_Space characters
        std::int64_t bytes = 0;               // UTF-8
        std::int64_t lines = 0;
        std::int64_t paragraphs = 0;
        std::int64_t sentences = 0;
        std::int64_t readingSeconds = 0;  // at 238 words a minute
        bool operator==(const Stats&) const = default;
    };

    TextCounter();

    static Stats stats(std::string_view text);

    using TextTool::run;
    // The eight-row report; any mode id gives it.
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    // Counts standard input a block at a time.
    bool readsStream(const std::string& mode) const override;
    std::string runStream(TextStream& text, const std::string& mode,
                          const Params& params) const override;
};

}  // namespace quorvant
