// The MIME lookup: media types and filename extensions from the system's shared-mime-info
// database, one query per line.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class MIMETool : public TextTool {
  public:
    static constexpr char kId[] = "mime";
    MIMETool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;
};

}  // namespace quorvant
