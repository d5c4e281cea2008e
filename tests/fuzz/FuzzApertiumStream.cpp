// Apertium's stream format from arbitrary bytes: the reader ends, every unit it gives has a
// surface form, and escaped text reads back as one unknown word per piece without markup.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/language/ApertiumStream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& unit : quorvant::apertium::parseTagged(bytes))
        for (const auto& part : unit.parts)
            if (part.lemma.empty() && part.tags.empty()) std::abort();
    // Escaped text holds no unit of its own: every special character is behind a backslash.
    if (!quorvant::apertium::parseTagged(quorvant::apertium::escape(bytes)).empty()) std::abort();
    return 0;
}
