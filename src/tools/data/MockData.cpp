/*
 * Generates random user records and writes them as a JSON array, a CSV table or one SQL INSERT.
 * The run method checks the mode, makes all records in memory with makeRecord, then formats them
 * in the branch for that mode; the input text is not used. A record is an array of variants
 * without names, so kFields and makeRecord's return list must keep the same order and length: all
 * three outputs pair them by position. The variant's type decides how a value is written, quoted
 * or bare.
 */
#include "tools/data/MockData.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <variant>

#include "core/guide/ParamTune.hpp"
#include "core/json/Json.hpp"
#include "platform/random/Random.hpp"
#include "tools/data/CSV.hpp"

namespace quorvant {

namespace {

// The slider spans 1 to 500 while the declared parameter goes up to 5000, so larger counts come
// from the 1000 preset or a value given directly.
std::vector<ParamTuning> mockTuning() {
    using namespace tune;
    return {
        {{"rows"},
         [](ParamTune& r) {
             r.slider(1, 500).presets({{"10", 10}, {"100", 100}, {"1000", 1000}});
         }},
    };
}

ToolDeclaration makeDeclaration() {
    return {.id = MockData::kId,
            .title = "Mock data",
            .symbol = "person.crop.rectangle.stack",
            .layouts = {{.kind = ResultLayout::Kind::table, .modes = {"csv"}}},
            .category = ToolCategory::data,
            .summary = "Fake people, emails, companies and addresses as JSON, CSV or SQL.",
            .keywords = {"fake", "dummy", "test data", "generate", "random users", "seed"},
            .modes = {{"json", "JSON"}, {"csv", "CSV"}, {"sql", "SQL"}},
            .parameters = {ToolParameter::number("rows", "Rows", 10, 1, 5000, 1)},
            .tuning = mockTuning(),
            .generatesAgain = true};
}

// The declared size of this table and those below must equal the number of entries: spare room
// would be filled with empty views, which pick could then return.
constexpr std::array<std::string_view, 25> kFirstNames = {
    "Ava",  "Liam",  "Maya", "Noah",  "Zara",  "Ethan", "Isla", "Arjun", "Mia",
    "Leo",  "Sofia", "Kai",  "Amara", "Lucas", "Priya", "Omar", "Chloe", "Diego",
    "Hana", "Felix", "Nina", "Ravi",  "Elena", "Theo",  "Yuki"};
constexpr std::array<std::string_view, 20> kSurnames = {
    "Patel", "Kim",    "Garcia", "Smith",  "Nguyen",    "Müller", "Rossi",
    "Sato",  "Okafor", "Silva",  "Cohen",  "Johansson", "Khan",   "Dubois",
    "Novak", "Haddad", "Mendes", "Larsen", "Ivanova",   "Walker"};
constexpr std::array<std::string_view, 12> kCompanies = {
    "Brightwater Goods", "Meridian Crafts", "Blue Harbor",  "Quantum Pine",
    "Lumen & Co",        "Orbit Works",     "Redwood Data", "Cobalt Systems",
    "Silver Fern",       "Atlas Foods",     "Kite Studio",  "Nimbus Health"};
constexpr std::array<std::string_view, 8> kStreets = {
    "Maple St", "Oak Ave", "Harbor Rd", "Sunset Blvd", "King St", "Elm Way", "River Ln", "Park Pl"};
constexpr std::array<std::string_view, 10> kCities = {"Berlin", "Austin", "Toronto", "Melbourne",
                                                      "Pune",   "Lisbon", "Osaka",   "Nairobi",
                                                      "Oslo",   "Bogotá"};
constexpr std::array<std::string_view, 11> kFields = {"id",      "first_name", "last_name", "email",
                                                      "company", "phone",      "street",    "city",
                                                      "age",     "active",     "created_at"};
// Reserved for documentation examples, so no made-up address reaches a real mailbox.
constexpr std::string_view kDomain = "example.com";
// Seconds in 730 days of 86,400 seconds.
constexpr double kTwoYears = 63072000.0;

// The table's size is deduced from its type, so the index follows the table when entries are
// added.
template <std::size_t N>
std::string pick(const std::array<std::string_view, N>& table) {
    return std::string(table[random::below(N)]);
}

// Both ends are included: for 18 and 80 the span is 63, the draw gives 0 to 62 and the result is
// 18 to 80. Needs low <= high.
std::int64_t between(std::int64_t low, std::int64_t high) {
    return low +
           static_cast<std::int64_t>(random::below(static_cast<std::uint64_t>(high - low + 1)));
}

// Lower case without diacritics for the Latin letters the name tables hold.
std::string mailPart(std::string_view name) {
    // Each key is a UTF-8 sequence of more than one byte, compared as a whole at the current
    // position. "Müller" becomes "muller": the two bytes of ü give one u. A letter missing here is
    // copied byte by byte unchanged, so a new accented letter in the name tables needs an entry.
    static constexpr std::pair<std::string_view, char> folds[] = {
        {"ü", 'u'}, {"Ü", 'u'}, {"ö", 'o'}, {"Ö", 'o'}, {"ä", 'a'}, {"Ä", 'a'}, {"á", 'a'},
        {"é", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ú", 'u'}, {"ñ", 'n'}, {"ç", 'c'}, {"è", 'e'},
        {"à", 'a'}, {"ø", 'o'}, {"å", 'a'}, {"ã", 'a'}, {"õ", 'o'}, {"ê", 'e'}, {"ô", 'o'}};
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        bool folded = false;
        for (const auto& [from, to] : folds) {
            if (name.substr(i, from.size()) == from) {
                out += to;
                i += from.size();
                folded = true;
                break;
            }
        }
        if (folded) continue;
        const char c = name[i++];
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// The trailing Z states UTC, which is why gmtime_r is used and not the local time. The text takes
// 20 characters and its terminator, well within the buffer.
std::string isoTime(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

using Value = std::variant<std::int64_t, bool, std::string>;

std::array<Value, 11> makeRecord(std::int64_t id) {
    std::string first = pick(kFirstNames);
    std::string last = pick(kSurnames);
    const std::int64_t mailNumber = between(1, 99);
    std::string company = pick(kCompanies);
    char phone[16];
    // Zero-padded to four digits, so 42 gives +1-555-0042. That is 11 characters and a terminator
    // in a buffer of 16.
    std::snprintf(phone, sizeof phone, "+1-555-%04d", static_cast<int>(between(0, 9999)));
    const std::int64_t streetNumber = between(1, 9999);
    std::string street = std::to_string(streetNumber) + " " + pick(kStreets);
    std::string city = pick(kCities);
    const std::int64_t age = between(18, 80);
    const bool active = random::below(2) == 1;
    // A uniform real span: 53 random bits scaled to [0, two years].
    const double fraction = static_cast<double>(random::below(std::uint64_t{1} << 53)) /
                            static_cast<double>((std::uint64_t{1} << 53) - 1);
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // The fraction runs from 0 to 1 with both ends possible, so the moment lies between now and
    // 730 days ago, never in the future; 0.5 gives 31,536,000 seconds, or 365 days, back.
    const auto created = now - static_cast<std::time_t>(fraction * kTwoYears);
    // Built from the same first and last name as the record's own fields. The number from 1 to 99
    // makes equal names less likely to share an address but does not make it unique.
    std::string email = mailPart(first) + "." + mailPart(last) + std::to_string(mailNumber) + "@" +
                        std::string(kDomain);
    // Same order as kFields; a field added or moved here must be added or moved there too, and the
    // array sizes changed with it.
    return {Value{id},
            Value{first},
            Value{last},
            Value{email},
            Value{company},
            Value{std::string(phone)},
            Value{street},
            Value{city},
            Value{age},
            Value{active},
            Value{isoTime(created)}};
}

// Integers as digits, booleans as the words true and false, strings untouched. The CSV branch uses
// it for all fields, sqlText for those that are not strings.
std::string plainText(const Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return std::get<std::string>(v);
}

// Strings go in single quotes with inner ones doubled, so it's becomes 'it''s'; numbers and
// booleans stay bare.
std::string sqlText(const Value& v) {
    const auto* s = std::get_if<std::string>(&v);
    if (!s) return plainText(v);
    std::string out = "'";
    for (char c : *s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace

MockData::MockData() : TextTool(makeDeclaration(), false) {}

// Rejecting undeclared modes first is what lets the SQL code at the end go without a test of its
// own: whatever is neither json nor csv lands there. A new declared mode needs its own branch
// before it.
std::string MockData::run(const std::string&, const std::string& mode, const Params& params) const {
    if (!hasMode(mode)) throw ToolError::unknownMode(mode);
    // The SQL form relies on at least one row, the declared minimum: with none, the statement
    // would have no values after VALUES.
    const std::int64_t n = clampedInteger(params, "rows");
    std::vector<std::array<Value, 11>> records;
    records.reserve(static_cast<std::size_t>(n));
    for (std::int64_t id = 1; id <= n; ++id) records.push_back(makeRecord(id));

    if (mode == "json") {
        Json::Array items;
        for (const auto& record : records) {
            Json::Object members;
            for (std::size_t i = 0; i < kFields.size(); ++i) {
                const Value& v = record[i];
                // Each alternative is unpacked into its own Json constructor, so ids and ages come
                // out as JSON numbers and active as a JSON boolean, not as strings.
                Json value = std::holds_alternative<std::int64_t>(v)
                                 ? Json(std::get<std::int64_t>(v))
                             : std::holds_alternative<bool>(v) ? Json(std::get<bool>(v))
                                                               : Json(std::get<std::string>(v));
                members.emplace_back(std::string(kFields[i]), std::move(value));
            }
            items.emplace_back(std::move(members));
        }
        Json::WriteOptions options;
        options.pretty = true;
        options.sortedKeys = true;
        // The result is dereferenced without a test because the records hold integers, booleans
        // and strings, and no Infinity or NaN that JSON has no form for. Sorted keys put active
        // first, so members do not follow kFields here as the CSV and SQL columns do.
        return *Json(std::move(items)).write(options);
    }
    if (mode == "csv") {
        CSV::Table table;
        // The header row; the data rows below it follow the same column order.
        table.emplace_back(kFields.begin(), kFields.end());
        for (const auto& record : records) {
            CSV::Row row;
            for (const auto& v : record) row.push_back(plainText(v));
            table.push_back(std::move(row));
        }
        return CSV::write(table, ',');
    }
    std::string out = "INSERT INTO users (";
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (i > 0) out += ", ";
        out += kFields[i];
    }
    out += ") VALUES\n";
    // Separators go before each row but the first, so no comma is left before the closing
    // semicolon.
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (r > 0) out += ",\n";
        out += "  (";
        for (std::size_t i = 0; i < records[r].size(); ++i) {
            if (i > 0) out += ", ";
            out += sqlText(records[r][i]);
        }
        out += ")";
    }
    return out + ";";
}

}  // namespace quorvant
