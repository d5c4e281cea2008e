// What the text recognition tool makes of recognised lines: reading order, rebuilt tables, the
// listing with confidences, and the language codes of its "langs" parameter.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

// Lines nearer than this (of the page height) in mid y are on one visual row.
constexpr double kRowTolerance = 0.01;
// In a table, a line joins a row whose first line is within this share of its own height.
constexpr double kCellTolerance = 0.6;

std::string joined(const std::vector<const OCRTool::Line*>& lines, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += separator;
        out += lines[i]->text;
    }
    return out;
}

std::vector<const OCRTool::Line*> pointers(const std::vector<OCRTool::Line>& lines) {
    std::vector<const OCRTool::Line*> out;
    out.reserve(lines.size());
    for (const auto& l : lines) out.push_back(&l);
    return out;
}

}  // namespace

std::string OCRTool::text(const std::vector<Line>& lines) {
    auto sorted = pointers(lines);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Line* a, const Line* b) {
        if (std::abs(a->midY() - b->midY()) > kRowTolerance) return a->midY() > b->midY();
        return a->x < b->x;
    });
    return joined(sorted, "\n");
}

std::string OCRTool::table(const std::vector<Line>& lines) {
    auto sorted = pointers(lines);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Line* a, const Line* b) { return a->midY() > b->midY(); });
    std::vector<std::vector<const Line*>> rows;
    for (const Line* line : sorted) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<const Line*>& r) {
            return std::abs(r.front()->midY() - line->midY()) < kCellTolerance * line->height;
        });
        if (row == rows.end())
            rows.push_back({line});
        else
            row->push_back(line);
    }
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::stable_sort(rows[i].begin(), rows[i].end(),
                         [](const Line* a, const Line* b) { return a->x < b->x; });
        if (i) out += "\n";
        out += joined(rows[i], "\t");
    }
    return out;
}

std::string OCRTool::listing(const std::vector<Line>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%3.0f%%  ",
                      static_cast<double>(lines[i].confidence) * 100);
        if (i) out += "\n";
        out += prefix + lines[i].text;
    }
    return out;
}

std::vector<std::string> OCRTool::languageCodes(const std::string& text) {
    std::vector<std::string> codes;
    std::string piece;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!piece.empty()) codes.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) codes.push_back(std::move(piece));
    return codes;
}

}  // namespace quorvant
