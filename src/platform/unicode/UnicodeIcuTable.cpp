// The ICU module's copy of the unicode layer's table.
#include "platform/unicode/UnicodeIcu.hpp"

namespace quorvant::unicode {

const IcuTable* icuTable() {
#define QUORVANT_ICU_ENTRY(name, target) target,
    static const IcuTable table = {sizeof(IcuTable), QUORVANT_UNICODE_ICU(QUORVANT_ICU_ENTRY)};
#undef QUORVANT_ICU_ENTRY
    return &table;
}

}  // namespace quorvant::unicode
