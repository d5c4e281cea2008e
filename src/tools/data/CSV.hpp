// The one reader and writer of delimiter-separated text: delimiter detection, reading into
// rows of fields, and the written form of fields and tables. Pure functions, never failing.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

struct CSV {
    using Row = std::vector<std::string>;
    using Table = std::vector<Row>;

    // The most frequent of ",", ";", tab and "|" (earlier wins a tie; "," when none occurs).
    static char sniffDelimiter(std::string_view text);
    // Reads the text into rows; without a delimiter it is detected. A leading byte-order mark
    // is dropped, empty lines are skipped, and rows keep their own lengths.
    static Table parse(std::string_view text, std::optional<char> delimiter = std::nullopt);
    // The rows that parse reads, handed over one at a time instead of held: a row's fields
    // are valid only during the call.
    static void forEachRow(std::string_view text, std::optional<char> delimiter,
                           const std::function<void(std::span<const std::string>)>& onRow);
    // The written form of one field: quoted when it holds the delimiter, a quote or a line break.
    static std::string field(std::string_view value, char delimiter);
    // The written form of one field added to `out`.
    static void appendField(std::string& out, std::string_view value, char delimiter);
    // Rows joined by line feeds, no line feed after the last.
    static std::string write(const Table& table, char delimiter);
    // The same for rows held elsewhere, pointed at in the order they are written.
    static std::string writeRows(const std::vector<const Row*>& rows, char delimiter);
};

}  // namespace quorvant
