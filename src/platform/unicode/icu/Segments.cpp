// Segmentation through ICU break iterators over UTF-8, with a plain-ASCII path per line: a line
// feed always ends a character, a word and a sentence, so lines are segmented one by one.
#include "platform/unicode/Segments.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>
#include <vector>

#include "platform/unicode/AsciiSegments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::unicode {

namespace {

enum class Kind { character, word, sentence };

// Break iterators are costly to create and not safe to share. Each thread keeps a few per kind;
// a walk takes one out for as long as it runs, so a walk started from inside another walk's
// callback gets an iterator of its own instead of resetting the one the outer walk is reading.
std::unique_ptr<icu::BreakIterator> createIterator(Kind kind) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale& root = icu::Locale::getRoot();
    std::unique_ptr<icu::BreakIterator> made;
    switch (kind) {
        case Kind::character:
            made.reset(icu::BreakIterator::createCharacterInstance(root, status));
            break;
        case Kind::word:
            made.reset(icu::BreakIterator::createWordInstance(root, status));
            break;
        case Kind::sentence:
            made.reset(icu::BreakIterator::createSentenceInstance(root, status));
            break;
    }
    if (U_FAILURE(status)) made.reset();
    return made;
}

using IteratorPool = std::vector<std::unique_ptr<icu::BreakIterator>>;

IteratorPool& pool(Kind kind) {
    thread_local IteratorPool pools[3];
    return pools[static_cast<int>(kind)];
}

// One break iterator held by one walk; it goes back to its thread's pool when the walk ends.
class IteratorLease {
  public:
    explicit IteratorLease(Kind kind) : kind_(kind) {
        IteratorPool& spare = pool(kind);
        if (!spare.empty()) {
            held_ = std::move(spare.back());
            spare.pop_back();
        } else {
            held_ = createIterator(kind);
        }
    }
    ~IteratorLease() {
        if (held_) pool(kind_).push_back(std::move(held_));
    }
    IteratorLease(const IteratorLease&) = delete;
    IteratorLease& operator=(const IteratorLease&) = delete;

    icu::BreakIterator* get() const { return held_.get(); }

  private:
    Kind kind_;
    std::unique_ptr<icu::BreakIterator> held_;
};

// Calls f(start, end, ruleStatus) for every segment of `text` found by ICU.
template <typename F>
void icuSegments(Kind kind, std::string_view text, F&& f) {
    IteratorLease lease(kind);
    icu::BreakIterator* bi = lease.get();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (!bi || U_FAILURE(status)) {
        if (ut) utext_close(ut);
        f(std::size_t{0}, text.size(), 0);  // no segmentation data: the text is one chunk
        return;
    }
    bi->setText(ut, status);
    int32_t start = bi->first();
    for (int32_t end = bi->next(); end != icu::BreakIterator::DONE; start = end, end = bi->next()) {
        f(static_cast<std::size_t>(start), static_cast<std::size_t>(end), bi->getRuleStatus());
    }
    // Detach the iterator before the text it reads goes away.
    UText* empty = utext_openUTF8(nullptr, "", 0, &status);
    bi->setText(empty, status);
    utext_close(empty);
    utext_close(ut);
}

// Calls f(line) for each line of `text`, its line feed included.
template <typename F>
void eachLine(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        f(text.substr(start, end - start));
        start = end;
    }
}

}  // namespace

void forEachGrapheme(std::string_view text, const SegmentFn& f) {
    eachLine(text, [&](std::string_view line) {
        if (isAscii(line)) {
            for (std::size_t i = 0; i < line.size(); ++i) {
                std::size_t len =
                    (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ? 2 : 1;
                f(line.substr(i, len));
                i += len - 1;
            }
            return;
        }
        icuSegments(Kind::character, line,
                    [&](std::size_t a, std::size_t b, int32_t) { f(line.substr(a, b - a)); });
    });
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> out;
    out.reserve(text.size());
    forEachGrapheme(text, [&](std::string_view g) { out.push_back(g); });
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    std::size_t n = 0;
    eachLine(text, [&](std::string_view line) {
        if (isAscii(line)) {
            n += line.size();
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                if (line[i] == '\r' && line[i + 1] == '\n') --n;
            }
            return;
        }
        icuSegments(Kind::character, line, [&](std::size_t, std::size_t, int32_t) { ++n; });
    });
    return n;
}

