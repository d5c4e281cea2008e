// Delimiter-separated text. The reader walks bytes, but treats a quote or delimiter that a
// neighbouring mark joins into a larger character as an ordinary character, and CR LF as one
// line break, so it reads user-perceived characters as people see them.
#include "tools/data/CSV.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "core/tool/TextRunStop.hpp"
#include "platform/unicode/Segments.hpp"

namespace quorvant {

namespace {

// Whether the byte at `i`, equal to the ASCII character asked about, is that character on its own.
bool isCharacter(std::string_view text, std::size_t i, char c) {
    if (c == '\t' || c == '\n' || c == '\r') return true;  // controls never join their neighbours
    return unicode::standsAlone(text, i);
}

// Whether the quote at `i` is a quoting mark rather than part of a quote-with-accent character.
// Only what follows counts: a quoted field may end in a character that joins whatever comes next,
// and its closing quote must still close it.
bool isQuoteMark(std::string_view text, std::size_t i) {
    return text[i] == '"' && !unicode::extendsAt(text, i + 1);
}

}  // namespace

char CSV::sniffDelimiter(std::string_view text) {
    constexpr std::array<char, 4> candidates{',', ';', '\t', '|'};
    std::array<std::size_t, 4> counts{};
    // Each byte is looked up once; only the candidates' own bytes are looked at further.
    std::array<std::uint8_t, 256> slot{};
    for (std::size_t k = 0; k < candidates.size(); ++k)
        slot[static_cast<unsigned char>(candidates[k])] = static_cast<std::uint8_t>(k + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (const std::uint8_t k = slot[static_cast<unsigned char>(c)];
            k && isCharacter(text, i, c))
            ++counts[k - 1];
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < candidates.size(); ++k) {
        if (counts[k] > counts[best]) best = k;
    }
    return candidates[best];
}

namespace {

// Builds the whole table, moving each field into its row.
class TableSink {
  public:
    explicit TableSink(std::size_t rowsHint) { table.reserve(rowsHint); }
    std::string& field() { return field_; }
    void endField() {
        row_.push_back(std::move(field_));
        field_.clear();
    }
    void endRow(std::size_t, std::size_t) {
        endField();
        const std::size_t width = row_.size();
        if (!(width == 1 && row_.front().empty())) table.push_back(std::move(row_));
        row_.clear();
        // Rows tend to share a width: one allocation per row instead of several.
        row_.reserve(width);
    }
    CSV::Table table;

  private:
    CSV::Row row_;
    std::string field_;
};

// Hands each row to a callback and reuses its fields' memory for the next row.
class RowSink {
  public:
    explicit RowSink(const std::function<void(std::span<const std::string>)>& onRow)
        : onRow_(onRow), fields_(1) {}
    std::string& field() { return fields_[count_]; }
    void endField() {
        if (++count_ == fields_.size()) fields_.emplace_back();
        fields_[count_].clear();
    }
    void endRow(std::size_t, std::size_t) {
        endField();
        if (!(count_ == 1 && fields_[0].empty())) onRow_({fields_.data(), count_});
        count_ = 0;
        fields_[0].clear();
    }

  private:
    const std::function<void(std::span<const std::string>)>& onRow_;
    std::vector<std::string> fields_;
    std::size_t count_ = 0;
};

}  // namespace

// Appends each field to the row's one buffer: the field being read is the buffer's tail. Each
// row is handed to `deliver` with where it lies in the text read.
template <class Deliver>
class FieldsSink {
  public:
    explicit FieldsSink(Deliver deliver) : deliver_(std::move(deliver)) {
        tail_.buffer = &row_.bytes_;
    }
    // The field being read, with the few operations the reader asks of a string.
    struct Tail {
        std::string* buffer = nullptr;
        std::size_t start = 0;
        void append(std::string_view piece) { buffer->append(piece); }
        Tail& operator+=(char c) {
            buffer->push_back(c);
            return *this;
        }
        bool empty() const { return buffer->size() == start; }
        std::size_t size() const { return buffer->size() - start; }
        char back() const { return buffer->back(); }
        void pop_back() { buffer->pop_back(); }
        void resize(std::size_t n) { buffer->resize(start + n); }
        int compare(std::size_t at, std::size_t n, std::string_view with) const {
            return std::string_view(*buffer).substr(start + at, n).compare(with);
        }
    };
    Tail& field() { return tail_; }
    void endField() {
        row_.ends_.push_back(row_.bytes_.size());
        tail_.start = row_.bytes_.size();
    }
    void endRow(std::size_t begin, std::size_t end) {
        endField();
        if (!(row_.size() == 1 && row_.bytes_.empty())) deliver_(row_, begin, end);
        row_.clear();
        tail_.buffer = &row_.bytes_;
        tail_.start = 0;
    }

