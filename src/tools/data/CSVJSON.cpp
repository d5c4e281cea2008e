#include "tools/data/CSVJSON.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "tools/data/CSV.hpp"
#include "tools/data/JsonElements.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    const auto in = [](const char* mode) { return std::set<std::string>{mode}; };
    return {.id = CSVJSON::kId,
            .title = "CSV ↔ JSON",
            .symbol = "tablecells",
            .layouts = {{.kind = ResultLayout::Kind::table, .modes = {"toCSV", "toTSV"}}},
            .category = ToolCategory::data,
            .summary = "Convert CSV to JSON and back. Detects , ; tab and | delimiters.",
            .keywords = {"convert", "csv", "json", "tsv", "table", "spreadsheet"},
            .modes = {{"toJSON", "CSV → JSON"},
                      {"toCSV", "JSON → CSV"},
                      {"toTSV", "CSV → TSV"},
                      {"toMarkdown", "CSV → Markdown table"},
                      {"toSQL", "CSV → SQL INSERT"}},
            .parameters = {ToolParameter::toggle("types", "Detect numbers and booleans", true,
                                                 in("toJSON")),
                           ToolParameter::text("table", "Table name", "my_table", "", in("toSQL"))},
            .sample = "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nChloe,35,Tokyo",
            .modeSamples = {{"toCSV", R"([{"name":"Ana","age":31},{"name":"Ben","age":27}])"}}};
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::int64_t> readInteger(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t n = 0;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// Optional sign, decimal digits with at most one point, an optional exponent, and a finite
// value: the only number forms SQL reads the same way strtod does.
bool isFiniteDecimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++exponent;
        }
        if (exponent == 0) return false;
    }
    if (i != s.size()) return false;
    const auto value = number::parseDouble(s);
    return value && std::isfinite(*value);
}

std::string jsonText(const Json& value, bool escapeSlashes) {
    Json::WriteOptions options;
    options.escapeSlashes = escapeSlashes;
    return value.write(options).value_or(std::string());
}

bool equalsIgnoringCase(std::string_view s, std::string_view lowerWord) {
    if (s.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// Whether the text is a 64-bit integer written the one way it is written back: no "+", no
// leading zero, no "-0".
bool isPlainInteger(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    const std::string_view digits = s.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 19 ||
        (digits[0] == '0' && (digits.size() > 1 || negative)))
        return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return digits.size() < 19 || digits <= (negative ? std::string_view("9223372036854775808")
                                                     : std::string_view("9223372036854775807"));
}

// The JSON text of CSVJSON::typed(field), written straight onto `out`.
void appendTyped(std::string& out, std::string_view field) {
    using namespace std::string_view_literals;
    if (isPlainInteger(field)) {
        out += field;
        return;
    }
    if (!field.empty() && field[0] != '.' && field.find('.') != std::string_view::npos) {
        // A number too large for a double stays text: JSON has no infinity.
        if (const auto x = number::parseDouble(field); x && appendJsonNumber(out, *x)) return;
    }
    if (equalsIgnoringCase(field, "true")) {
        out += "true"sv;
    } else if (equalsIgnoringCase(field, "false")) {
        out += "false"sv;
    } else if (field.empty() || equalsIgnoringCase(field, "null")) {
        out += "null"sv;
    } else {
        appendJsonString(out, field);
    }
}

// Reads the table a row at a time and writes each record as it goes, passed on as it is made
// where there is a sink: neither the table nor any value is held, nor the result, several times
// the table's size.
std::string toJSON(std::string_view text, bool types, TextSink* sink) {
    using namespace std::string_view_literals;
    // Each member line written for a column: indent, key and separator.
    std::vector<std::string> keys;
    // Equal header fields all show the value of the last column of that name.
    std::vector<std::size_t> source;
    textrun::ResultWriter result(sink);
    std::string out;  // the record being written
    bool header = true;
    std::size_t rows = 0;
    CSV::forEachRow(text, std::nullopt, [&](std::span<const std::string> row) {
        if (header) {
            header = false;
            // The last column of each name, found in one pass whatever the width.
            std::unordered_map<std::string_view, std::size_t> last;
            last.reserve(row.size());
            for (std::size_t i = 0; i < row.size(); ++i) last[row[i]] = i;
            for (std::size_t i = 0; i < row.size(); ++i) {
                std::string key = "    ";
                appendJsonString(key, row[i], true);
                key += ": ";
                keys.push_back(std::move(key));
                source.push_back(last[row[i]]);
            }
            // Each line of the input gives a record's lines of keys and a little more than
            // its values: one reservation covers most tables.
            std::size_t keyBytes = 16;
            for (const auto& key : keys) keyBytes += key.size() + 8;
            const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            result.reserve(text.size() + text.size() / 8 + (lines + 1) * keyBytes);
            result.append("[\n");
            return;
        }
        out.clear();
        if (rows++ > 0) out += ",\n"sv;
        out += "  {\n"sv;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0) out += ",\n"sv;
            out += keys[i];
            const std::string_view field =
                source[i] < row.size() ? std::string_view(row[source[i]]) : std::string_view();
            if (types) {
                appendTyped(out, field);
            } else {
                appendJsonString(out, field);
            }
        }
        out += "\n  }"sv;
        result.append(out);
    });
    if (header) return "[]";
    result.append("\n]");
    return std::move(result).finish();
}

