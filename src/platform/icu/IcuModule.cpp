// The ICU module's one entry: the table of the layers' ICU work (platform/icu/IcuAbi.h).
#include "platform/icu/IcuModule.hpp"
#include "platform/icu/IcuStop.hpp"

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    using namespace quorvant;
    static const QuorvantIcuTable table = {
        {QUORVANT_ICU_ABI, sizeof(QuorvantIcuTable), layer::freeBuffer},
        unicode::icuPart(),
        locale::icuPart(),
        regex::icuPart(),
        language::icuPart(),
        icustop::watch,
    };
    return &table.header;
}
