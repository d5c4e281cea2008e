#include "tools/data/CSVTool.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "base/ResultLimit.hpp"
#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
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

// What the profile says of one column, gathered a row at a time. Each distinct value (by
// canonical decomposition) is held once, compactly: its key and, where the key differs, its
// first text, each after its length in one buffer, and an open table of entries.
class ColumnProfile {
  public:
    // Room reused by every column's add, so that a table of a million columns does not hold a
    // million of them.
    struct Scratch {
        std::string withoutCommas;
        std::string decomposed;
    };

    void add(std::string_view raw, std::size_t row, Scratch& scratch) {
        std::string& withoutCommas_ = scratch.withoutCommas;
        std::string& decomposed_ = scratch.decomposed;
        const std::string_view cell = whitespace::trim(raw);
        if (cell.empty()) return;
        ++filled_;
        if (allNumbers_) {
            withoutCommas_.clear();
            for (char c : cell) {
                if (c != ',') withoutCommas_ += c;
            }
            if (auto n = number::parseDouble(withoutCommas_)) {
                numbers_.push_back(*n);
            } else {
                allNumbers_ = false;
                std::vector<double>().swap(numbers_);
            }
        }
        const bool ascii = unicode::isAscii(cell);
        if (!ascii) decomposed_ = unicode::nfd(cell);
        const std::string_view key = ascii ? cell : std::string_view(decomposed_);
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        const std::size_t h = std::hash<std::string_view>{}(key);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = h & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            Entry& e = entries_[slots_[i] - 1];
            if (text(e.key) == key) {
                ++e.count;
                return;
            }
        }
        if (bytes_.size() + 2 * (cell.size() + key.size()) + 16 > UINT32_MAX)
            throw ToolError::invalidInput("The table is too large to profile.");
        Entry e{append(key), 0, 1, row};
        e.first = ascii ? e.key : append(cell);
        entries_.push_back(e);
        slots_[i] = static_cast<std::uint32_t>(entries_.size());
    }

    std::string line(std::size_t rows) const {
        // Built by appending: GCC 12 misreports "literal" + std::string chains (-Wrestrict).
        std::string line = "  filled ";
        line += std::to_string(filled_);
        line += '/';
        line += std::to_string(rows);
        line += " · unique ";
        line += std::to_string(entries_.size());
        if (allNumbers_ && !numbers_.empty()) {
            const Stats stats(numbers_);
            line += " · number · min ";
            line += cformat::general(stats.min());
            line += " · max ";
            line += cformat::general(stats.max());
            line += " · mean ";
            line += cformat::general(stats.mean(), 4);
            line += " · median ";
            line += cformat::general(stats.median());
        } else if (filled_ > 0) {
            const Entry* best = nullptr;
            for (const Entry& e : entries_) {
                if (!best || e.count > best->count || (e.count == best->count && e.row < best->row))
                    best = &e;
            }
            line += " · text · most common “";
            line += unicode::firstGraphemes(text(best->first), 40);
            line += "” ×";
            line += std::to_string(best->count);
        }
        return line;
    }

  private:
    struct Entry {
        std::uint32_t key;    // where the key starts in bytes_
        std::uint32_t first;  // where the first text starts, the key's place when the same
        std::size_t count;
        std::size_t row;  // the first filled row's place, for ties
    };

    std::uint32_t append(std::string_view value) {
        const auto start = static_cast<std::uint32_t>(bytes_.size());
        std::size_t n = value.size();
        do {
            bytes_.push_back(static_cast<char>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
            n >>= 7;
        } while (n > 0);
        bytes_.append(value);
        return start;
    }

    std::string_view text(std::uint32_t start) const {
        std::size_t n = 0;
        std::size_t at = start;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes_[at++]);
            n |= static_cast<std::size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        return std::string_view(bytes_).substr(at, n);
    }

    void grow() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(64, 2 * slots_.size()), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            std::size_t i = std::hash<std::string_view>{}(text(entries_[k].key)) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = static_cast<std::uint32_t>(k + 1);
        }
        slots_.swap(slots);
    }

    std::size_t filled_ = 0;
    bool allNumbers_ = true;
    std::vector<double> numbers_;
    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // 1 + an entry's place, 0 for a free slot
};

