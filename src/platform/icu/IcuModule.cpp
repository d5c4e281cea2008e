// The ICU module's one entry: the table of the layers' ICU work (base/IcuAbi.h).
#include "base/IcuModule.hpp"

QUORVANT_LAYER_EXPORT const QuorvantLayerHeader* quorvant_layer_table() {
    using namespace quorvant;
    static const QuorvantIcuTable table = {
        {QUORVANT_ICU_ABI, sizeof(QuorvantIcuTable), layer::freeBuffer},
        unicode::icuPart(),
        locale::icuPart(),
        regex::icuPart(),
        language::icuPart(),
    };
    return &table.header;
}
