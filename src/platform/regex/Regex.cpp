// ICU RegexMatcher over UTF-16 copies of UTF-8 text, with offsets mapped back to bytes.
#include "platform/regex/Regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "base/ToolError.hpp"

namespace quorvant::regex {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::int32_t timeLimit = defaultTimeLimit;
};

namespace {

const char* const invalidPatternMessage = "Invalid regular expression.";
const char* const timeOutMessage =
    "The regular expression took too long on this text. Try a simpler pattern or a shorter text.";

// ICU strings are indexed by 32-bit offsets.
constexpr std::size_t maxTextBytes = 0x7fffffff / 2;

// The UTF-16 form of the text. Malformed UTF-8 becomes U+FFFD per maximal subpart, the same
// walk the offset mapper takes, so both agree on every offset.
icu::UnicodeString toUtf16(std::string_view text) {
    if (text.size() > maxTextBytes)
        throw ToolError::invalidInput("The text is too long to search.");
    icu::UnicodeString out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t length = static_cast<std::int32_t>(text.size());
    // Never more UTF-16 units than UTF-8 bytes.
    UChar* buffer = out.getBuffer(length + 1);
    if (!buffer) throw ToolError::failed("Not enough memory to search this text.");
    std::int32_t i = 0;
    std::int32_t n = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) c = 0xFFFD;
        U16_APPEND_UNSAFE(buffer, n, c);
    }
    out.releaseBuffer(n);
    return out;
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Walks the UTF-8 text forward to turn UTF-16 offsets into byte offsets; restarts only when asked
// for an offset behind its cursor.
class OffsetMapper {
  public:
    explicit OffsetMapper(std::string_view text)
        : s_(reinterpret_cast<const std::uint8_t*>(text.data())),
          length_(static_cast<std::int32_t>(text.size())) {}

    std::size_t byteOffset(std::int32_t unit) {
        if (unit < unit_) {
            unit_ = 0;
            byte_ = 0;
        }
        while (unit_ < unit && byte_ < length_) {
            UChar32 c;
            U8_NEXT(s_, byte_, length_, c);
            unit_ += (c >= 0x10000) ? 2 : 1;
        }
        return static_cast<std::size_t>(byte_);
    }

    struct State {
        std::int32_t unit = 0;
        std::int32_t byte = 0;
    };
    State state() const { return {unit_, byte_}; }
    void restore(State s) {
        unit_ = s.unit;
        byte_ = s.byte;
    }

  private:
    const std::uint8_t* s_;
    std::int32_t length_;
    std::int32_t unit_ = 0;
    std::int32_t byte_ = 0;
};

[[noreturn]] void throwFor(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
        throw ToolError::invalidInput(timeOutMessage);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw ToolError::failed("Not enough memory to search this text.");
    throw ToolError::failed(std::string("The search failed (") + u_errorName(status) + ").");
}

void check(UErrorCode status) {
    if (U_FAILURE(status)) throwFor(status);
}

std::unique_ptr<icu::RegexMatcher> makeMatcher(const Regex::Impl& impl) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl.pattern->matcher(status));
    check(status);
    m->setTimeLimit(impl.timeLimit, status);
    check(status);
    return m;
}

// Scratch space reused from one match to the next.
struct OffsetScratch {
    std::vector<std::int32_t> units;
    std::vector<std::size_t> bytes;
};

Match readMatch(icu::RegexMatcher& m, std::string_view text, OffsetMapper& mapper,
                OffsetScratch& scratch) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t count = m.groupCount();
    Match match;
    match.groups.resize(static_cast<std::size_t>(count) + 1);
    auto& units = scratch.units;
    auto& bytes = scratch.bytes;
    units.clear();
    for (std::int32_t g = 0; g <= count; ++g) {
        std::int32_t b = m.start(g, status);
        std::int32_t e = m.end(g, status);
        check(status);
        if (b < 0) continue;
        Group& group = match.groups[static_cast<std::size_t>(g)];
        group.matched = true;
        group.begin16 = b;
        group.end16 = e;
        units.push_back(b);
        units.push_back(e);
    }
    // Map the offsets in ascending order so the walk only moves forward, then leave the
    // cursor at the smallest one: the next match starts at or after it.
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    bytes.resize(units.size());
    OffsetMapper::State start{};
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[i] = mapper.byteOffset(units[i]);
        if (i == 0) start = mapper.state();
    }
    if (!units.empty()) mapper.restore(start);
    auto byteOf = [&](std::int32_t unit) {
        auto it = std::lower_bound(units.begin(), units.end(), unit);
        return bytes[static_cast<std::size_t>(it - units.begin())];
    };
    for (Group& group : match.groups) {
        if (!group.matched) continue;
        group.begin = byteOf(group.begin16);
        group.end = byteOf(group.end16);
        group.text = std::string(text.substr(group.begin, group.end - group.begin));
    }
    return match;
}

}  // namespace