// Fields one after another in one buffer, each found by where it ends: four bytes a field beside
// its text, for a header or a few rows of a million fields.
class FieldList {
  public:
    // Throws when the fields would pass what four bytes can tell (far past any text given).
    void add(std::string_view field) {
        if (field.size() > UINT32_MAX - bytes_.size())
            throw ToolError::invalidInput("The table is too large to profile.");
        bytes_.append(field);
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t k) const {
        const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(bytes_).substr(begin, ends_[k] - begin);
    }
    std::size_t bytes() const { return bytes_.size() + ends_.size() * sizeof(std::uint32_t); }
    void clear() {
        std::string().swap(bytes_);
        std::vector<std::uint32_t>().swap(ends_);
    }

  private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

// The rows of a wide table, held while they are few: each column is then profiled on its own,
// one after another, so that no column's profile waits beside a million others.
class HeldRows {
  public:
    void add(const CSV::Fields& row) {
        starts_.push_back(fields_.size());
        for (std::size_t k = 0; k < row.size(); ++k) fields_.add(row[k]);
    }
    std::size_t bytes() const { return fields_.bytes() + starts_.size() * sizeof(std::size_t); }
    std::size_t rows() const { return starts_.size(); }
    // The row's field k, empty where the row is shorter.
    std::string_view cell(std::size_t row, std::size_t k) const {
        const std::size_t first = starts_[row];
        const std::size_t end = row + 1 < starts_.size() ? starts_[row + 1] : fields_.size();
        return first + k < end ? fields_[first + k] : std::string_view();
    }
    void clear() {
        fields_.clear();
        std::vector<std::size_t>().swap(starts_);
    }

  private:
    FieldList fields_;
    std::vector<std::size_t> starts_;  // each row's first field in fields_
};

// Read a row at a time: the table itself is never held, only what each column's line needs, or
// the first rows of a table of many columns, which take less than a profile for each column.
// With a sink, the result is passed on as it is made: a line for each of a million columns is
// several times the table's size.
std::string profile(std::string_view text, char delimiter, TextSink* sink) {
    FieldList header;
    bool first = true;
    HeldRows held;
    // Rows are held while they take less than a profile for each column would (a few hundred
    // bytes at least); past that each column keeps one.
    constexpr std::size_t kProfileBytes = 256;
    std::vector<ColumnProfile> columns;
    ColumnProfile::Scratch scratch;
    std::size_t rows = 0;
    std::size_t uneven = 0;
    auto addRow = [&](std::size_t row, auto cell) {
        for (std::size_t k = 0; k < columns.size(); ++k) columns[k].add(cell(k), row, scratch);
    };
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields& row) {
        if (first) {
            first = false;
            for (std::size_t k = 0; k < row.size(); ++k) header.add(row[k]);
            return;
        }
        uneven += row.size() != header.size();
        if (columns.empty() && held.bytes() <= header.size() * kProfileBytes) {
            held.add(row);
        } else {
            if (columns.empty()) {
                columns.resize(header.size());
                for (std::size_t r = 0; r < held.rows(); ++r)
                    addRow(r, [&](std::size_t k) { return held.cell(r, k); });
                held.clear();
            }
            addRow(rows,
                   [&](std::size_t k) { return k < row.size() ? row[k] : std::string_view(); });
        }
        ++rows;
    });
    if (first) return {};
    std::string head = std::to_string(rows);
    head += " rows × ";
    head += std::to_string(header.size());
    head += " columns · delimiter “";
    head += delimiter == '\t' ? std::string("tab") : std::string(1, delimiter);
    head += "”";
    if (uneven > 0) {
        head += "\n\u26A0\uFE0E ";
        head += std::to_string(uneven);
        head += " rows have a different column count";
    }
    head += '\n';
    // Each column's line, from its profile or from the rows held.
    textrun::Pace pace(256);
    auto line = [&](std::size_t k) {
        pace.check();
        if (!columns.empty()) return columns[k].line(rows);
        ColumnProfile column;
        for (std::size_t r = 0; r < held.rows(); ++r) column.add(held.cell(r, k), r, scratch);
        return column.line(rows);
    };
    // Held whole, it is measured first, so that it is written once into room of its exact size:
    // grown a doubling at a time, a result far larger than the table would take half as much
    // again.
    textrun::ResultWriter out(sink);
    if (!sink) {
        std::size_t size = head.size();
        for (std::size_t k = 0; k < header.size(); ++k)
            size += 2 + header[k].size() + line(k).size();
        out.reserve(size);
    }
    out.append(head);
    for (std::size_t k = 0; k < header.size(); ++k) {
        out.push_back('\n');
        out.append(header[k]);
        out.push_back('\n');
        out.append(line(k));
    }
    return std::move(out).finish();
}

}  // namespace

