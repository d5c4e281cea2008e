/*
 * Drives the mock data tool through one helper and checks its CSV, JSON and SQL output. The
 * records are random, so the tests pin row counts, field shapes and ranges instead of exact
 * values. CSV is parsed back into rows and JSON into values, while SQL is compared as text at its
 * start, its end and the seam between two records.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/json/Json.hpp"
#include "tools/data/CSV.hpp"
#include "tools/data/MockData.hpp"

using namespace quorvant;

namespace {

std::string run(const std::string& mode, const std::string& rows) {
    MockData tool;
    return tool.run("", mode, tool.mergedParams({{"rows", rows}}));
}

// Adds one because the output has no final newline: a header and ten records hold ten breaks,
// which makes eleven lines.
std::size_t lineCount(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
}

TEST(MockDataTest, RowCountsAreBounded) {
    const struct {
        const char* rows;
        std::size_t records;
    } cases[] = {{"0", 1},      {"-3", 1},  {"", 1},         {"word", 1}, {"5001", 5000},
                 {"1e9", 5000}, {"2.5", 3}, {"1,000", 1000}, {"10", 10}};
    // One line comes on top of the records in both modes, the header in CSV and the INSERT line in
    // SQL. Counts that are zero, negative, empty or not numeric give one record, larger ones stop
    // at 5000, and "1,000" is read with its comma as grouping.
    for (const auto& c : cases) {
        EXPECT_EQ(lineCount(run("csv", c.rows)), c.records + 1) << c.rows;
        EXPECT_EQ(lineCount(run("sql", c.rows)), c.records + 1) << c.rows;
    }
}

TEST(MockDataTest, CSVRecordsHaveTheirShape) {
    const auto table = CSV::parse(run("csv", "200"));
    ASSERT_EQ(table.size(), 201u);
    EXPECT_EQ(table[0], (CSV::Row{"id", "first_name", "last_name", "email", "company", "phone",
                                  "street", "city", "age", "active", "created_at"}));
    const std::time_t now = std::time(nullptr);
    for (std::size_t i = 1; i < table.size(); ++i) {
        const auto& r = table[i];
        ASSERT_EQ(r.size(), 11u);
        EXPECT_EQ(r[0], std::to_string(i));
        // The prefix takes seven characters, which leaves four for the rest of the number.
        EXPECT_EQ(r[5].size(), 11u);
        EXPECT_EQ(r[5].rfind("+1-555-", 0), 0u);
        const int age = std::stoi(r[8]);
        EXPECT_GE(age, 18);
        EXPECT_LE(age, 80);
        EXPECT_TRUE(r[9] == "true" || r[9] == "false");
        EXPECT_NE(r[3].find("@example.com"), std::string::npos);
        if (r[2] == "Müller") {
            EXPECT_NE(r[3].find(".muller"), std::string::npos) << r[3];
        }
        std::tm tm{};
        // timegm reads the fields as UTC, to match the Z in the format; mktime would shift them by
        // the local zone.
        ASSERT_NE(strptime(r[10].c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << r[10];
        const std::time_t t = timegm(&tm);
        EXPECT_LE(t, now + 1);
        // The span is 730 days of 86400 seconds. The clock was read after the run, so a record at
        // the far end can be slightly older than this bound without the extra second.
        EXPECT_GE(t, now - 63072000 - 1);
    }
}

TEST(MockDataTest, JSONAndSQLForms) {
    const std::string json = run("json", "3");
    // Keys come out sorted, so "active" leads here although the CSV columns start with "id".
    EXPECT_EQ(json.rfind("[\n  {\n    \"active\" : ", 0), 0u);
    EXPECT_EQ(json.substr(json.size() - 5), "  }\n]");
    const auto parsed = Json::parse(json);
    ASSERT_TRUE(parsed && parsed->array() && parsed->array()->size() == 3);
    for (int i = 0; i < 3; ++i) {
        const Json& record = (*parsed->array())[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.object()->size(), 11u);
        EXPECT_EQ(*record.find("id")->integer(), i + 1);
        EXPECT_TRUE(record.find("active")->isBool());
    }
    const std::string sql = run("sql", "2");
    EXPECT_EQ(
        sql.rfind("INSERT INTO users (id, first_name, last_name, email, company, phone, street, "
                  "city, age, active, created_at) VALUES\n  (1, '",
                  0),
        0u);
    EXPECT_EQ(sql.substr(sql.size() - 3), "');");
    EXPECT_NE(sql.find("'),\n  (2, '"), std::string::npos);
    // Two runs must differ; with fifty random records a chance match is negligible.
    EXPECT_NE(run("csv", "50"), run("csv", "50"));
    try {
        run("xml", "1");
        ADD_FAILURE();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode “xml”.");
    }
}

}  // namespace
