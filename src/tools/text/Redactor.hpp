// The "redact" tool: e-mail addresses, card-like numbers, phone numbers, links, postal addresses
// and the names of people, places and organisations overwritten with blocks or with a label that
// says what was there.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class Redactor : public TextTool {
  public:
    static constexpr char kId[] = "redact";
    Redactor();

    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
};

}  // namespace quorvant
