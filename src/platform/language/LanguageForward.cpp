// Language names and sentences in the program: ICU's work, called through the ICU module's table.
#include "platform/language/LanguageIcu.hpp"

namespace quorvant::language {

const IcuTable& icu() {
    static const IcuTable& table = checkedPart(icuApi().language);
    return table;
}

std::string displayName(const std::string& code) {
    try {
        return icu().displayName(code);
    } catch (const std::exception&) {
        return code;  // no name for it without ICU
    }
}

std::vector<std::string> sentences(std::string_view text) {
    return icu().sentences(text);
}

}  // namespace quorvant::language
