// The curl converter: reads a curl command line and writes the same HTTP request as JavaScript,
// Python, Go, Swift or an HTTPie command line. It never runs anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class CurlTool : public TextTool {
  public:
    static constexpr char kId[] = "curl";
    struct Req {
        std::string method = "GET";
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> body;
    };

    CurlTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // Words of a command line after shell quoting.
    static std::vector<std::string> tokenize(std::string_view text);
    // Throws ToolError::invalidInput when the line is not a curl command with a URL.
    static Req parse(std::string_view text);
};

}  // namespace quorvant
