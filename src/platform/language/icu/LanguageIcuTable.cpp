// The ICU module's part of the language layer (platform/icu/IcuAbi.h): names and sentences behind C
// entries.
#include "platform/icu/IcuModule.hpp"
#include "platform/language/Language.hpp"

namespace quorvant::language {

namespace {

int displayNameEntry(QuorvantBytes code, QuorvantBuffer* name, QuorvantBuffer* message) {
    return icu::guard(message, [&] { layer::put(name, displayName(layer::text(code))); });
}

int sentencesEntry(QuorvantBytes text, QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] { icu::putTexts(out, sentences(layer::view(text))); });
}

}  // namespace

const QuorvantIcuLanguage* icuPart() {
    static const QuorvantIcuLanguage part = {sizeof(QuorvantIcuLanguage), displayNameEntry,
                                             sentencesEntry};
    return &part;
}

}  // namespace quorvant::language
