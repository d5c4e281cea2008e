// The ICU module's one entry: the table of the layers' ICU work.
#include "base/IcuModule.hpp"

extern "C" __attribute__((visibility("default"))) const quorvant::IcuApi* quorvant_icu_api() {
    using namespace quorvant;
    static const IcuApi api = {kIcuApiVersion, unicode::icuTable(), locale::icuTable(),
                               regex::icuTable(), language::icuTable()};
    return &api;
}
