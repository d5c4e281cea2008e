// The phone layer's light half: the region comes from the locale, and the search is the phone
// module's, loaded on first use.
#include "platform/phone/Phone.hpp"

#include <cstdlib>

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::phone {

namespace {

bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

using FindNumbers = void (*)(const char* text, std::size_t size, const std::string* region,
                             std::vector<Found>* out);

}  // namespace

std::string defaultRegion() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // "de_AT.UTF-8@euro": the region follows the underscore, up to the codeset or modifier.
    auto underscore = locale.find('_');
    if (underscore != std::string::npos && underscore + 3 <= locale.size() &&
        isAsciiUpper(locale[underscore + 1]) && isAsciiUpper(locale[underscore + 2]) &&
        (underscore + 3 == locale.size() || locale[underscore + 3] == '.' ||
         locale[underscore + 3] == '@')) {
        return locale.substr(underscore + 1, 2);
    }
    return "US";
}

std::vector<Found> findNumbers(std::string_view text, const std::string& region) {
    static const auto find =
        ModuleLoader::shared().function<FindNumbers>(kPhoneModule, "quorvant_phone_find_numbers");
    std::vector<Found> out;
    find(text.data(), text.size(), &region, &out);
    return out;
}

}  // namespace quorvant::phone
