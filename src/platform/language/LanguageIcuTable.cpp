// The ICU module's copy of the language layer's table.
#include "platform/language/LanguageIcu.hpp"

namespace quorvant::language {

QUORVANT_ICU_DEFINE_TABLE(QUORVANT_LANGUAGE_ICU)

}  // namespace quorvant::language
