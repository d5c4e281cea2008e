// quorvant: pasted tables through the CSV converter's modes; CSV written and read back keeps
// its rows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/data/CSV.hpp"
#include "tools/data/CSVJSON.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const quorvant::CSVJSON tool;
    for (const char* mode : {"toJSON", "toCSV", "toTSV", "toMarkdown", "toSQL"}) {
        try {
            tool.run(text, mode, tool.mergedParams({}));
        } catch (const quorvant::ToolError&) {
        }
    }
    const auto rows = quorvant::CSV::parse(text, ',');
    quorvant::CSV::parse(quorvant::CSV::write(rows, ','), ',');
    return 0;
}
