// The CSV converter: a table to JSON, TSV, a Markdown table or an SQL INSERT statement, and a
// JSON array of objects back to CSV.
#pragma once

#include <string_view>

#include "core/json/Json.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class CSVJSON : public TextTool {
  public:
    static constexpr char kId[] = "csvjson";
    CSVJSON();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // A field as an integer, a decimal number, a boolean, null or else the text itself.
    static Json typed(std::string_view field);
};

}  // namespace quorvant