std::string Match::group(std::size_t index) const {
    return matched(index) ? groups[index].text : std::string();
}

namespace {

std::shared_ptr<const Regex::Impl> compile(std::string_view pattern, const Options& options) {
    std::uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesAll) flags |= UREGEX_DOTALL;
    if (options.allowComments) flags |= UREGEX_COMMENTS;
    if (options.literal) flags |= UREGEX_LITERAL;
    if (options.unicodeWordBoundaries) flags |= UREGEX_UWORD;
    if (pattern.size() > maxTextBytes) throw ToolError::invalidInput(invalidPatternMessage);
    UParseError parseError;
    UErrorCode status = U_ZERO_ERROR;
    auto impl = std::make_shared<Regex::Impl>();
    impl->pattern.reset(icu::RegexPattern::compile(toUtf16(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !impl->pattern) throw ToolError::invalidInput(invalidPatternMessage);
    impl->timeLimit = options.timeLimit > 0 ? options.timeLimit : defaultTimeLimit;
    return impl;
}

}  // namespace

Regex::Regex(std::string_view pattern, Options options) : impl_(compile(pattern, options)) {}

std::optional<Regex> Regex::tryCompile(std::string_view pattern, Options options) noexcept {
    try {
        return Regex(compile(pattern, options));
    } catch (...) {
        return std::nullopt;
    }
}

std::size_t Regex::groupCount() const {
    return static_cast<std::size_t>(makeMatcher(*impl_)->groupCount());
}

std::optional<Match> Regex::firstMatch(std::string_view text) const {
    auto found = allMatches(text, 1);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<Match> Regex::allMatches(std::string_view text, std::size_t limit) const {
    std::vector<Match> out;
    if (limit == 0) return out;
    icu::UnicodeString subject = toUtf16(text);
    auto m = makeMatcher(*impl_);
    m->reset(subject);
    OffsetMapper mapper(text);
    OffsetScratch scratch;
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status)) {
        out.push_back(readMatch(*m, text, mapper, scratch));
        if (out.size() >= limit) break;
    }
    check(status);
    return out;
}

bool Regex::contains(std::string_view text) const {
    icu::UnicodeString subject = toUtf16(text);
    auto m = makeMatcher(*impl_);
    m->reset(subject);
    UErrorCode status = U_ZERO_ERROR;
    bool found = m->find(status);
    check(status);
    return found;
}

bool Regex::matchesWhole(std::string_view text) const {
    icu::UnicodeString subject = toUtf16(text);
    auto m = makeMatcher(*impl_);
    m->reset(subject);
    UErrorCode status = U_ZERO_ERROR;
    bool found = m->matches(status);
    check(status);
    return found;
}

