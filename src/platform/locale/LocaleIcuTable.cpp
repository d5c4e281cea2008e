// The ICU module's copy of the locale layer's table.
#include "platform/locale/LocaleIcu.hpp"

namespace quorvant::locale {

const IcuTable* icuTable() {
#define QUORVANT_ICU_ENTRY(name, target) target,
    static const IcuTable table = {sizeof(IcuTable), QUORVANT_LOCALE_ICU(QUORVANT_ICU_ENTRY)};
#undef QUORVANT_ICU_ENTRY
    return &table;
}

}  // namespace quorvant::locale
