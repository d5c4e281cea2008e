// The mock-data tool: made-up user records as JSON, CSV or one SQL INSERT statement.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class MockData : public TextTool {
  public:
    static constexpr char kId[] = "mock";
    MockData();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
