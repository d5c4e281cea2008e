// The CSV reader on arbitrary bytes, detected and fixed delimiters: it never crashes, and a
// table it reads writes back to text that reads as the same table.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "tools/data/CSV.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    using quorvant::CSV;
    char detected = CSV::sniffDelimiter(text);
    CSV::Table table = CSV::parse(text);
    CSV::parse(text, ';');
    // Rows handed over one at a time are the rows of the table.
    CSV::Table streamed;
    CSV::forEachRow(text, std::nullopt, [&](std::span<const std::string> row) {
        streamed.emplace_back(row.begin(), row.end());
    });
    if (streamed != table) std::abort();
    // A written table of non-empty rows reads back unchanged with the same delimiter.
    CSV::Table kept;
    for (auto& row : table) {
        bool blank = row.empty() || (row.size() == 1 && row[0].empty());
        if (!blank) kept.push_back(row);
    }
    std::string written = CSV::write(kept, detected);
    if (CSV::parse(written, detected) != kept) std::abort();
    return 0;
}
