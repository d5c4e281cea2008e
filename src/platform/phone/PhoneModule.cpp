// The phone module: libphonenumber's matcher over UTF-8 text, with its logging silenced. It is
// a module of its own so that the library and its dependencies load only when numbers are sought.
#include "platform/phone/Phone.hpp"

#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "base/LayerModule.hpp"
#include "platform/phone/PhoneAbi.h"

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

bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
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

// The matcher copies the rest of the text for every number it finds and every date-like
// candidate it checks, so one long text costs time in the square of its length. Texts are
// searched in pieces that end where no number can continue: after a line break, or before
// a word, after a space, whose first letter can begin no extension label ("ext", "x", "anexo",
// "int").
constexpr std::size_t kPieceBytes = 4096;
// A run of digits and punctuation this long without such a place is cut anyway, preferably
// at a space; the piece is searched a little past the cut so that a number starting before
// it is seen whole, and the next piece starts after the last number kept.
constexpr std::size_t kForcedCutBytes = 8192;
constexpr std::size_t kOverlapBytes = 1024;

struct Cut {
    std::size_t at = 0;
    bool clean = true;
};

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool startsNoExtension(char c) {
    switch (c | 0x20) {
        case 'a':
        case 'e':
        case 'i':
        case 'x':
            return false;
        default:
            return true;
    }
}

std::size_t charBoundary(std::string_view text, std::size_t p) {
    while (p < text.size() && isContinuationByte(text[p])) ++p;
    return p;
}

Cut pieceEnd(std::string_view text, std::size_t start) {
    if (text.size() - start <= kPieceBytes) return {text.size()};
    std::size_t lastSpace = std::string_view::npos;
    for (std::size_t p = start + kPieceBytes; p < text.size(); ++p) {
        const char c = text[p];
        if (c == '\n') return {p + 1};
        // After a space only: a letter touching a number decides whether it is one.
        if (isAsciiLetter(c) && startsNoExtension(c) && (text[p - 1] == ' ' || text[p - 1] == '\t'))
            return {p};
        if (c == ' ') lastSpace = p;
        if (p - start >= kForcedCutBytes) {
            return {lastSpace != std::string_view::npos ? lastSpace : charBoundary(text, p), false};
        }
    }
    return {text.size()};
}

// Searches `window`, keeping numbers that begin before `keepBefore`; returns where the last
// kept number ends (0 when none was kept).
std::size_t findInWindow(std::string_view window, std::size_t offset, std::size_t keepBefore,
                         const std::string& region, std::vector<Found>& out) {
    // The matcher's offsets count bytes of the UTF-8 text it was given.
    PhoneNumberMatcher matcher(util(), std::string(window), region, PhoneNumberMatcher::POSSIBLE,
                               std::numeric_limits<int>::max());
    PhoneNumberMatch match;
    std::size_t lastEnd = 0;
    while (matcher.HasNext()) {
        if (!matcher.Next(&match)) break;
        if (match.start() < 0 || match.length() <= 0) continue;
        auto begin = static_cast<std::size_t>(match.start());
        auto end = begin + static_cast<std::size_t>(match.length());
        if (end > window.size()) continue;
        if (begin >= keepBefore) break;
        out.push_back({offset + begin, offset + end});
        lastEnd = end;
    }
    return lastEnd;
}

std::vector<Found> findAll(std::string_view text, const std::string& region) {
    std::vector<Found> out;
    if (text.empty() || !validUtf8(text)) return out;
    for (std::size_t start = 0; start < text.size();) {
        const Cut cut = pieceEnd(text, start);
        if (cut.clean) {
            findInWindow(text.substr(start, cut.at - start), start, cut.at - start, region, out);
            start = cut.at;
            continue;
        }
        const std::size_t windowEnd =
            charBoundary(text, std::min(text.size(), cut.at + kOverlapBytes));
        const std::size_t lastEnd =
            findInWindow(text.substr(start, windowEnd - start), start, cut.at - start, region, out);
        start = std::max(cut.at, start + lastEnd);
    }
    return out;
}

}  // namespace

}  // namespace quorvant::phone

namespace {

using namespace quorvant;

int findEntry(QuorvantBytes text, QuorvantBytes region, QuorvantBuffer* found,
              QuorvantBuffer* message) {
    return layer::guard(message, "Phone numbers couldn\u2019t be searched for.", [&] {
        std::vector<QuorvantPhoneFound> records;
        for (const phone::Found& f : phone::findAll(layer::view(text), layer::text(region)))
            records.push_back({f.begin, f.end});
        layer::put(found, {reinterpret_cast<const char*>(records.data()),
                           records.size() * sizeof(QuorvantPhoneFound)});
        return QUORVANT_STATUS_OK;
    });
}

const QuorvantPhoneTable kTable = {
    {QUORVANT_PHONE_ABI, sizeof(QuorvantPhoneTable), layer::freeBuffer},
    findEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
