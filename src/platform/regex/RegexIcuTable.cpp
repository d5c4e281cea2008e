// The ICU module's copy of the regex layer's table.
#include "platform/regex/RegexIcu.hpp"

namespace quorvant::regex {

const IcuTable* icuTable() {
#define QUORVANT_ICU_ENTRY(name, target) target,
    static const IcuTable table = {sizeof(IcuTable), QUORVANT_REGEX_ICU(QUORVANT_ICU_ENTRY)};
#undef QUORVANT_ICU_ENTRY
    return &table;
}

}  // namespace quorvant::regex
