// The phone layer's light half: the region comes from the locale, and the search is the phone
// module's, loaded on first use.
#include "platform/phone/Phone.hpp"

#include <cstdlib>
#include <cstring>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "platform/phone/PhoneAbi.h"

namespace quorvant::phone {

namespace {

bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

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
    static const auto& t = layer::table<QuorvantPhoneTable>(kPhoneModule, QUORVANT_PHONE_ABI);
    layer::Buffer found(t.header), message(t.header);
    std::vector<Found> out;
    layer::check(t.find_numbers(layer::span(text), layer::span(region), found.out(), message.out()),
                 message);
    const std::string_view bytes = found.view();
    for (std::size_t at = 0; at + sizeof(QuorvantPhoneFound) <= bytes.size();
         at += sizeof(QuorvantPhoneFound)) {
        QuorvantPhoneFound f;
        std::memcpy(&f, bytes.data() + at, sizeof f);
        out.push_back({static_cast<std::size_t>(f.begin), static_cast<std::size_t>(f.end)});
    }
    return out;
}

}  // namespace quorvant::phone
