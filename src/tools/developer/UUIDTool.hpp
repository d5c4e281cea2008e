// The UUID tool: one new random (version 4) or time-ordered (version 7) identifier per run.
#pragma once

#include "core/tool/Tool.hpp"
#include "core/util/Uuid.hpp"

namespace quorvant {

class UUIDTool : public TextTool {
  public:
    static constexpr char kId[] = "uuid";
    UUIDTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // A version 7 identifier for a moment given in seconds since 1970-01-01T00:00:00Z: the whole
    // milliseconds (low 48 bits) first, then random bits from the secure generator. Throws
    // ToolError::failed when the generator fails.
    static Uuid v7(double secondsSince1970);
};

}  // namespace quorvant