CSVTool::CSVTool()
    : TextTool(
          {.id = CSVTool::kId,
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
                                              std::set<std::string>{"columns"})},
           .sample = "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nAna,31,Lisbon\nChloe,35,Tokyo",
           .modeSamples = {
               {"filter", "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nChloe,35,Tokyo"}}}) {}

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

namespace {

// The rows of a table once each, read a row at a time: rows equal cell by cell in canonical
// decomposition are duplicates. Only a compact key of each row kept is held (its cells'
// decompositions, each after its length, one after another in one buffer) and an open table of
// where those keys start: far less than the rows themselves.
std::string dedupe(std::string_view text, char delimiter) {
    std::string out;
    std::string keys;                  // every kept row's key, each after its length
    std::vector<std::uint32_t> slots;  // 1 + where a key starts in `keys`, 0 for a free slot
    std::size_t used = 0;
    std::string key;
    std::string decomposed;
    auto appendLength = [](std::string& to, std::size_t n) {
        do {
            to.push_back(static_cast<char>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
            n >>= 7;
        } while (n > 0);
    };
    auto keyAt = [&](std::uint32_t start) {
        std::size_t n = 0;
        std::size_t at = start;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(keys[at++]);
            n |= static_cast<std::size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        return std::string_view(keys).substr(at, n);
    };
    auto hash = [](std::string_view k) { return std::hash<std::string_view>{}(k); };
    auto place = [&](std::uint32_t start, std::size_t h) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
                slots[i] = start + 1;
                return;
            }
        }
    };
    bool header = true;
    bool any = false;
    CSV::forEachRow(text, delimiter, [&](std::span<const std::string> row) {
        if (header) {
            header = false;
            any = true;
            out = CSV::write(Table{Row(row.begin(), row.end())}, delimiter);
            return;
        }
        key.clear();
        appendLength(key, row.size());
        for (const auto& cell : row) {
            std::string_view canonical = cell;
            if (!unicode::isAscii(cell)) canonical = decomposed = unicode::nfd(cell);
            appendLength(key, canonical.size());
            key.append(canonical);
        }
        if (2 * (used + 1) > slots.size()) {
            std::vector<std::uint32_t> old(std::max<std::size_t>(1024, 2 * slots.size()), 0);
            old.swap(slots);
            for (const std::uint32_t s : old)
                if (s != 0) place(s - 1, hash(keyAt(s - 1)));
        }
        const std::size_t h = hash(key);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) break;
            if (keyAt(slots[i] - 1) == key) return;
        }
        if (keys.size() + key.size() + 8 > UINT32_MAX)
            throw ToolError::invalidInput("The table is too large to remove duplicates from.");
        const auto start = static_cast<std::uint32_t>(keys.size());
        appendLength(keys, key.size());
        keys.append(key);
        place(start, h);
        ++used;
        out += '\n';
        for (std::size_t f = 0; f < row.size(); ++f) {
            if (f > 0) out += delimiter;
            CSV::appendField(out, row[f], delimiter);
        }
    });
    if (!any) return {};
    return out;
}

}  // namespace

namespace {

// A row's cell at `position`, empty where the row is shorter.
std::string_view cellAt(const CSV::Fields& row, std::size_t position) {
    return position < row.size() ? row[position] : std::string_view();
}

// The header as the column references read it.
Row headerOf(const CSV::Fields& fields) {
    Row header;
    header.reserve(fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k) header.emplace_back(fields[k]);
    return header;
}

// A table's rows written as they are made, with the delimiter read: with a sink each is passed
// on, so a result as long as the table is never held beside it; without one they are the
// result, written into room for about the table's size.
class TableWriter {
  public:
    TableWriter(TextSink* sink, char delimiter, std::size_t expected)
        : out_(sink), delimiter_(delimiter) {
        out_.reserve(expected);
    }
    void row(const CSV::Fields& fields) {
        line_.clear();
        CSV::appendRow(line_, fields, delimiter_, first_);
        add();
    }
    void row(std::span<const std::string_view> cells) {
        line_.clear();
        CSV::appendRow(line_, cells, delimiter_, first_);
        add();
    }
    std::string finish() && { return std::move(out_).finish(); }