namespace {

// A short pattern and a long replacement multiply: one letter replaced by a page across a long
// text would fill the memory. The result is held in UTF-16, two bytes a unit.
constexpr std::int32_t kMaxReplacedUnits = std::int32_t{256} << 20;

ToolError tooLargeResult() {
    return ToolError::invalidInput(
        "The result would be larger than 512 MB. Use a shorter replacement.");
}

// The units every replacement writes whatever the groups hold: the template without its
// group references ($1, ${name}) and with each escaped character counted once.
std::int64_t literalUnits(const icu::UnicodeString& templ) {
    std::int64_t units = 0;
    for (std::int32_t i = 0; i < templ.length(); ++i) {
        const char16_t c = templ.charAt(i);
        if (c == u'\\') {
            ++i;
            ++units;
        } else if (c == u'$' && i + 1 < templ.length() && templ.charAt(i + 1) == u'{') {
            while (i < templ.length() && templ.charAt(i) != u'}') ++i;
        } else if (c == u'$') {
            while (i + 1 < templ.length() && templ.charAt(i + 1) >= u'0' &&
                   templ.charAt(i + 1) <= u'9')
                ++i;
        } else {
            ++units;
        }
    }
    return units;
}

// Growing the result one replacement at a time up to the limit would take long, so when the
// template could multiply the text past it, the matches are counted first.
void checkResultSize(icu::RegexMatcher& m, const icu::UnicodeString& subject,
                     const icu::UnicodeString& templ) {
    const std::int64_t literal = literalUnits(templ);
    if (literal <= 1 ||
        literal * (static_cast<std::int64_t>(subject.length()) + 1) <= kMaxReplacedUnits)
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::int64_t matches = 0;
    while (m.find(status)) {
        if (++matches * literal > kMaxReplacedUnits) throw tooLargeResult();
    }
    check(status);
    m.reset(subject);
}

std::string replace(const Regex::Impl& impl, std::string_view text, std::string_view replacement,
                    bool all) {
    icu::UnicodeString subject = toUtf16(text);
    icu::UnicodeString templ = toUtf16(replacement);
    auto m = makeMatcher(impl);
    m->reset(subject);
    if (all) checkResultSize(*m, subject, templ);
    // ICU's own replaceAll lets a search that ran out of time pass as "no more matches"; this
    // loop checks every search.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result;
    // A template without references or escapes is copied as it is; ICU reads the template
    // anew for every match, which is slow for a long one.
    if (templ.indexOf(u'$') < 0 && templ.indexOf(u'\\') < 0) {
        std::int32_t copied = 0;
        while (m->find(status)) {
            const std::int32_t start = m->start(status);
            result.append(subject, copied, start - copied).append(templ);
            copied = m->end(status);
            check(status);
            if (result.length() > kMaxReplacedUnits) throw tooLargeResult();
            if (!all) break;
        }
        check(status);
        result.append(subject, copied, subject.length() - copied);
        return toUtf8(result);
    }
    while (m->find(status)) {
        m->appendReplacement(result, templ, status);
        if (status == U_REGEX_INVALID_CAPTURE_GROUP_NAME || status == U_INDEX_OUTOFBOUNDS_ERROR ||
            status == U_REGEX_INVALID_STATE || status == U_REGEX_BAD_ESCAPE_SEQUENCE) {
            throw ToolError::invalidInput(
                "The replacement refers to a group the pattern does not have.");
        }
        check(status);
        if (result.length() > kMaxReplacedUnits) throw tooLargeResult();
        if (!all) break;
    }
    check(status);
    m->appendTail(result);
    return toUtf8(result);
}

}  // namespace

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    return replace(*impl_, text, replacement, true);
}

std::string Regex::replaceFirst(std::string_view text, std::string_view replacement) const {
    return replace(*impl_, text, replacement, false);
}

std::vector<std::string> Regex::split(std::string_view text) const {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (const Match& m : allMatches(text)) {
        const Group& whole = m.groups.front();
        pieces.emplace_back(text.substr(from, whole.begin - from));
        from = whole.end;
    }
    pieces.emplace_back(text.substr(from));
    return pieces;
}

struct Regex::Searcher::State {
    std::shared_ptr<const Impl> impl;
    std::unique_ptr<icu::RegexMatcher> matcher;
    icu::UnicodeString subject;
};

Regex::Searcher::Searcher(const Regex& regex) : state_(std::make_unique<State>()) {
    state_->impl = regex.impl_;
    state_->matcher = makeMatcher(*regex.impl_);
}

Regex::Searcher::~Searcher() = default;
Regex::Searcher::Searcher(Searcher&&) noexcept = default;
Regex::Searcher& Regex::Searcher::operator=(Searcher&&) noexcept = default;

std::optional<Match> Regex::Searcher::firstMatch(std::string_view text) {
    state_->subject = toUtf16(text);
    state_->matcher->reset(state_->subject);
    UErrorCode status = U_ZERO_ERROR;
    bool found = state_->matcher->find(status);
    check(status);
    if (!found) return std::nullopt;
    OffsetMapper mapper(text);
    OffsetScratch scratch;
    return readMatch(*state_->matcher, text, mapper, scratch);
}

bool Regex::Searcher::contains(std::string_view text) {
    state_->subject = toUtf16(text);
    state_->matcher->reset(state_->subject);
    UErrorCode status = U_ZERO_ERROR;
    bool found = state_->matcher->find(status);
    check(status);
    return found;
}

std::string escapePattern(std::string_view text) {
    // \Q…\E quotes everything but a literal \E, which is closed, escaped and reopened.
    std::string out = "\\Q";
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\\E", from)) != std::string_view::npos; from = at + 2) {
        out.append(text.substr(from, at - from));
        out.append("\\E\\\\E\\Q");
    }
    out.append(text.substr(from));
    out.append("\\E");
    return out;
}

std::string escapeTemplate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '$' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace quorvant::regex
