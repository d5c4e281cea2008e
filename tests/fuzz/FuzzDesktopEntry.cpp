// Arbitrary bytes read as a desktop entry: its keys, and the program its Exec line starts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/files/DesktopEntry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto entry = quorvant::DesktopEntry::parse(text)) {
        if (entry->name.size() > text.size() || entry->exec.size() > text.size()) std::abort();
        if (entry->program().size() > entry->exec.size()) std::abort();
    }
    return 0;
}
