// libphonenumber's matcher over UTF-8 text, with its logging silenced.
#include "platform/phone/Phone.hpp"

#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <cstdlib>
#include <limits>
#include <mutex>

namespace quorvant::phone {

namespace {

using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil& util() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The library owns the logger it is given; a silent one keeps our output clean.
        PhoneNumberUtil::GetInstance()->SetLogger(new i18n::phonenumbers::NullLogger());
    });
    return *PhoneNumberUtil::GetInstance();
}

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        if (n == 2 && c < 0xC2) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        if (n == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return false;
        }
        if (n == 4) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) || c > 0xF4) return false;
        }
        i += n;
    }
    return true;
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
    std::vector<Found> out;
    if (text.empty() || !validUtf8(text)) return out;
    // The matcher's offsets count bytes of the UTF-8 text it was given.
    PhoneNumberMatcher matcher(util(), std::string(text), region, PhoneNumberMatcher::POSSIBLE,
                               std::numeric_limits<int>::max());
    PhoneNumberMatch match;
    while (matcher.HasNext()) {
        if (!matcher.Next(&match)) break;
        if (match.start() < 0 || match.length() <= 0) continue;
        auto begin = static_cast<std::size_t>(match.start());
        auto end = begin + static_cast<std::size_t>(match.length());
        if (end > text.size()) continue;
        out.push_back({begin, end});
    }
    return out;
}

}  // namespace quorvant::phone
