// The metadata reader (exiv2) on arbitrary bytes: groups come back or nothing does, never a crash
// or a hang, and every value has a description.
#include <cstdint>

#include "platform/img/Metadata.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    for (const auto& [key, group] : Metadata::groups(data, size))
        for (const auto& [name, value] : group.group) (void)value.description();
    return 0;
}
