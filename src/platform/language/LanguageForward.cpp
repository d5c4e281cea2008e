// Language names and sentences in the program: ICU's work, called through the ICU module's table
// (platform/icu/IcuAbi.h).
#include "platform/icu/IcuModule.hpp"
#include "platform/language/Language.hpp"

namespace quorvant::language {

namespace {

const QuorvantIcuLanguage& icu() {
    static const QuorvantIcuLanguage& part = icu::part(&QuorvantIcuTable::language);
    return part;
}

}  // namespace

std::string displayName(const std::string& code) {
    try {
        icu::Call call;
        call.check(icu().display_name(layer::span(code), call.out(), call.message()));
        return call.text();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return code;  // no name for it without ICU
    }
}

std::vector<std::string> sentences(std::string_view text) {
    icu::Call call;
    call.check(icu().sentences(layer::span(text), call.out(), call.message()));
    return call.texts();
}

}  // namespace quorvant::language