  private:
    void add() {
        first_ = false;
        out_.append(line_);
        pace_.check();
    }

    textrun::ResultWriter out_;
    char delimiter_;
    bool first_ = true;
    std::string line_;
    textrun::Pace pace_;
};

// The data rows in the order of one column, stably. The table is held as the place of each row in
// the text, with its key cell and the number that cell reads as; each row is read again where it
// lies when it is written.
std::string sortRows(std::string_view text, char delimiter, const Params& params, TextSink* sink) {
    Row header;
    bool first = true;
    std::size_t position = 0;
    bool descending = false;
    std::optional<unicode::StandardCollator> order;
    std::vector<std::size_t> places;  // each data row's begin and end in the text
    CSV::Fields keys;                 // each data row's key cell
    std::vector<double> numbers;      // what each key reads as, where numbers say it does
    std::vector<bool> isNumber;
    // A row a line at most: room made once rather than grown a doubling at a time.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    places.reserve(2 * lines);
    numbers.reserve(lines);
    isNumber.reserve(lines);
    keys.reserve(lines);
    CSV::forEachRowAt(
        text, delimiter, [&](const CSV::Fields& row, std::size_t begin, std::size_t end) {
            if (first) {
                first = false;
                header = headerOf(row);
                const auto column = CSVTool::column(params.string("column"), header);
                if (!column) throw ToolError::invalidInput("Pick a column by name or number.");
                position = *column;
                descending = params.flag("desc");
                // Canonically equivalent cells tie and keep their rows' order.
                const std::string localeId = DateFormat::userLocaleId();
                order.emplace(localeId.c_str(), unicode::StandardCollator::Ties::equal);
                return;
            }
            places.push_back(begin);
            places.push_back(end);
            const std::string_view key = cellAt(row, position);
            keys.push(key);
            const auto number = number::parseDouble(key);
            numbers.push_back(number.value_or(0));
            isNumber.push_back(number.has_value());
        });
    if (first) return {};
    auto compare = [&](std::size_t a, std::size_t b) -> int {
        if (isNumber[a] && isNumber[b])
            return numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
        return order->compare(keys[a], keys[b]);
    };
    std::vector<std::size_t> indexes(keys.size());
    for (std::size_t k = 0; k < indexes.size(); ++k) indexes[k] = k;
    CSV::stableSort(indexes, [&](std::size_t a, std::size_t b) {
        return descending ? compare(b, a) < 0 : compare(a, b) < 0;
    });
    keys = CSV::Fields();
    std::vector<double>().swap(numbers);
    std::vector<bool>().swap(isNumber);

    TableWriter out(sink, delimiter, text.size() + text.size() / 8);
    const std::vector<std::string_view> headerCells(header.begin(), header.end());
    out.row(headerCells);
    CSV::Fields row;
    for (const std::size_t k : indexes) {
        CSV::readRowAt(text, places[2 * k], places[2 * k + 1], delimiter, row);
        out.row(row);
    }
    return std::move(out).finish();
}

// The modes that keep or change rows one at a time, read and written a row at a time: only the
// row being read is held.
std::string filterRows(std::string_view text, char delimiter, const Params& params,
                       TextSink* sink) {
    const std::string needle = unicode::nfc(unicode::toLower(params.string("contains")));
    auto matches = [&](std::string_view cell) {
        return !needle.empty() &&
               unicode::nfc(unicode::toLower(cell)).find(needle) != std::string::npos;
    };
    std::optional<std::size_t> position;
    bool first = true;
    TableWriter out(sink, delimiter, text.size());
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields& row) {
        if (first) {
            first = false;
            position = CSVTool::column(params.string("column"), headerOf(row));
            out.row(row);
            return;
        }
        bool keep = false;
        if (position) {
            keep = *position < row.size() && matches(row[*position]);
        } else {
            for (std::size_t k = 0; k < row.size() && !keep; ++k) keep = matches(row[k]);
        }
        if (keep) out.row(row);
    });
    return std::move(out).finish();
}

std::string trimCells(std::string_view text, char delimiter, TextSink* sink) {
    bool first = true;
    std::vector<std::string_view> cells;
    TableWriter out(sink, delimiter, text.size());
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields& row) {
        if (first) {
            first = false;
            out.row(row);
            return;
        }
        cells.clear();
        for (std::size_t k = 0; k < row.size(); ++k) cells.push_back(whitespace::trim(row[k]));
        out.row(cells);
    });
    return std::move(out).finish();
}