std::string cellText(const Json& value) {
    if (value.isNull()) return {};
    if (const auto* s = value.string()) return *s;
    if (const bool* b = value.boolean()) return *b ? "true" : "false";
    if (const std::int64_t* whole = value.integer()) return std::to_string(*whole);
    if (const std::string* digits = value.bigInteger()) return *digits;
    if (const double* x = value.number()) return cformat::general(*x, 16);
    return jsonText(value, true);
}

// The first-seen order of keys, each record's keys sorted, indexed for finding a column by key.
struct Columns {
    std::vector<std::string> header;
    std::unordered_map<std::string, std::size_t> index;

    void add(const Json::Object& record) {
        std::vector<std::string_view> keys;
        keys.reserve(record.size());
        for (const auto& member : record) keys.push_back(member.first);
        std::sort(keys.begin(), keys.end());
        for (const auto key : keys) {
            if (index.try_emplace(std::string(key), header.size()).second) header.emplace_back(key);
        }
    }
};

// Writes one record's line, its cells in the columns' order.
void appendRecord(std::string& out, const Json::Object& record, const Columns& columns,
                  std::vector<const Json*>& values) {
    values.assign(columns.header.size(), nullptr);
    // A key given twice shows its last value.
    for (const auto& member : record) values[columns.index.at(member.first)] = &member.second;
    out += '\n';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        CSV::appendField(out, values[i] ? cellText(*values[i]) : std::string(), ',');
    }
}

// The CSV of a document that is an array of objects, read one record at a time, twice (the
// columns first, then the lines): only one record is ever built. Nothing when the text is not
// such an array (or reads only as a whole: a key repeated); the caller then reads it whole,
// which also says what is wrong with it.
std::optional<std::string> toCSVByRecord(std::string_view text) {
    const auto json = Json::rewrite(text, false, Json::WriteOptions{});
    if (!json) return std::nullopt;
    auto record = [](std::string_view element) {
        auto value = Json::parse(element);
        if (!value || !value->isObject())
            throw ToolError::invalidInput("Expected an array of objects.");
        return std::move(*value);
    };
    Columns columns;
    if (!jsonelements::forEach(*json,
                               [&](std::string_view e) { columns.add(*record(e).object()); }))
        return std::nullopt;
    std::string out = CSV::write(CSV::Table{columns.header}, ',');
    std::vector<const Json*> values;
    jsonelements::forEach(*json, [&](std::string_view e) {
        appendRecord(out, *record(e).object(), columns, values);
    });
    return out;
}

std::string toCSV(const std::string& text) {
    if (auto out = toCSVByRecord(text)) return std::move(*out);
    const auto document = Json::parse(text);
    if (!document || !(document->isArray() || document->isObject()))
        throw ToolError::invalidInput("Invalid JSON.");
    std::vector<const Json::Object*> records;
    if (const auto* items = document->array()) {
        for (const auto& item : *items) {
            if (!item.isObject()) throw ToolError::invalidInput("Expected an array of objects.");
            records.push_back(item.object());
        }
    } else {
        records.push_back(document->object());
    }
    if (records.empty()) throw ToolError::invalidInput("Expected an array of objects.");
    Columns columns;
    for (const auto* record : records) columns.add(*record);
    // The records are written as they are read from the document: no table of their cells is
    // held beside it.
    std::string out = CSV::write(CSV::Table{columns.header}, ',');
    std::vector<const Json*> values;
    for (const auto* record : records) appendRecord(out, *record, columns, values);
    return out;
}

void appendMarkdownCell(std::string& out, std::string_view field) {
    for (char c : field) {
        if (c == '|') out += '\\';
        out += c;
    }
}

void appendSqlLiteral(std::string& out, std::string_view field) {
    if (field.empty()) {
        out += "NULL";
        return;
    }
    const bool leadingZero = field[0] == '0' && field != "0" && !field.starts_with("0.");
    if (isFiniteDecimal(field) && !leadingZero) {
        out += field;
        return;
    }
    out += '\'';
    for (char c : field) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
}

// A data row's field for the header column at `i`, empty where the row is shorter.
std::string_view fieldAt(const CSV::Fields& row, std::size_t i) {
    return i < row.size() ? row[i] : std::string_view();
}

