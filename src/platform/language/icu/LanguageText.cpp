// Language names and sentences by ICU, in the ICU module.
#include "platform/language/Language.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace quorvant::language {

namespace {

bool isSpace(UChar32 c) {
    return u_isUWhiteSpace(c) != 0;
}

// Moves by whole code points, so a surrogate pair is never split. When the piece is all white
// space, `start` reaches `end` and the result is empty, which sentences() drops.
std::string trimmed(const icu::UnicodeString& piece) {
    int32_t start = 0, end = piece.length();
    while (start < end && isSpace(piece.char32At(start))) start = piece.moveIndex32(start, 1);
    while (end > start && isSpace(piece.char32At(piece.moveIndex32(end, -1))))
        end = piece.moveIndex32(end, -1);
    std::string out;
    piece.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

}  // namespace

// The name comes in the language of ICU's default locale. A tag ICU can't parse leaves `name`
// empty, and the code itself is returned.
std::string displayName(const std::string& code) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(code, status);
    icu::UnicodeString name;
    if (U_SUCCESS(status) && !locale.isBogus())
        locale.getDisplayName(icu::Locale::getDefault(), name);
    std::string out;
    name.toUTF8String(out);
    return out.empty() ? code : out;
}

std::vector<std::string> sentences(std::string_view text) {
    // ICU counts lengths in int32_t, so the text has to stay below 2 GiB.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // With the locale's standard exceptions, "Mr. Smith" stays in one sentence.
    icu::Locale locale = icu::Locale::getDefault();
    locale.setKeywordValue("ss", "standard", status);
    // ICU calls do nothing when handed a failed status. Cleared here, a refused keyword costs only
    // the exceptions, not the iterator.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createSentenceInstance(locale, status));
    std::vector<std::string> out;
    // Without an iterator the whole text stands as one sentence.
    if (U_FAILURE(status) || !it) {
        std::string whole = trimmed(u);
        if (!whole.empty()) out.push_back(std::move(whole));
        return out;
    }
    it->setText(u);
    // A break falls after the spaces that follow a sentence, so "Hi there. Bye." is cut into "Hi
    // there. " and "Bye.", and trimmed() removes the tail.
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE;
         start = end, end = it->next()) {
        std::string piece = trimmed(u.tempSubStringBetween(start, end));
        if (!piece.empty()) out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace quorvant::language
