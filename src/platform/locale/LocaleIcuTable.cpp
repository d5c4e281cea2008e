// The ICU module's copy of the locale layer's table.
#include "platform/locale/LocaleIcu.hpp"

namespace quorvant::locale {

QUORVANT_ICU_DEFINE_TABLE(QUORVANT_LOCALE_ICU)

}  // namespace quorvant::locale
