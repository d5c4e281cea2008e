// The ICU module's copy of the regex layer's table.
#include "platform/regex/RegexIcu.hpp"

namespace quorvant::regex {

QUORVANT_ICU_DEFINE_TABLE(QUORVANT_REGEX_ICU)

}  // namespace quorvant::regex