std::string withoutEmptyRows(std::string_view text, char delimiter, TextSink* sink) {
    bool first = true;
    TableWriter out(sink, delimiter, text.size());
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields& row) {
        bool filled = first;
        for (std::size_t k = 0; k < row.size() && !filled; ++k)
            filled = !whitespace::trim(row[k]).empty();
        first = false;
        if (filled) out.row(row);
    });
    return std::move(out).finish();
}

std::string pickColumns(std::string_view text, char delimiter, const Params& params,
                        TextSink* sink) {
    std::vector<std::size_t> positions;
    // Many references against a wide header: each header name is folded once, not once per
    // reference.
    auto resolveAll = [&](const CSV::Fields& header) {
        std::unordered_map<std::string, std::size_t> byName;
        for (std::size_t k = header.size(); k-- > 0;) byName[unicode::caseFoldedKey(header[k])] = k;
        auto resolve = [&](std::string_view reference) -> std::optional<std::size_t> {
            const std::string_view trimmed = whitespace::trim(reference);
            if (auto named = byName.find(unicode::caseFoldedKey(trimmed)); named != byName.end())
                return named->second;
            if (auto n = readInteger(trimmed);
                n && *n >= 1 && static_cast<std::uint64_t>(*n) <= header.size()) {
                return static_cast<std::size_t>(*n - 1);
            }
            return std::nullopt;
        };
        const std::string& pick = params.string("pick");
        std::size_t start = 0;
        while (start <= pick.size()) {
            std::size_t end = pick.find(',', start);
            if (end == std::string::npos) end = pick.size();
            if (end > start) {
                if (auto position = resolve(std::string_view(pick).substr(start, end - start)))
                    positions.push_back(*position);
            }
            start = end + 1;
        }
        if (positions.empty())
            throw ToolError::invalidInput("List columns by name or number, separated by commas.");
    };
    // A column may repeat, so a short list of references can multiply a long table: the picked
    // cells are counted first, each with a share for its place beside its text, and a result
    // past the limit is refused before any of it is written. The count is skipped when even
    // every cell as long as the whole text could not reach the limit.
    constexpr std::uint64_t kCellShare = 32;
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    auto countPicked = [&](const CSV::Fields& row, std::uint64_t& size) {
        for (std::size_t position : positions) size += cellAt(row, position).size() + kCellShare;
        if (size > kMaxResultBytes)
            throw ToolError::invalidInput(
                "The result would be larger than 512 MB. Pick fewer columns.");
    };
    bool first = true;
    bool counting = false;
    std::uint64_t size = 0;
    std::vector<std::string_view> picked;
    TableWriter out(sink, delimiter, text.size());
    auto write = [&](const CSV::Fields& row) {
        picked.clear();
        for (std::size_t position : positions) picked.push_back(cellAt(row, position));
        out.row(picked);
    };
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields& row) {
        if (first) {
            first = false;
            resolveAll(row);
            counting =
                positions.size() * (text.size() + kCellShare * (lines + 1)) > kMaxResultBytes;
        }
        if (counting) {
            countPicked(row, size);
        } else {
            write(row);
        }
    });
    if (counting) CSV::forEachRowOf(text, delimiter, write);
    return std::move(out).finish();
}

}  // namespace

std::string CSVTool::run(const std::string& text, const std::string& mode,
                         const Params& params) const {
    const char delimiter = CSV::sniffDelimiter(text);
    if (mode == "dedupe") return dedupe(text, delimiter);
    if (mode == "profile") return profile(text, delimiter, textrun::resultSinkFor(*this));
    if (mode == "sort") return sortRows(text, delimiter, params, textrun::resultSinkFor(*this));
    if (mode == "filter") return filterRows(text, delimiter, params, textrun::resultSinkFor(*this));
    if (mode == "columns")
        return pickColumns(text, delimiter, params, textrun::resultSinkFor(*this));
    if (mode == "trim") return trimCells(text, delimiter, textrun::resultSinkFor(*this));
    if (mode == "empty") return withoutEmptyRows(text, delimiter, textrun::resultSinkFor(*this));
    // An empty table gives nothing whatever the mode.
    bool any = false;
    CSV::forEachRowOf(text, delimiter, [&](const CSV::Fields&) { any = true; });
    if (!any) return {};
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
