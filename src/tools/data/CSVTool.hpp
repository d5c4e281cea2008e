// The CSV studio: profiles the columns of a pasted table, removes duplicate or empty rows,
// sorts, filters, picks columns and trims cells, keeping the table's own delimiter.
#pragma once

#include <optional>
#include <string_view>

#include "core/tool/Tool.hpp"
#include "tools/data/CSV.hpp"

namespace quorvant {

class CSVTool : public TextTool {
  public:
    static constexpr char kId[] = "csv";
    CSVTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // The zero-based position a reference names: a header field equal to it ignoring case,
    // else a column number from 1; none for anything else.
    static std::optional<std::size_t> column(std::string_view reference, const CSV::Row& header);
};

}  // namespace quorvant
