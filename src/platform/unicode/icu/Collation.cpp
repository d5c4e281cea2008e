// Localized standard ordering through two ICU collators: secondary strength decides, the
// tertiary and identical levels only break ties, then the bytes.
#include "platform/unicode/Collation.hpp"

#include <unicode/coll.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/ToolError.hpp"
#include "platform/icu/IcuStop.hpp"

namespace quorvant::unicode {

// Orders texts for a locale, either pair by pair or as a whole list. The constructor builds the
// two collators once; compare asks the loose one, then the strict one, then the bytes, with Ties
// deciding whether a full tie counts as equal. sort reaches the same order faster by making a
// loose sort key for each text and calling compareFiner only for texts whose keys tie. Either
// collator may be null when ICU cannot supply it, so each use checks first, and sort falls back to
// plain comparing.
struct StandardCollator::Impl {
    std::unique_ptr<icu::Collator> loose;
    std::unique_ptr<icu::Collator> strict;
    Ties ties = Ties::byBytes;
};

namespace {

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& where, UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(where, status));
    if (U_FAILURE(status) || !c) {
        // A locale that fails gets the root order instead; the status must be cleared first,
        // because ICU calls do nothing while it holds an error.
        status = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return nullptr;
    }
    // Numeric collation reads digit runs as numbers, so "file2" comes before "file10".
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    c->setAttribute(UCOL_STRENGTH, strength, status);
    c->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return c;
}

}  // namespace

StandardCollator::StandardCollator(const char* locale, Ties ties)
    : impl_(new Impl(), [](Impl* impl) { delete impl; }) {
    impl_->ties = ties;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    // The C and POSIX locales map to en_US_POSIX, whose collation is plain code-point order with
    // case distinctions at the first level; the root order is the neutral file-browser order.
    if (std::string_view(where.getVariant()) == "POSIX") where = icu::Locale::getRoot();
    impl_->loose = makeCollator(where, UCOL_SECONDARY);
    impl_->strict = makeCollator(where, UCOL_IDENTICAL);
}

StandardCollator::~StandardCollator() = default;

int StandardCollator::compare(std::string_view a, std::string_view b) const {
    icu::StringPiece pa(a.data(), static_cast<int32_t>(a.size()));
    icu::StringPiece pb(b.data(), static_cast<int32_t>(b.size()));
    // The order of the two matters: "a" and "A" tie at the loose level, and only then does the
    // strict one put "a" first.
    for (const auto* c : {impl_->loose.get(), impl_->strict.get()}) {
        if (!c) continue;
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = c->compareUTF8(pa, pb, status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    // Without a strict collator a tie proves little, so the bytes decide even under Ties::equal.
    if (impl_->ties == Ties::equal && impl_->strict) return 0;
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Skips the loose level, so it fits only pairs already known to tie there. It must then agree with
// compare, or the two routes through sort would give different orders.
int StandardCollator::compareFiner(std::string_view a, std::string_view b) const {
    if (a == b) return 0;
    if (const auto* c = impl_->strict.get()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r =
            c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                           icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
        if (impl_->ties == Ties::equal) return 0;
    }
    return a < b ? -1 : 1;
}

namespace {

// A sort of millions of texts takes seconds: a stopped run ends it part-way.
void stopIfAsked() {
    if (icustop::requested()) throw ToolError::failed(icustop::kStopped);
}

}  // namespace

void StandardCollator::sort(std::vector<std::string_view>& texts) const {
    std::uint32_t comparisons = 0;
    auto sortByComparing = [&] {
        std::stable_sort(texts.begin(), texts.end(), [&](std::string_view a, std::string_view b) {
            // The stop request is looked at once in 65536 comparisons, which keeps its cost out of
            // the comparator.
            if (++comparisons == 1u << 16) {
                comparisons = 0;
                stopIfAsked();
            }
            return compare(a, b) < 0;
        });
    };
    const icu::Collator* loose = impl_->loose.get();
    // Entry keeps the text's index in 32 bits, which sets the upper limit.
    if (!loose || texts.size() < 2 || texts.size() > UINT32_MAX) return sortByComparing();
    // The loose level decides most pairs: its keys are made once per text and kept end to end
    // in one buffer. Texts whose loose keys tie go on to the finer levels and the bytes.
    struct Entry {
        std::uint64_t head[2];  // the key's first sixteen bytes, big-endian: most pairs end here
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(texts.size());
    std::size_t total = 0;
    for (std::string_view text : texts) total += text.size();
    std::vector<std::uint8_t> keys;
    keys.reserve(total + total / 2 + 16 * texts.size());
    std::vector<UChar> units;
    std::vector<std::uint8_t> key(256);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if ((i & 4095) == 4095) stopIfAsked();
        const std::string_view text = texts[i];
        // UTF-16 never needs more units than UTF-8 needs bytes, so this size always fits; the
        // extra unit is for the terminator.
        if (units.size() < text.size() + 1) units.resize(text.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status)) return sortByComparing();
        int32_t size = 0;
        for (;;) {
            size = loose->getSortKey(units.data(), length, key.data(),
                                     static_cast<int32_t>(key.size()));
            // getSortKey returns the size it needs even when the buffer is too small, so a second
            // round with the grown buffer fits.
            if (size <= static_cast<int32_t>(key.size())) break;
            key.resize(static_cast<std::size_t>(size));
        }
        if (size <= 0) return sortByComparing();
        // The offset is taken before the tail is appended, so it points at the key's seventeenth
        // byte, not its first.
        Entry e{
            {0, 0}, keys.size(), static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(i)};
        std::uint8_t head[16] = {};
        std::memcpy(head, key.data(), std::min<std::size_t>(static_cast<std::size_t>(size), 16));
        // The first byte ends up most significant, so comparing two integers gives the same order
        // as comparing eight bytes. Shorter keys are padded with zeros, and the length check
        // settles what the padding hides.
        for (int k = 0; k < 16; ++k) e.head[k / 8] = (e.head[k / 8] << 8) | head[k];
        if (size > 16) keys.insert(keys.end(), key.begin() + 16, key.begin() + size);
        entries.push_back(e);
    }
    const std::uint8_t* rest = keys.data();
    comparisons = 0;
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (++comparisons == 1u << 16) {
            comparisons = 0;
            stopIfAsked();
        }
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        // Both heads are equal here, so only the stored tails are compared, over the shorter one:
        // lengths 20 and 25 compare 4 bytes.
        if (a.length > 16 && b.length > 16) {
            const int r =
                std::memcmp(rest + a.offset, rest + b.offset, std::min(a.length, b.length) - 16);
            if (r != 0) return r < 0;
        }
        if (a.length != b.length) return a.length < b.length;
        // Reached only when the whole loose keys are equal. If this gives 0 too, the stable sort
        // keeps the input order.
        return compareFiner(texts[a.index], texts[b.index]) < 0;
    });
    std::vector<std::string_view> sorted;
    sorted.reserve(texts.size());
    for (const Entry& e : entries) sorted.push_back(texts[e.index]);
    // The caller's list is replaced only at the end, so a stop during the key route leaves it in
    // its old order.
    texts = std::move(sorted);
}

}  // namespace quorvant::unicode
