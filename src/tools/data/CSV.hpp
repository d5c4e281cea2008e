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
    // One row's fields held in one buffer, for rows of very many fields: a few bytes a field
    // beside its text, where a string each would take dozens.
    class Fields {
      public:
        std::size_t size() const { return ends_.size(); }
        std::string_view operator[](std::size_t k) const {
            const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
            return std::string_view(bytes_).substr(begin, ends_[k] - begin);
        }
        // Room for `count` fields.
        void reserve(std::size_t count) { ends_.reserve(count); }
        // The fields so far, then none.
        void clear() {
            bytes_.clear();
            ends_.clear();
        }
        void push(std::string_view field) {
            bytes_.append(field);
            ends_.push_back(bytes_.size());
        }

      private:
        template <class Deliver>
        friend class FieldsSink;
        std::string bytes_;
        std::vector<std::size_t> ends_;
    };
    // The same rows handed over as Fields, valid only during the call.
    static void forEachRowOf(std::string_view text, std::optional<char> delimiter,
                             const std::function<void(const Fields&)>& onRow);
    // The same again, each with where it lies in `text`: from `begin` up to `end`, its line
    // break included. A table that must be held whole (to be sorted) is then held as these
    // places, each row read again by readRowAt when it is written.
    static void forEachRowAt(
        std::string_view text, std::optional<char> delimiter,
        const std::function<void(const Fields&, std::size_t begin, std::size_t end)>& onRow);
    // The row that forEachRowAt found from `begin` to `end` of the same text and delimiter.
    static void readRowAt(std::string_view text, std::size_t begin, std::size_t end, char delimiter,
                          Fields& row);
    // The written form of one field: quoted when it holds the delimiter, a quote or a line break.
    static std::string field(std::string_view value, char delimiter);
    // The written form of one field added to `out`.
    static void appendField(std::string& out, std::string_view value, char delimiter);
    // One row's written form added to `out`, after a line feed unless it is the table's first:
    // the rows of a table added one after another give what write gives, a row at a time.
    static void appendRow(std::string& out, std::span<const std::string_view> row, char delimiter,
                          bool first);
    static void appendRow(std::string& out, const Fields& row, char delimiter, bool first);
    // Rows joined by line feeds, no line feed after the last.
    static std::string write(const Table& table, char delimiter);
    // The same for rows held elsewhere, pointed at in the order they are written.
    static std::string writeRows(const std::vector<const Row*>& rows, char delimiter);
    // Sorts `items` by `before`, keeping the order of items neither comes before: a merge sort
    // that stays within bounds whatever the comparison answers, since mixed number and text keys
    // need not form a consistent order. A stop asked for is seen between comparisons
    // (Cancelled).
    static void stableSort(std::vector<std::size_t>& items,
                           const std::function<bool(std::size_t, std::size_t)>& before);
};

}  // namespace quorvant
