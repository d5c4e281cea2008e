// The "case" tool, and the word splitter and title-caser every tool family shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class CaseConverter : public TextTool {
  public:
    static constexpr char kId[] = "case";
    CaseConverter();

    // The words of a text: runs of letters or of numbers, split at case changes
    // (brownFox, XMLParser) and between letters and numbers (mp3); each keeps its case.
    static std::vector<std::string> words(std::string_view text);
    // Every space-separated chunk capitalised except the minor words after the first.
    static std::string titleCase(std::string_view text);
    // Lower case with the first letter of each sentence and line upper-cased.
    static std::string sentenceCase(std::string_view text);

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    // lowercase and UPPERCASE read standard input a block at a time.
    bool readsStream(const std::string& mode) const override;
    std::string runStream(TextStream& text, const std::string& mode,
                          const Params& params) const override;
};

}  // namespace quorvant
