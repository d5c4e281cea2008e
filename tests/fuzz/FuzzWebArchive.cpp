// Arbitrary bytes read as a web archive: every input ends in the page's HTML, valid UTF-8, or in
// nothing, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Utf8.hpp"
#include "platform/webarchive/WebArchive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (std::optional<std::string> html = webarchive::mainHtml(bytes))
        if (!utf8::isValid(*html)) std::abort();
    return 0;
}
