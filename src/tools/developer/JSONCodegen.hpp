// The JSON types generator: TypeScript interfaces, Swift Codable structs or a JSON Schema
// inferred from one sample document.
#pragma once

#include "core/json/Json.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class JSONCodegen : public TextTool {
  public:
    static constexpr char kId[] = "jsontypes";
    JSONCodegen();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // The schema object describing a value; arrays by their first element.
    static Json schema(const Json& value);
};

}  // namespace quorvant
