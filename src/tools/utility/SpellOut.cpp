// Numbers in words through the locale layer.
#include "tools/utility/SpellOut.hpp"

#include "platform/locale/NumberFormat.hpp"

namespace quorvant::spellout {

std::string words(double x, const std::string& locale) {
    return locale::spellOut(x, locale);
}

std::string words(std::int64_t x, const std::string& locale) {
    return locale::spellOut(x, locale);
}

}  // namespace quorvant::spellout