  private:
    Deliver deliver_;
    CSV::Fields row_;
    Tail tail_;
};

namespace {

template <class Sink>
void readRows(std::string_view text, char delim, Sink& sink) {
    const std::size_t n = text.size();
    // The last row must end in a line feed of its own; CR LF is a different character.
    const bool endsInCrLf = n >= 2 && text.substr(n - 2) == "\r\n";
    const bool addsLineFeed = n == 0 || text.back() != '\n' || endsInCrLf;

    std::array<bool, 256> special{};
    for (char c : {'"', '\n', '\r', delim}) special[static_cast<unsigned char>(c)] = true;

    auto* field = &sink.field();
    bool inQuotes = false;
    // A long table is read in a few seconds: a stopped run ends within a moment.
    textrun::Pace pace;
    auto endField = [&] {
        sink.endField();
        field = &sink.field();
    };
    // Where the row being read began: after the last line break that ended one.
    std::size_t rowBegin = 0;
    auto endRow = [&](std::size_t end) {
        sink.endRow(rowBegin, end);
        rowBegin = end;
        field = &sink.field();
    };

    std::size_t i = 0;
    while (i < n) {
        pace.check();
        const char c = text[i];
        if (!special[static_cast<unsigned char>(c)]) {
            std::size_t j = i + 1;
            while (j < n && !special[static_cast<unsigned char>(text[j])]) ++j;
            field->append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (inQuotes) {
            if (isQuoteMark(text, i)) {
                if (i + 1 < n && isQuoteMark(text, i + 1)) {
                    *field += '"';
                    i += 2;
                } else {
                    inQuotes = false;
                    ++i;
                }
                continue;
            }
            *field += c;
            ++i;
            continue;
        }
        if (c == '"' && field->empty()) {
            // Opens a quoted field even when an accent follows: the field starts with that accent.
            inQuotes = true;
            ++i;
        } else if (c == delim && isCharacter(text, i, delim)) {
            endField();
            ++i;
        } else if (c == '\n') {
            endRow(i + 1);
            ++i;
        } else if (c == '\r') {
            if (i + 1 < n && text[i + 1] == '\n') {
                endRow(i + 2);
                i += 2;
            } else {
                ++i;  // a lone carriage return is not a line break
            }
        } else {
            *field += c;
            ++i;
        }
    }

    if (inQuotes) {
        // A quote that is never closed keeps what follows it as the last field, so one stray
        // quote never loses rows. The text's final line break ends that row, not the field.
        if (!addsLineFeed && !field->empty() && field->back() == '\n') field->pop_back();
        if (addsLineFeed && endsInCrLf && field->size() >= 2 &&
            field->compare(field->size() - 2, 2, "\r\n") == 0) {
            field->resize(field->size() - 2);
        }
        endRow(n);
    } else if (addsLineFeed) {
        endRow(n);
    }
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

}  // namespace

CSV::Table CSV::parse(std::string_view input, std::optional<char> delimiter) {
    const std::string_view text = withoutByteOrderMark(input);
    const char delim = delimiter ? *delimiter : sniffDelimiter(text);
    // One row per line at most (quoted line breaks only lower the count): no regrowth.
    // Capped, since empty or quoted lines hold no row of their own.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    TableSink sink(std::min(lines, text.size() / 16) + 1);
    readRows(text, delim, sink);
    return std::move(sink.table);
}

void CSV::forEachRowOf(std::string_view input, std::optional<char> delimiter,
                       const std::function<void(const Fields&)>& onRow) {
    const std::string_view text = withoutByteOrderMark(input);
    FieldsSink sink([&](const Fields& row, std::size_t, std::size_t) { onRow(row); });
    readRows(text, delimiter ? *delimiter : sniffDelimiter(text), sink);
}

void CSV::forEachRowAt(
    std::string_view input, std::optional<char> delimiter,
    const std::function<void(const Fields&, std::size_t begin, std::size_t end)>& onRow) {
    const std::string_view text = withoutByteOrderMark(input);
    const std::size_t skipped = input.size() - text.size();
    FieldsSink sink([&](const Fields& row, std::size_t begin, std::size_t end) {
        onRow(row, skipped + begin, skipped + end);
    });
    readRows(text, delimiter ? *delimiter : sniffDelimiter(text), sink);
}

// A row begins where the reader stands afresh, outside quotes, after a line break (which nothing
// joins): read on its own it reads as it did within the text. Its end is the text's end or just
// after its line break, where the reader ends any text the same way.
void CSV::readRowAt(std::string_view text, std::size_t begin, std::size_t end, char delimiter,
                    Fields& row) {
    row.clear();
    FieldsSink sink([&](Fields& read, std::size_t, std::size_t) { std::swap(row, read); });
    readRows(text.substr(begin, end - begin), delimiter, sink);
}

void CSV::forEachRow(std::string_view input, std::optional<char> delimiter,
                     const std::function<void(std::span<const std::string>)>& onRow) {
    const std::string_view text = withoutByteOrderMark(input);
    RowSink sink(onRow);
    readRows(text, delimiter ? *delimiter : sniffDelimiter(text), sink);
}

namespace {

void appendFieldTo(std::string& out, std::string_view value, char delimiter, bool quote = false) {
    // Bare, a leading quote would open a quoted field, a leading accent would join the delimiter
    // before it and a trailing prepended mark the one after it: each would read back differently.
    quote = quote || value.starts_with('"') || unicode::extendsAt(value, 0) ||
            unicode::prependsAt(value, value.size());
    for (std::size_t i = 0; i < value.size() && !quote; ++i) {
        char c = value[i];
        if (c == '\n' || c == '\r') quote = true;
        if (c == '"' && isQuoteMark(value, i)) quote = true;
        if (c == delimiter && isCharacter(value, i, c)) quote = true;
    }
    if (!quote) {
        out.append(value);
        return;
    }
    out += '"';
    for (std::size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        if (isQuoteMark(value, i)) out += '"';
    }
    out += '"';
}

}  // namespace

void CSV::appendField(std::string& out, std::string_view value, char delimiter) {
    appendFieldTo(out, value, delimiter);
}

std::string CSV::field(std::string_view value, char delimiter) {
    std::string out;
    appendFieldTo(out, value, delimiter);
    return out;
}

std::string CSV::write(const Table& table, char delimiter) {
    std::vector<const Row*> rows;
    rows.reserve(table.size());
    for (const Row& row : table) rows.push_back(&row);
    return writeRows(rows, delimiter);
}

namespace {

// A row added to `out` as write adds it: `cell(f)` gives its field f.
template <class Cell>
void appendRowOf(std::string& out, std::size_t width, Cell cell, char delimiter, bool first) {
    if (!first) out += '\n';
    for (std::size_t f = 0; f < width; ++f) {
        if (f > 0) out += delimiter;
        const std::string_view value = cell(f);
        // A byte-order mark at the very start would be dropped on reading: quoted, it stays.
        const bool startsText = first && f == 0 && value.starts_with("\xEF\xBB\xBF");
        appendFieldTo(out, value, delimiter, startsText);
    }
}

}  // namespace

void CSV::appendRow(std::string& out, std::span<const std::string_view> row, char delimiter,
                    bool first) {
    appendRowOf(
        out, row.size(), [&](std::size_t f) { return row[f]; }, delimiter, first);
}

void CSV::appendRow(std::string& out, const Fields& row, char delimiter, bool first) {
    appendRowOf(
        out, row.size(), [&](std::size_t f) { return row[f]; }, delimiter, first);
}

std::string CSV::writeRows(const std::vector<const Row*>& rows, char delimiter) {
    std::size_t size = 0;
    for (const Row* row : rows) {
        for (const auto& f : *row) size += f.size() + 1;
        ++size;
    }
    std::string out;
    out.reserve(size + size / 8);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = *rows[r];
        appendRowOf(
            out, row.size(), [&](std::size_t f) { return std::string_view(row[f]); }, delimiter,
            r == 0);
    }
    return out;
}

void CSV::stableSort(std::vector<std::size_t>& items,
                     const std::function<bool(std::size_t, std::size_t)>& before) {
    std::vector<std::size_t> buffer(items.size());
    textrun::Pace pace;
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, items.size());
            const std::size_t hi = std::min(lo + 2 * width, items.size());
            std::size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                pace.check();
                buffer[out++] = before(items[b], items[a]) ? items[b++] : items[a++];
            }
            while (a < mid) buffer[out++] = items[a++];
            while (b < hi) buffer[out++] = items[b++];
        }
        items.swap(buffer);
    }
}

}  // namespace quorvant
