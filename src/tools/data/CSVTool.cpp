#include "tools/data/CSVTool.hpp"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "base/ResultLimit.hpp"
#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/data/Stats.hpp"

namespace quorvant {

namespace {

using Row = CSV::Row;
using Table = CSV::Table;

const std::string& cellAt(const Row& row, std::size_t position) {
    static const std::string empty;
    return position < row.size() ? row[position] : empty;
}

std::optional<std::int64_t> readInteger(std::string_view text) {
    // from_chars takes a minus sign but no plus sign; digits must follow either.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    const std::size_t firstDigit = !plus && !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() == firstDigit || text[firstDigit] < '0' || text[firstDigit] > '9')
        return std::nullopt;
    std::int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A stable merge sort that stays within bounds whatever the comparison answers, since mixed
// number and text keys need not form a consistent order.
void stableSort(std::vector<std::size_t>& items,
                const std::function<bool(std::size_t, std::size_t)>& before) {
    std::vector<std::size_t> buffer(items.size());
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, items.size());
            const std::size_t hi = std::min(lo + 2 * width, items.size());
            std::size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                buffer[out++] = before(items[b], items[a]) ? items[b++] : items[a++];
            while (a < mid) buffer[out++] = items[a++];
            while (b < hi) buffer[out++] = items[b++];
        }
        items.swap(buffer);
    }
}

std::string profileLine(const Table& data, std::size_t position) {
    std::vector<std::string> filled;
    std::vector<double> numbers;
    for (const Row& row : data) {
        std::string cell(whitespace::trim(cellAt(row, position)));
        if (cell.empty()) continue;
        std::string withoutCommas;
        for (char c : cell) {
            if (c != ',') withoutCommas += c;
        }
        if (auto n = number::parseDouble(withoutCommas)) numbers.push_back(*n);
        filled.push_back(std::move(cell));
    }
    std::map<std::string, std::pair<std::size_t, std::size_t>> seen;  // key → (count, first index)
    for (std::size_t k = 0; k < filled.size(); ++k) {
        auto [it, fresh] = seen.try_emplace(unicode::nfd(filled[k]), 0, k);
        ++it->second.first;
    }
    // Built by appending: GCC 12 misreports "literal" + std::string chains (-Wrestrict).
    std::string line = "  filled ";
    line += std::to_string(filled.size());
    line += '/';
    line += std::to_string(data.size());
    line += " · unique ";
    line += std::to_string(seen.size());
    if (!numbers.empty() && numbers.size() == filled.size()) {
        const Stats stats(numbers);
        line += " · number · min ";
        line += cformat::general(stats.min());
        line += " · max ";
        line += cformat::general(stats.max());
        line += " · mean ";
        line += cformat::general(stats.mean(), 4);
        line += " · median ";
        line += cformat::general(stats.median());
    } else if (!filled.empty()) {
        std::size_t bestCount = 0, bestIndex = 0;
        for (const auto& [key, entry] : seen) {
            if (entry.first > bestCount || (entry.first == bestCount && entry.second < bestIndex)) {
                bestCount = entry.first;
                bestIndex = entry.second;
            }
        }
        line += " · text · most common “";
        line += unicode::firstGraphemes(filled[bestIndex], 40);
        line += "” ×";
        line += std::to_string(bestCount);
    }
    return line;
}

std::string profile(const Table& rows, char delimiter) {
    const Row& header = rows.front();
    const Table data(rows.begin() + 1, rows.end());
    std::size_t uneven = 0;
    for (const Row& row : data) uneven += row.size() != header.size();
    std::string out = std::to_string(data.size());
    out += " rows × ";
    out += std::to_string(header.size());
    out += " columns · delimiter “";
    out += delimiter == '\t' ? std::string("tab") : std::string(1, delimiter);
    out += "”";
    if (uneven > 0) {
        out += "\n\u26A0\uFE0E ";
        out += std::to_string(uneven);
        out += " rows have a different column count";
    }
    out += '\n';
    for (std::size_t k = 0; k < header.size(); ++k) {
        out += '\n';
        out += header[k];
        out += '\n';
        out += profileLine(data, k);
    }
    return out;
}

}  // namespace

CSVTool::CSVTool()
    : TextTool({.id = "csv",
                .title = "CSV studio",
                .symbol = "tablecells",
                .layouts = {{.kind = ResultLayout::Kind::table, .except = {"profile"}}},
                .category = ToolCategory::data,
                .summary = "Profile columns, remove duplicates, sort, filter and pick columns.",
                .keywords = {"analyze", "profile", "dedupe", "sort", "filter", "columns", "clean",
                             "missing values", "validate"},
                .modes = {{"profile", "Profile"},
                          {"dedupe", "Remove duplicate rows"},
                          {"sort", "Sort"},
                          {"filter", "Filter rows"},
                          {"columns", "Pick columns"},
                          {"trim", "Trim cells"},
                          {"empty", "Remove empty rows"}},
                .parameters = {ToolParameter::text("column", "Column", "", "Name or number",
                                                   std::set<std::string>{"sort", "filter"}),
                               ToolParameter::toggle("desc", "Descending", false,
                                                     std::set<std::string>{"sort"}),
                               ToolParameter::text("contains", "Contains", "", "Text to match",
                                                   std::set<std::string>{"filter"}),
                               ToolParameter::text("pick", "Columns", "", "e.g. name, email, 3",
                                                   std::set<std::string>{"columns"})}}) {}

