// The JSON extras tool: tree view, flatten and unflatten by dotted paths, query with wildcards,
// leaf-by-leaf comparison and a summary of a valid document. Its reading and writing serve the
// YAML converter too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ResultLimit.hpp"
#include "core/json/Json.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class JSONExtras : public TextTool {
  public:
    static constexpr char kId[] = "jsonx";
    JSONExtras();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // JSON or JSON5, a bare scalar allowed; throws ToolError::invalidInput with the fault.
    static Json load(std::string_view text);
    // Keys sorted, "/" unescaped; pretty uses the "key" : value layout. Infinity and NaN, which
    // JSON cannot carry, come out as JSON5 words.
    static std::string dump(const Json& value, bool pretty);
    // Throws ToolError::invalidInput when laying the value out one member or element a line
    // would indent past 512 MB: nesting multiplies every line of a long document. Each value
    // counts 2 × depth + 1 bytes against the limit.
    static void checkIndentedSize(const Json& value);
    static constexpr std::uint64_t kMaxLayoutBytes = kMaxResultBytes;
    // "$.users[0].name", "users[0].name" and "users.0.name" all give users, 0, name.
    static std::vector<std::string> pathTokens(std::string_view path);
    static void flatten(const Json& value, const std::string& prefix,
                        std::vector<std::pair<std::string, Json>>& into);
    static std::vector<Json> query(const Json& value, const std::vector<std::string>& tokens);
};

// True when the text holds nothing but white space and line breaks.
bool isBlankText(std::string_view text);

}  // namespace quorvant
