// Pasted CSV to chart points: labels from the first column, one series per further column.
#include <cmath>

#include "base/ToolError.hpp"
#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "tools/data/CSV.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

// A whole text read as a finite number; infinities and NaN would leave no scale to draw on.
std::optional<double> strictNumber(std::string_view text) {
    std::optional<double> v = number::parseDouble(text);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// A cell with its thousands separators dropped and its white space trimmed.
std::optional<double> cellNumber(std::string_view field) {
    std::string cleaned;
    cleaned.reserve(field.size());
    for (char c : field)
        if (c != ',') cleaned.push_back(c);
    return strictNumber(whitespace::trim(cleaned));
}

}  // namespace

std::vector<ChartTool::Point> ChartTool::parse(std::string_view text) {
    std::vector<std::string> header;
    std::size_t rows = 0;
    bool tooMany = false;
    std::vector<Point> points;
    CSV::forEachRow(text, std::nullopt, [&](std::span<const std::string> row) {
        if (tooMany) return;
        if (rows++ == 0) {
            header.assign(row.begin(), row.end());
            return;
        }
        if (row.size() < 2) return;
        const std::size_t columns = std::min(header.size(), row.size());
        for (std::size_t j = 1; j < columns; ++j) {
            const std::optional<double> value = cellNumber(row[j]);
            if (!value) continue;
            if (points.size() == kMaxPoints) {
                tooMany = true;
                return;
            }
            std::string series = header[j];
            if (series.empty() && header.size() < 3) series = "Value";
            points.push_back({row[0], strictNumber(row[0]), *value, std::move(series)});
        }
    });
    if (tooMany)
        throw ToolError::invalidInput(
            "A chart can show at most 100,000 values. Paste fewer rows "
            "or columns.");
    if (rows < 2)
        throw ToolError::invalidInput("Paste CSV with a header row and at least one data row.");
    if (points.empty()) throw ToolError::invalidInput("No numeric values found.");
    return points;
}

}  // namespace quorvant