// The conversions of a table to another table's text: the table is read a row at a time and
// each row's line written as it is read, passed on as it is made where there is a sink, so that
// neither the table nor the result is held whole beside the text. `begin` writes what comes
// before the first data row (given the header) and `row` a data row's line after it; `end`
// what follows the last, given whether there were data rows.
template <class Begin, class Row, class End>
std::string convertRows(std::string_view text, TextSink* sink, std::size_t expected, Begin begin,
                        Row row, End end) {
    textrun::ResultWriter out(sink);
    out.reserve(expected);
    std::string line;
    std::size_t rows = 0;
    textrun::Pace pace;
    CSV::forEachRowOf(text, std::nullopt, [&](const CSV::Fields& fields) {
        pace.check();
        line.clear();
        if (rows++ == 0) {
            begin(line, fields);
        } else {
            row(line, fields, rows - 1);
        }
        out.append(line);
    });
    line.clear();
    if (rows > 0) end(line, rows > 1);
    out.append(line);
    return std::move(out).finish();
}

std::string toTSV(std::string_view text, TextSink* sink) {
    auto write = [](std::string& line, const CSV::Fields& fields, bool first) {
        CSV::appendRow(line, fields, '\t', first);
    };
    return convertRows(
        text, sink, text.size() + text.size() / 8,
        [&](std::string& line, const CSV::Fields& header) { write(line, header, true); },
        [&](std::string& line, const CSV::Fields& row, std::size_t) { write(line, row, false); },
        [](std::string&, bool) {});
}

std::string toMarkdown(std::string_view text, TextSink* sink) {
    std::size_t width = 0;
    auto appendLine = [&](std::string& out, const CSV::Fields& row) {
        out += "| ";
        for (std::size_t i = 0; i < width; ++i) {
            if (i > 0) out += " | ";
            appendMarkdownCell(out, fieldAt(row, i));
        }
        out += " |";
    };
    return convertRows(
        text, sink, text.size() + text.size() / 2,
        [&](std::string& line, const CSV::Fields& header) {
            width = header.size();
            appendLine(line, header);
            line += "\n|";
            for (std::size_t i = 0; i < width; ++i) line += i > 0 ? "| --- " : " --- ";
            line += "|";
        },
        [&](std::string& line, const CSV::Fields& row, std::size_t) {
            line += '\n';
            appendLine(line, row);
        },
        [](std::string&, bool) {});
}

// Nothing for a table without data rows: the statement's first line waits for the first row.
std::string toSQL(std::string_view text, const std::string& table, TextSink* sink) {
    std::string statement;
    std::size_t width = 0;
    return convertRows(
        text, sink, text.size() + text.size() / 2,
        [&](std::string&, const CSV::Fields& header) {
            width = header.size();
            statement = "INSERT INTO " + table + " (";
            for (std::size_t i = 0; i < width; ++i) {
                if (i > 0) statement += ", ";
                statement += '"';
                for (char c : header[i]) {
                    if (c == '"') statement += '"';
                    statement += c;
                }
                statement += '"';
            }
            statement += ") VALUES\n  ";
        },
        [&](std::string& line, const CSV::Fields& row, std::size_t r) {
            if (r == 1) {
                line += statement;
            } else {
                line += ",\n  ";
            }
            line += "(";
            for (std::size_t i = 0; i < width; ++i) {
                if (i > 0) line += ", ";
                appendSqlLiteral(line, fieldAt(row, i));
            }
            line += ")";
        },
        [](std::string& line, bool anyRow) {
            if (anyRow) line += ";";
        });
}

}  // namespace

CSVJSON::CSVJSON() : TextTool(makeDeclaration()) {}

Json CSVJSON::typed(std::string_view field) {
    if (const auto n = readInteger(field); n && std::to_string(*n) == field) return Json(*n);
    if (!field.empty() && field[0] != '.' && field.find('.') != std::string_view::npos) {
        // A number too large for a double stays text: JSON has no infinity.
        if (const auto x = number::parseDouble(field); x && std::isfinite(*x)) return Json(*x);
    }
    const std::string low = lower(field);
    if (low == "true" || low == "false") return Json(low == "true");
    if (low.empty() || low == "null") return Json();
    return Json(std::string(field));
}

std::string CSVJSON::run(const std::string& text, const std::string& mode,
                         const Params& params) const {
    if (mode == "toCSV") return toCSV(text);
    if (mode != "toJSON" && mode != "toTSV" && mode != "toMarkdown" && mode != "toSQL")
        throw ToolError::unknownMode(mode);
    TextSink* const sink = textrun::resultSinkFor(*this);
    if (mode == "toJSON") return toJSON(text, params.flag("types"), sink);
    if (mode == "toTSV") return toTSV(text, sink);
    if (mode == "toMarkdown") return toMarkdown(text, sink);
    return toSQL(text, params.string("table"), sink);
}

}  // namespace quorvant
