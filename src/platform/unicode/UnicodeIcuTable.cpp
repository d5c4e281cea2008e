// The ICU module's copy of the unicode layer's table.
#include "platform/unicode/UnicodeIcu.hpp"

namespace quorvant::unicode {

QUORVANT_ICU_DEFINE_TABLE(QUORVANT_UNICODE_ICU)

}  // namespace quorvant::unicode
