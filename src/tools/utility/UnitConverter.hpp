// The unit converter: one typed quantity into every unit of the chosen category.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class UnitConverter : public TextTool {
  public:
    static constexpr char kId[] = "units";
    UnitConverter();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