std::size_t firstGraphemeLength(std::string_view text) {
    return firstGraphemes(text, 1).size();
}

std::string_view firstGraphemes(std::string_view text, std::size_t count) {
    // Between two ASCII bytes there is always a boundary, CR LF aside.
    std::size_t end = 0, taken = 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    while (taken < count && end < text.size()) {
        if (byte(end) >= 0x80 || (end + 1 < text.size() && byte(end + 1) >= 0x80)) break;
        end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        ++taken;
    }
    if (taken == count || end >= text.size()) return text.substr(0, end);
    // The break iterator reads the rest one character at a time, never further than asked.
    std::string_view rest = text.substr(end);
    IteratorLease lease(Kind::character);
    icu::BreakIterator* bi = lease.get();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, rest.data(), static_cast<int64_t>(rest.size()), &status);
    if (!bi || U_FAILURE(status)) {
        if (ut) utext_close(ut);
        return text;  // no segmentation data: the rest is one chunk
    }
    bi->setText(ut, status);
    std::size_t length = 0;
    bi->first();
    for (; taken < count; ++taken) {
        int32_t next = bi->next();
        if (next == icu::BreakIterator::DONE) break;
        length = static_cast<std::size_t>(next);
    }
    UText* empty = utext_openUTF8(nullptr, "", 0, &status);
    bi->setText(empty, status);
    utext_close(empty);
    utext_close(ut);
    return text.substr(0, end + length);
}

bool extendsCharacter(char32_t c) {
    if (c < 0x80) return false;
    auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

bool isPrepend(char32_t c) {
    if (c < 0x80) return false;
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) ==
           U_GCB_PREPEND;
}

bool extendsAt(std::string_view text, std::size_t i) {
    // ASCII never joins: the common case needs no decoding.
    if (i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80) return false;
    return extendsCharacter(decode(text, i));
}

bool prependsAt(std::string_view text, std::size_t i) {
    return i > 0 && i <= text.size() && static_cast<unsigned char>(text[i - 1]) >= 0x80 &&
           isPrepend(scalarBefore(text, i));
}

bool standsAlone(std::string_view text, std::size_t i) {
    return !prependsAt(text, i) && !extendsAt(text, i + 1);
}

void forEachWord(std::string_view text, const SegmentFn& f) {
    eachLine(text, [&](std::string_view line) {
        if (isAscii(line)) {
            ascii::words(line, f);
            return;
        }
        icuSegments(Kind::word, line, [&](std::size_t a, std::size_t b, int32_t rule) {
            if (rule >= UBRK_WORD_NONE_LIMIT) f(line.substr(a, b - a));
        });
    });
}

std::size_t wordCount(std::string_view text) {
    std::size_t n = 0;
    eachLine(text, [&](std::string_view line) {
        if (isAscii(line)) {
            n += ascii::wordCount(line);
            return;
        }
        icuSegments(Kind::word, line, [&](std::size_t, std::size_t, int32_t rule) {
            if (rule >= UBRK_WORD_NONE_LIMIT) ++n;
        });
    });
    return n;
}

void forEachSentence(std::string_view text, const SegmentFn& f) {
    eachLine(text, [&](std::string_view line) {
        if (isAscii(line)) {
            ascii::sentences(line, f);
            return;
        }
        icuSegments(Kind::sentence, line,
                    [&](std::size_t a, std::size_t b, int32_t) { f(line.substr(a, b - a)); });
    });
}

}  // namespace quorvant::unicode
