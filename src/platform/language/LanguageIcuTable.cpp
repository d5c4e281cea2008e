// The ICU module's copy of the language layer's table.
#include "platform/language/LanguageIcu.hpp"

namespace quorvant::language {

const IcuTable* icuTable() {
#define QUORVANT_ICU_ENTRY(name, target) target,
    static const IcuTable table = {sizeof(IcuTable), QUORVANT_LANGUAGE_ICU(QUORVANT_ICU_ENTRY)};
#undef QUORVANT_ICU_ENTRY
    return &table;
}

}  // namespace quorvant::language
