// The HTTP status reference: a built-in table searched by code prefix or by words.
#pragma once

#include <array>

#include "core/tool/Tool.hpp"

namespace quorvant {

class HTTPStatusTool : public TextTool {
  public:
    static constexpr char kId[] = "http";
    struct Code {
        int code;
        const char* name;
        const char* description;
    };
    static const std::array<Code, 41> codes;

    HTTPStatusTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
