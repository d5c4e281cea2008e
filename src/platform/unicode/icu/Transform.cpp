// Transliteration to Latin and folding through ICU.
#include "platform/unicode/Transform.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/rep.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/unicode/Unicode.hpp"

namespace quorvant::unicode {

namespace {

// Building the transliterator reads large rule tables: once per thread, and only on first use.
icu::Transliterator* latinTransliterator() {
    // The cache owns the transliterator, so callers must not delete the returned pointer. A failed
    // creation is remembered through the flag: later calls on the same thread get null at once
    // instead of loading the tables again.
    thread_local std::unique_ptr<icu::Transliterator> cached;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        UErrorCode status = U_ZERO_ERROR;
        cached.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) cached.reset();
    }
    return cached.get();
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Text for the transliterator kept in a gap buffer. A transliterator rewrites its text from the
// front to the back, one short replacement at a time; in one flat string each replacement moves
// everything after it, which made long texts take quadratic time. Here the gap follows the
// edits, so each replacement costs about its own length. It answers exactly as a UnicodeString
// would, so the result is the same.
class GapText : public icu::Replaceable {
  public:
    // The buffer starts exactly full, with an empty gap at its end; the first edit that needs room
    // makes the gap grow.
    explicit GapText(std::string_view utf8) {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(
            icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
        buffer_.assign(s.getBuffer(), s.getBuffer() + s.length());
        gapStart_ = gapEnd_ = static_cast<int32_t>(buffer_.size());
    }

    std::string utf8() const {
        icu::UnicodeString s;
        extractBetween(0, getLength(), s);
        return toUtf8(s);
    }

    void extractBetween(int32_t start, int32_t limit, icu::UnicodeString& target) const override {
        pin(start, limit);
        target.remove();
        // The range is taken as the part before the gap and the part after it. With the gap at 3
        // and 5 units long, the range 1 to 6 appends units 1 and 2, then three units from buffer
        // position 8.
        const int32_t front = std::min(limit, gapStart_);
        if (start < front) target.append(buffer_.data() + start, front - start);
        const int32_t back = std::max(start, gapStart_);
        if (back < limit) target.append(buffer_.data() + back + gapLength(), limit - back);
    }

    void handleReplaceBetween(int32_t start, int32_t limit,
                              const icu::UnicodeString& text) override {
        pin(start, limit);
        // Moving the gap to the end of the range puts the replaced units right before it, so
        // lowering gapStart_ deletes them without copying. Replacing units 2 to 4 of "abcdef" with
        // "X" moves the gap to 4, widens it back to 2 and writes one unit, leaving "abXef".
        moveGap(limit);
        gapStart_ = start;  // the replaced units join the gap
        const int32_t n = text.length();
        // Runs after the deletion so that the freed units count as room, and before buffer_.data()
        // is read, because growing replaces the buffer.
        reserveGap(n);
        text.extract(0, n, buffer_.data() + gapStart_);
        gapStart_ += n;
    }

    void copy(int32_t start, int32_t limit, int32_t dest) override {
        // The piece is copied out first, since inserting moves the gap and may replace the buffer
        // it came from.
        icu::UnicodeString piece;
        extractBetween(start, limit, piece);
        handleReplaceBetween(dest, dest, piece);
    }

    UBool hasMetaData() const override { return false; }

    icu::Replaceable* clone() const override { return new GapText(*this); }

  protected:
    int32_t getLength() const override {
        return static_cast<int32_t>(buffer_.size()) - gapLength();
    }

    char16_t getCharAt(int32_t offset) const override {
        if (offset < 0 || offset >= getLength()) return 0xFFFF;
        return at(offset);
    }

    UChar32 getChar32At(int32_t offset) const override {
        const int32_t length = getLength();
        if (offset < 0 || offset >= length) return 0xFFFF;
        const char16_t unit = at(offset);
        // An offset on either half of a surrogate pair gives the whole character: D83D DE00 reads
        // as U+1F600 from both. A lone half is returned as it is.
        if (U16_IS_LEAD(unit) && offset + 1 < length && U16_IS_TRAIL(at(offset + 1)))
            return U16_GET_SUPPLEMENTARY(unit, at(offset + 1));
        if (U16_IS_TRAIL(unit) && offset > 0 && U16_IS_LEAD(at(offset - 1)))
            return U16_GET_SUPPLEMENTARY(at(offset - 1), unit);
        return unit;
    }

  private:
    int32_t gapLength() const { return gapEnd_ - gapStart_; }
    char16_t at(int32_t i) const {
        // Units at or past the gap lie further back in the buffer by the gap's length.
        return buffer_[static_cast<std::size_t>(i < gapStart_ ? i : i + gapLength())];
    }

    // Indices out of range are brought into it, as UnicodeString does.
    void pin(int32_t& start, int32_t& limit) const {
        const int32_t length = getLength();
        start = std::clamp(start, 0, length);
        limit = std::clamp(limit, start, length);
    }

    void moveGap(int32_t to) {
        char16_t* b = buffer_.data();
        if (to < gapStart_) {
            const auto n = static_cast<std::size_t>(gapStart_ - to);
            // Source and target overlap when more units move than the gap is long, so this needs
            // memmove.
            std::memmove(b + gapEnd_ - n, b + to, n * sizeof(char16_t));
        } else if (to > gapStart_) {
            const auto n = static_cast<std::size_t>(to - gapStart_);
            std::memmove(b + gapStart_, b + gapEnd_, n * sizeof(char16_t));
        }
        // gapEnd_ must be updated first, because it uses the old gapStart_; the gap's length stays
        // the same.
        gapEnd_ += to - gapStart_;
        gapStart_ = to;
    }

    void reserveGap(int32_t needed) {
        if (gapLength() >= needed) return;
        const auto tail = static_cast<std::ptrdiff_t>(buffer_.size()) - gapEnd_;
        // Doubling keeps repeated growth cheap over a long text. A buffer of 100 units that needs
        // 10 becomes 264. The tail is copied to the very end, so all the new room falls into the
        // gap.
        const std::size_t grown =
            std::max(buffer_.size() * 2, buffer_.size() + static_cast<std::size_t>(needed)) + 64;
        std::vector<char16_t> bigger(grown);
        std::copy_n(buffer_.begin(), gapStart_, bigger.begin());
        std::copy_n(buffer_.begin() + gapEnd_, tail, bigger.end() - tail);
        buffer_ = std::move(bigger);
        gapEnd_ = static_cast<int32_t>(static_cast<std::ptrdiff_t>(buffer_.size()) - tail);
    }

    std::vector<char16_t> buffer_;
    int32_t gapStart_ = 0;
    int32_t gapEnd_ = 0;
};

}  // namespace

std::optional<std::string> toLatin(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    icu::Transliterator* t = latinTransliterator();
    // No value means that no transliterator could be made, which callers can tell apart from an
    // empty result.
    if (!t) return std::nullopt;
    GapText s(text);
    t->transliterate(s);
    return s.utf8();
}

std::string fold(std::string_view text) {
    if (isAscii(text)) return toLower(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return toLower(text);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Decomposing first splits accents from their letters, so that the loop can drop them: "É"
    // becomes "E" and a mark, and ends as "e". The status is carried through the later ICU calls
    // and checked once at the end.
    s = nfd->normalize(s, status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        // Only width variants get the compatibility form: full-width "Ａ" becomes "A", while a
        // ligature such as "ﬁ" stays whole.
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            icu::UnicodeString one(c);
            kept += nfkd->normalize(one, status);
        } else {
            kept.append(c);
        }
    }
    // Width forms can decompose into marks of their own (half-width voiced marks).
    icu::UnicodeString bare;
    // Half-width U+FF9E is not a mark itself and passes the first loop, but decomposes into the
    // mark U+3099, which is dropped here.
    for (int32_t i = 0; i < kept.length();) {
        UChar32 c = kept.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    // The root locale keeps the result independent of the user's settings: "I" becomes "i" even
    // under a Turkish locale.
    bare.toLower(icu::Locale::getRoot());
    // Composing again rejoins what decomposition split and the loops kept, such as Hangul
    // syllables.
    icu::UnicodeString composed = nfc->normalize(bare, status);
    if (U_FAILURE(status)) return toLower(text);
    return toUtf8(composed);
}

}  // namespace quorvant::unicode
