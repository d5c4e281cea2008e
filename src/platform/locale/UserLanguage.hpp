// The language of the user's locale, as ICU reads it from the environment.
#pragma once

#include <string>

namespace quorvant::locale {

// The user's language code ("de", "en"); empty when the locale names none (the root locale).
std::string userLanguage();

}  // namespace quorvant::locale
