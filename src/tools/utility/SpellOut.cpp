#include "tools/utility/SpellOut.hpp"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <memory>

namespace quorvant::spellout {

namespace {

// A locale identifier from a parameter names a language, nothing else; anything with other
// characters is treated as an unknown language.
std::string safeLocale(const std::string& locale) {
    for (char c : locale) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '@' || c == '=' || c == ';';
        if (!ok) return "und";
    }
    return locale;
}

struct Closer {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};

template <typename Format>
std::string spell(const std::string& locale, Format format) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, Closer> formatter(
        unum_open(UNUM_SPELLOUT, nullptr, 0, safeLocale(locale).c_str(), nullptr, &status));
    if (U_FAILURE(status) || !formatter) return {};
    status = U_ZERO_ERROR;
    int32_t length = format(formatter.get(), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::u16string buffer(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    format(formatter.get(), buffer.data(), length, &status);
    if (U_FAILURE(status)) return {};
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &bytes, buffer.data(), length, &status);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, nullptr, buffer.data(), length, &status);
    return U_FAILURE(status) ? std::string() : out;
}

}  // namespace

std::string words(double x, const std::string& locale) {
    return spell(locale, [x](UNumberFormat* f, UChar* out, int32_t capacity, UErrorCode* status) {
        return unum_formatDouble(f, x, out, capacity, nullptr, status);
    });
}

std::string words(std::int64_t x, const std::string& locale) {
    return spell(locale, [x](UNumberFormat* f, UChar* out, int32_t capacity, UErrorCode* status) {
        return unum_formatInt64(f, x, out, capacity, nullptr, status);
    });
}

}  // namespace quorvant::spellout