std::optional<std::size_t> CSVTool::column(std::string_view reference, const CSV::Row& header) {
    const std::string_view trimmed = whitespace::trim(reference);
    const std::string key = unicode::caseFoldedKey(trimmed);
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (unicode::caseFoldedKey(header[k]) == key) return k;
    }
    if (auto n = readInteger(trimmed);
        n && *n >= 1 && static_cast<std::uint64_t>(*n) <= header.size()) {
        return static_cast<std::size_t>(*n - 1);
    }
    return std::nullopt;
}

std::string CSVTool::run(const std::string& text, const std::string& mode,
                         const Params& params) const {
    const char delimiter = CSV::sniffDelimiter(text);
    const Table rows = CSV::parse(text, delimiter);
    if (rows.empty()) return {};
    const Row& header = rows.front();
    const Table data(rows.begin() + 1, rows.end());
    auto withHeader = [&](const Table& kept) {
        Table out{header};
        out.insert(out.end(), kept.begin(), kept.end());
        return CSV::write(out, delimiter);
    };

    if (mode == "profile") return profile(rows, delimiter);
    if (mode == "dedupe") {
        std::set<std::vector<std::string>> seen;
        Table kept;
        for (const Row& row : data) {
            std::vector<std::string> key;
            for (const auto& cell : row) key.push_back(unicode::nfd(cell));
            if (seen.insert(std::move(key)).second) kept.push_back(row);
        }
        return withHeader(kept);
    }
    if (mode == "sort") {
        const auto position = column(params.string("column"), header);
        if (!position) throw ToolError::invalidInput("Pick a column by name or number.");
        const bool descending = params.flag("desc");
        // Canonically equivalent cells tie and keep their rows' order.
        const std::string localeId = DateFormat::userLocaleId();
        const unicode::StandardCollator order(localeId.c_str(),
                                              unicode::StandardCollator::Ties::equal);
        std::vector<std::optional<double>> numbers;
        for (const Row& row : data) numbers.push_back(number::parseDouble(cellAt(row, *position)));
        auto compare = [&](std::size_t a, std::size_t b) -> int {
            if (numbers[a] && numbers[b])
                return *numbers[a] < *numbers[b] ? -1 : (*numbers[b] < *numbers[a] ? 1 : 0);
            return order.compare(cellAt(data[a], *position), cellAt(data[b], *position));
        };
        std::vector<std::size_t> indexes(data.size());
        for (std::size_t k = 0; k < indexes.size(); ++k) indexes[k] = k;
        stableSort(indexes, [&](std::size_t a, std::size_t b) {
            return descending ? compare(b, a) < 0 : compare(a, b) < 0;
        });
        Table sorted;
        for (std::size_t k : indexes) sorted.push_back(data[k]);
        return withHeader(sorted);
    }
    if (mode == "filter") {
        const std::string needle = unicode::nfc(unicode::toLower(params.string("contains")));
        const auto position = column(params.string("column"), header);
        auto matches = [&](const std::string& cell) {
            return !needle.empty() &&
                   unicode::nfc(unicode::toLower(cell)).find(needle) != std::string::npos;
        };
        Table kept;
        for (const Row& row : data) {
            bool keep = false;
            if (position) {
                keep = *position < row.size() && matches(row[*position]);
            } else {
                for (const auto& cell : row) keep = keep || matches(cell);
            }
            if (keep) kept.push_back(row);
        }
        return withHeader(kept);
    }
    if (mode == "columns") {
        // Many references against a wide header: each header name is folded once, not once
        // per reference.
        std::unordered_map<std::string, std::size_t> byName;
        auto resolve = [&](std::string_view reference) -> std::optional<std::size_t> {
            if (byName.empty()) {
                for (std::size_t k = header.size(); k-- > 0;)
                    byName[unicode::caseFoldedKey(header[k])] = k;
            }
            const std::string_view trimmed = whitespace::trim(reference);
            if (auto named = byName.find(unicode::caseFoldedKey(trimmed)); named != byName.end())
                return named->second;
            if (auto n = readInteger(trimmed);
                n && *n >= 1 && static_cast<std::uint64_t>(*n) <= header.size()) {
                return static_cast<std::size_t>(*n - 1);
            }
            return std::nullopt;
        };
        std::vector<std::size_t> positions;
        const std::string& pick = params.string("pick");
        std::size_t start = 0;
        while (start <= pick.size()) {
            std::size_t end = pick.find(',', start);
            if (end == std::string::npos) end = pick.size();
            if (end > start) {
                if (auto position = resolve(std::string_view(pick).substr(start, end - start))) {
                    positions.push_back(*position);
                }
            }
            start = end + 1;
        }
        if (positions.empty())
            throw ToolError::invalidInput("List columns by name or number, separated by commas.");
        // A column may repeat, so a short list of references can multiply a long table; the
        // picked cells are counted as they will be held.
        std::uint64_t size = 0;
        for (const Row& row : rows) {
            for (std::size_t position : positions)
                size += cellAt(row, position).size() + sizeof(std::string);
            if (size > kMaxResultBytes)
                throw ToolError::invalidInput(
                    "The result would be larger than 512 MB. Pick fewer columns.");
        }
        Table out;
        for (const Row& row : rows) {
            Row picked;
            for (std::size_t position : positions) picked.push_back(cellAt(row, position));
            out.push_back(std::move(picked));
        }
        return CSV::write(out, delimiter);
    }
    if (mode == "trim") {
        Table trimmed;
        for (const Row& row : data) {
            Row cells;
            for (const auto& cell : row) cells.emplace_back(whitespace::trim(cell));
            trimmed.push_back(std::move(cells));
        }
        return withHeader(trimmed);
    }
    if (mode == "empty") {
        Table kept;
        for (const Row& row : data) {
            bool filled = false;
            for (const auto& cell : row) filled = filled || !whitespace::trim(cell).empty();
            if (filled) kept.push_back(row);
        }
        return withHeader(kept);
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
