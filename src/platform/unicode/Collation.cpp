// Localized standard ordering through two ICU collators: secondary strength decides, the
// tertiary and identical levels only break ties, then the bytes.
#include "platform/unicode/Collation.hpp"

#include <unicode/coll.h>

#include <string_view>

namespace quorvant::unicode {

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
        status = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return nullptr;
    }
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    c->setAttribute(UCOL_STRENGTH, strength, status);
    c->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return c;
}

}  // namespace

StandardCollator::StandardCollator(const char* locale, Ties ties)
    : impl_(std::make_unique<Impl>()) {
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
    for (const auto* c : {impl_->loose.get(), impl_->strict.get()}) {
        if (!c) continue;
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = c->compareUTF8(pa, pb, status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    if (impl_->ties == Ties::equal && impl_->strict) return 0;
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace quorvant::unicode
