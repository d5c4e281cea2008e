// Six fill-in business texts from fixed templates: agenda, minutes, follow-up, out of office,
// payment reminder and project brief.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

class BusinessWriting : public TextTool {
  public:
    static constexpr char kId[] = "bizwrite";
    BusinessWriting();
    using TextTool::run;
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;

    // The account's full name: the first comma field of its GECOS entry; empty when there is none.
    static std::string fullUserName();
};

// Today's date in the long date style of the user's locale, without time.
std::string todayLongDate();

}  // namespace quorvant
