/*
 * Returns the language code of ICU's default locale, or an empty string.
 */
#include "platform/locale/UserLanguage.hpp"

#include <unicode/locid.h>

namespace quorvant::locale {

std::string userLanguage() {
    const char* language = icu::Locale::getDefault().getLanguage();
    return language ? language : "";
}

}  // namespace quorvant::locale
