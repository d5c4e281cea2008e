// The file-type detector on arbitrary leading bytes: a description always, an extension that is
// lower-case letters and digits only, never a crash.
#include <cstdint>
#include <cstdlib>

#include "tools/files/FileTypeDetector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto found = quorvant::FileTypeDetector::detect(std::span(data, size));
    if (found) {
        if (found->first.empty()) std::abort();
        for (char c : found->second)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) std::abort();
    }
    return 0;
}
