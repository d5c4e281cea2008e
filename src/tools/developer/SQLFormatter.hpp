// The SQL formatter: upper-cases keywords and lays a statement out one clause a line, or squeezes
// it onto one line. It splits the text into tokens rather than parsing SQL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class SQLFormatter : public TextTool {
  public:
    static constexpr char kId[] = "sql";
    SQLFormatter();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // Quoted literals whole, "(", ")", "," and ";" on their own, everything else split at white
    // space.
    static std::vector<std::string> tokenize(std::string_view text);
};

}  // namespace quorvant
