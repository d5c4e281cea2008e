// The language module: cld2's language identification behind one plain function. A module of its
// own, so cld2's tables load only when a text's language is asked for.
// cld2's header uses FILE without including its declaration.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

#include <cstddef>
#include <cstring>

#include "base/LayerModule.hpp"
#include "platform/language/LanguageAbi.h"

namespace {

using Guesses = QuorvantLanguageGuesses;

bool known(CLD2::Language language) {
    return language != CLD2::UNKNOWN_LANGUAGE && language != CLD2::TG_UNKNOWN_LANGUAGE;
}

// The language's code when it fits the table's slot.
const char* codeOf(CLD2::Language language) {
    const char* code = known(language) ? CLD2::LanguageCode(language) : nullptr;
    return code && *code && std::strlen(code) < sizeof Guesses{}.codes[0] ? code : nullptr;
}

void detect(const char* text, std::size_t size, Guesses* out) {
    out->count = 0;
    out->likelyCode[0] = '\0';
    out->likelyPercent = 0;
    CLD2::Language languages[3];
    int percents[3] = {0, 0, 0};
    double scores[3];
    int textBytes = 0;
    bool reliable = false;
    // Past a few hundred kilobytes the guess no longer changes; cld2 counts in int.
    std::size_t length = size < (std::size_t{1} << 20) ? size : (std::size_t{1} << 20);
    // Never cut a character in two.
    while (length < size && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    CLD2::CLDHints hints = {nullptr, nullptr, 0, CLD2::UNKNOWN_LANGUAGE};
    CLD2::ExtDetectLanguageSummary(text, static_cast<int>(length), true, &hints, 0, languages,
                                   percents, scores, nullptr, &textBytes, &reliable);
    for (int i = 0; i < 3; ++i) {
        const char* code = codeOf(languages[i]);
        if (!code) continue;
        std::strcpy(out->codes[out->count], code);
        out->percents[out->count] = percents[i];
        ++out->count;
    }
    if (out->count > 0) return;
    // Too little text for cld2 to be sure: its best guess, which the caller weighs.
    CLD2::ExtDetectLanguageSummary(text, static_cast<int>(length), true, &hints,
                                   CLD2::kCLDFlagBestEffort, languages, percents, scores, nullptr,
                                   &textBytes, &reliable);
    if (const char* code = codeOf(languages[0])) {
        std::strcpy(out->likelyCode, code);
        out->likelyPercent = percents[0];
    }
}

int detectEntry(QuorvantBytes text, Guesses* guesses, QuorvantBuffer* message) {
    guesses->count = 0;
    return quorvant::layer::guard(message, "The text\u2019s language couldn\u2019t be told.", [&] {
        detect(text.data, text.size, guesses);
        return QUORVANT_STATUS_OK;
    });
}

const QuorvantLanguageTable kTable = {
    {QUORVANT_LANGUAGE_ABI, sizeof(QuorvantLanguageTable), quorvant::layer::freeBuffer},
    detectEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
