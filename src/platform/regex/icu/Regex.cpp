// ICU RegexMatcher over UTF-16 copies of UTF-8 text, with offsets mapped back to bytes.
#include "platform/regex/Regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/ResultLimit.hpp"
#include "base/ToolError.hpp"
#include "platform/icu/IcuStop.hpp"

namespace quorvant::regex {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::int32_t timeLimit = defaultTimeLimit;
    const char* timeOutMessage = nullptr;
    // A case-sensitive pattern without metacharacters, as the UTF-8 it matches: replacing it
    // needs no match engine, only a byte search.
    std::optional<std::string> literal;
};

namespace {

const char* const invalidPatternMessage = "Invalid regular expression.";
const char* const timeOutMessage =
    "The regular expression took too long on this text. Try a simpler pattern or a shorter text.";

// ICU strings are indexed by 32-bit offsets.
constexpr std::size_t maxTextBytes = 0x7fffffff / 2;

// Ends the work with kStopped when the run has been asked to stop.
void checkStop() {
    if (icustop::requested()) throw ToolError::failed(icustop::kStopped);
}

// How many bytes or units a conversion of a long text walks between two looks at a stop.
constexpr std::int32_t kStopBlock = 1 << 20;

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
    // A block at a time, so that a stop is seen within a long text.
    for (std::int32_t blockEnd = 0; i < length;) {
        if (i >= blockEnd) {
            if (blockEnd > 0) checkStop();
            blockEnd = length - i > kStopBlock ? i + kStopBlock : length;
        }
        // Runs of ASCII, the bulk of most texts, go eight bytes at a time.
        while (i + 8 <= blockEnd) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080u) break;
            for (int k = 0; k < 8; ++k) buffer[n + k] = s[i + k];
            i += 8;
            n += 8;
        }
        if (i >= length) break;
        if (s[i] < 0x80) {
            buffer[n++] = s[i++];
            continue;
        }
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

// Appends UTF-16 units as UTF-8. The units come from toUtf16, so they are well formed. They
// go through a small buffer: sizing the string for the longest possible result first would
// fill three bytes a unit, and a long text would take three times its size for a moment.
void appendUtf8(std::string& out, const UChar* units, std::int32_t length) {
    constexpr std::int32_t bufferSize = 4096;
    std::uint8_t buffer[bufferSize];
    std::int32_t n = 0;
    for (std::int32_t i = 0, nextCheck = kStopBlock; i < length;) {
        if (n > bufferSize - 4) {
            out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
            n = 0;
            if (i >= nextCheck) {
                checkStop();
                nextCheck = i + kStopBlock;
            }
        }
        if (units[i] < 0x80) {
            buffer[n++] = static_cast<std::uint8_t>(units[i++]);
            continue;
        }
        UChar32 c;
        U16_NEXT_UNSAFE(units, i, c);
        U8_APPEND_UNSAFE(buffer, n, c);
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// The text with each malformed UTF-8 sequence replaced by U+FFFD the way toUtf16 does, so a
// byte search sees what the match engine would; nothing when the text is already well formed.
std::optional<std::string> repairedUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), maxTextBytes));
    std::int32_t i = 0;
    // Most texts are ASCII throughout: eight bytes at a time.
    for (std::uint64_t word; i + 8 <= length; i += 8) {
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < length && s[i] < 0x80) ++i;
    std::int32_t firstBad = -1;
    while (i < length) {
        const std::int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            firstBad = at;
            break;
        }
    }
    if (firstBad < 0) return std::nullopt;
    std::string out(text.substr(0, static_cast<std::size_t>(firstBad)));
    out.reserve(text.size() + 16);
    i = firstBad;
    while (i < length) {
        const std::int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            out.append("\xEF\xBF\xBD");
        else
            out.append(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
    }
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
            // Eight ASCII bytes are eight units.
            if (unit - unit_ >= 8 && byte_ + 8 <= length_) {
                std::uint64_t word;
                std::memcpy(&word, s_ + byte_, 8);
                if (!(word & 0x8080808080808080u)) {
                    unit_ += 8;
                    byte_ += 8;
                    continue;
                }
            }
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

// Walks the UTF-8 text forward to turn byte offsets into UTF-16 offsets, taking toUtf16's
// steps; an offset inside a sequence stands for the sequence. Restarts only when asked for an
// offset behind its cursor.
class UnitMapper {
  public:
    explicit UnitMapper(std::string_view text)
        : s_(reinterpret_cast<const std::uint8_t*>(text.data())),
          length_(static_cast<std::int32_t>(text.size())) {}

    struct Scalar {
        std::int32_t unit = 0;  // where it starts in UTF-16
        std::size_t begin = 0;  // where it starts and ends in the UTF-8 text
        std::size_t end = 0;
    };

    // The scalar at (or around) byte `offset`; at the end of the text, an empty one.
    Scalar scalarAt(std::size_t offset) {
        if (offset < static_cast<std::size_t>(byte_)) {
            unit_ = 0;
            byte_ = 0;
        }
        const auto target = static_cast<std::int32_t>(std::min<std::size_t>(offset, length_));
        for (;;) {
            // Eight ASCII bytes are eight units.
            if (target - byte_ >= 8) {
                std::uint64_t word;
                std::memcpy(&word, s_ + byte_, 8);
                if (!(word & 0x8080808080808080u)) {
                    unit_ += 8;
                    byte_ += 8;
                    continue;
                }
            }
            if (byte_ >= length_)
                return {unit_, static_cast<std::size_t>(byte_), static_cast<std::size_t>(byte_)};
            std::int32_t next = byte_;
            UChar32 c;
            U8_NEXT(s_, next, length_, c);
            if (next > target) {
                return {unit_, static_cast<std::size_t>(byte_), static_cast<std::size_t>(next)};
            }
            unit_ += (c >= 0x10000) ? 2 : 1;
            byte_ = next;
        }
    }

  private:
    const std::uint8_t* s_;
    std::int32_t length_;
    std::int32_t unit_ = 0;
    std::int32_t byte_ = 0;
};

[[noreturn]] void throwFor(UErrorCode status, const char* timeOut = timeOutMessage) {
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW ||
        status == U_REGEX_STOPPED_BY_CALLER) {
        throw ToolError::invalidInput(timeOut);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw ToolError::failed("Not enough memory to search this text.");
    throw ToolError::failed(std::string("The search failed (") + u_errorName(status) + ").");
}

void check(UErrorCode status) {
    if (U_FAILURE(status)) throwFor(status);
}

// The time limit is there to stop catastrophic backtracking, not long texts: ICU's own limit
// adds up every step since the matcher was reset, so a plain pattern over a long text would
// run out of it. Here the budget is spent per match attempt (one starting position) instead;
// ICU reports each move to the next starting position, which starts a new attempt. A second,
// much larger budget grows with the text so that a pattern whose every attempt runs to the end
// of a long text (quadratic, not catastrophic) still stops in the end.
// The same callbacks look at the run's stop request, so a long search ends soon after a stop.
struct Budget {
    std::int32_t perAttempt = defaultTimeLimit;
    std::int64_t wholeRun = defaultTimeLimit;
    std::int32_t attempt = 0;
    std::int64_t total = 0;
    std::uint32_t starts = 0;  // starting positions since the stop request was last looked at
    bool stopped = false;
};

// About a thousand engine steps per character: far beyond what any linear pattern takes.
constexpr std::int64_t kUnitsPerRunStep = 8;

UBool U_CALLCONV onSteps(const void* context, std::int32_t) {
    auto* budget = static_cast<Budget*>(const_cast<void*>(context));
    if (icustop::requested()) {
        budget->stopped = true;
        return false;
    }
    ++budget->attempt;
    ++budget->total;
    // Steps are counted as the engine's counter rolls over, which an attempt may meet right
    // after it starts: a budget of n lets an attempt see n roll-overs, so it has at least n-1
    // whole steps.
    return budget->attempt <= budget->perAttempt && budget->total <= budget->wholeRun;
}

UBool U_CALLCONV onNextStart(const void* context, std::int64_t) {
    auto* budget = static_cast<Budget*>(const_cast<void*>(context));
    budget->attempt = 0;
    // A plain scan moves on millions of times a second: the request is looked at now and then.
    if (++budget->starts == 1u << 14) {
        budget->starts = 0;
        if (icustop::requested()) {
            budget->stopped = true;
            return false;
        }
    }
    return true;
}

// Looks at the run's stop request once every so many turns of a loop over matches: where every
// search finds a match at once, the search's own callbacks are seldom asked, and a replacement
// over a long text matched all along would not see a stop until it ends.
class StopPace {
  public:
    void check() {
        if (--left_ != 0) return;
        left_ = kEvery;
        if (icustop::requested()) throw ToolError::failed(icustop::kStopped);
    }

  private:
    static constexpr std::uint32_t kEvery = 1024;
    std::uint32_t left_ = kEvery;
};

class Matcher {
  public:
    explicit Matcher(const Regex::Impl& impl)
        : budget_(std::make_unique<Budget>()),
          timeOut_(impl.timeOutMessage ? impl.timeOutMessage : timeOutMessage) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(impl.pattern->matcher(status));
        check(status);
        budget_->perAttempt = impl.timeLimit;
        matcher_->setMatchCallback(onSteps, budget_.get(), status);
        matcher_->setFindProgressCallback(onNextStart, budget_.get(), status);
        check(status);
    }

    void reset(const icu::UnicodeString& subject) {
        matcher_->reset(subject);
        budget_->total = 0;
        budget_->wholeRun = budget_->perAttempt + subject.length() / kUnitsPerRunStep;
    }

    // The next match, from where the last one ended.
    bool find() {
        budget_->attempt = 0;
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->find(status);
        if (U_FAILURE(status)) fail(status);
        return found;
    }

    // A match that begins exactly at `unit`, as a search would try it there: look-behind and
    // word boundaries see the whole text.
    bool lookingAt(std::int32_t unit) {
        budget_->attempt = 0;
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->lookingAt(static_cast<std::int64_t>(unit), status);
        if (U_FAILURE(status)) fail(status);
        return found;
    }

    bool matches() {
        budget_->attempt = 0;
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->matches(status);
        if (U_FAILURE(status)) fail(status);
        return found;
    }

    icu::RegexMatcher& operator*() { return *matcher_; }
    // A search ended by a stop says so; any other failure as throwFor does.
    [[noreturn]] void fail(UErrorCode status) const {
        if (budget_->stopped) throw ToolError::failed(icustop::kStopped);
        throwFor(status, timeOut_);
    }
    icu::RegexMatcher* operator->() { return matcher_.get(); }

  private:
    std::unique_ptr<icu::RegexMatcher> matcher_;
    std::unique_ptr<Budget> budget_;  // on the heap: ICU keeps its address
    const char* timeOut_;
};

// Scratch space reused from one match to the next.
struct OffsetScratch {
    std::vector<std::int32_t> units;
    std::vector<std::size_t> bytes;
};

Match readMatch(icu::RegexMatcher& m, std::string_view text, OffsetMapper& mapper,
                OffsetScratch& scratch, GroupText groupText = GroupText::copied) {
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
        if (groupText == GroupText::copied)
            group.text = std::string(text.substr(group.begin, group.end - group.begin));
    }
    return match;
}

}  // namespace

namespace {

// The characters that make a pattern more than the text it spells.
bool hasMetacharacters(std::string_view pattern) {
    return pattern.find_first_of("\\^$.|?*+()[]{}") != std::string_view::npos;
}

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
    impl->timeOutMessage = options.timeOutMessage;
    if (!pattern.empty() && !options.caseInsensitive &&
        (options.literal || (!options.allowComments && !hasMetacharacters(pattern)))) {
        auto repaired = repairedUtf8(pattern);
        impl->literal = repaired ? std::move(*repaired) : std::string(pattern);
    }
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
    return static_cast<std::size_t>(Matcher(*impl_)->groupCount());
}

void Regex::forEachMatch(std::string_view text, const std::function<bool(const Match&)>& onMatch,
                         GroupText groupText) const {
    icu::UnicodeString subject = toUtf16(text);
    Matcher m(*impl_);
    m.reset(subject);
    OffsetMapper mapper(text);
    OffsetScratch scratch;
    StopPace pace;
    while (m.find()) {
        pace.check();
        if (!onMatch(readMatch(*m, text, mapper, scratch, groupText))) break;
    }
}

struct Subject::Units {
    icu::UnicodeString units;
};

Subject::Subject(std::string_view text)
    : text_(text), units_(new Units{toUtf16(text)}, [](Units* units) { delete units; }) {}

Subject::~Subject() = default;

void Regex::forEachMatchFrom(const Subject& subject,
                             const std::function<std::size_t(std::size_t)>& nextStart,
                             const std::function<bool(const Match&)>& onMatch,
                             GroupText groupText) const {
    const std::string_view text = subject.text();
    Matcher m(*impl_);
    m.reset(subject.units_->units);
    OffsetMapper mapper(text);
    UnitMapper starts(text);
    OffsetScratch scratch;
    StopPace pace;
    for (std::size_t from = 0; from <= text.size();) {
        pace.check();
        const std::size_t at = nextStart(from);
        if (at == std::string_view::npos || at > text.size()) break;
        const UnitMapper::Scalar scalar = starts.scalarAt(at);
        // A search goes on where the last match ended, or one character on from an empty one.
        from = std::max(scalar.end, at + 1);
        if (!m.lookingAt(scalar.unit)) continue;
        const Match match = readMatch(*m, text, mapper, scratch, groupText);
        if (!onMatch(match)) break;
        const Group& whole = match.groups.front();
        if (whole.end > whole.begin) from = whole.end;
    }
}

bool Regex::contains(std::string_view text) const {
    icu::UnicodeString subject = toUtf16(text);
    Matcher m(*impl_);
    m.reset(subject);
    return m.find();
}

bool Regex::matchesWhole(std::string_view text) const {
    icu::UnicodeString subject = toUtf16(text);
    Matcher m(*impl_);
    m.reset(subject);
    return m.matches();
}

namespace {

// A short pattern and a long replacement multiply: one letter replaced by a page across a long
// text would fill the memory.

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
void checkResultSize(Matcher& m, const icu::UnicodeString& subject,
                     const icu::UnicodeString& templ) {
    const std::int64_t literal = literalUnits(templ);
    constexpr auto limit = static_cast<std::int64_t>(kMaxResultBytes);
    if (literal <= 1 || literal * (static_cast<std::int64_t>(subject.length()) + 1) <= limit)
        return;
    std::int64_t matches = 0;
    StopPace pace;
    while (m.find()) {
        pace.check();
        if (++matches * literal > limit) throw tooLargeResult();
    }
    m.reset(subject);
}

void throwIfBadTemplate(UErrorCode status) {
    if (status == U_REGEX_INVALID_CAPTURE_GROUP_NAME || status == U_INDEX_OUTOFBOUNDS_ERROR ||
        status == U_REGEX_INVALID_STATE || status == U_REGEX_BAD_ESCAPE_SEQUENCE) {
        throw ToolError::invalidInput(
            "The replacement refers to a group the pattern does not have.");
    }
    check(status);
}

// Room for a result about as long as the text; more is taken as it grows.
std::string resultFor(std::string_view text) {
    std::string result;
    result.reserve(std::min(text.size() + 64, kMaxResultBytes));
    return result;
}

// Copies the bytes to `out` and moves it past them.
void copyOut(char*& out, std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
}

// A literal pattern matches its own text every time, so the template gives the same
// replacement for every match: the match engine fills it in once, from the pattern itself,
// and the rest is a byte search. Counting the matches first gives the exact size of the
// result, so a result past the limit is refused before any of it is built.
void replaceLiteral(const Regex::Impl& impl, std::string_view text, std::string_view replacement,
                    bool all, const std::function<char*(std::size_t)>& room) {
    const std::string& needle = *impl.literal;
    if (text.size() > maxTextBytes)
        throw ToolError::invalidInput("The text is too long to search.");
    const std::optional<std::string> repaired = repairedUtf8(text);
    if (repaired) text = *repaired;
    // A short needle is found quickest by a scan for its first byte and a comparison there; a
    // long one by memmem, whose time stays linear however the text repeats itself.
    const bool shortNeedle = needle.size() <= 16;
    auto next = [&](std::size_t from) -> std::size_t {
        if (from > text.size()) return std::string_view::npos;
        if (shortNeedle) return text.find(needle, from);
        const void* hit =
            memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                   : std::string_view::npos;
    };
    std::size_t count = 0;
    StopPace pace;
    for (std::size_t at = next(0); at != std::string_view::npos; at = next(at + needle.size())) {
        pace.check();
        ++count;
        if (!all) break;
    }
    if (count == 0) {
        char* out = room(text.size());
        copyOut(out, text);
        return;
    }

    const icu::UnicodeString subject = toUtf16(needle);
    const icu::UnicodeString templ = toUtf16(replacement);
    Matcher m(impl);
    m.reset(subject);
    icu::UnicodeString filled;
    if (m.find()) {
        UErrorCode status = U_ZERO_ERROR;
        m->appendReplacement(filled, templ, status);
        throwIfBadTemplate(status);
    }
    const std::string expansion = toUtf8(filled);

    const std::size_t kept = text.size() - count * needle.size();
    if (kept > kMaxResultBytes) throw tooLargeResult();
    if (!expansion.empty() && count > (kMaxResultBytes - kept) / expansion.size())
        throw tooLargeResult();
    char* out = room(kept + count * expansion.size());
    std::size_t copied = 0;
    for (std::size_t at = next(0), done = 0; done < count; at = next(at + needle.size()), ++done) {
        pace.check();
        copyOut(out, text.substr(copied, at - copied));
        copyOut(out, expansion);
        copied = at + needle.size();
    }
    copyOut(out, text.substr(copied));
}

std::string replaceByEngine(const Regex::Impl& impl, std::string_view text,
                            std::string_view replacement, bool all) {
    const icu::UnicodeString subject = toUtf16(text);
    const icu::UnicodeString templ = toUtf16(replacement);
    Matcher m(impl);
    m.reset(subject);
    if (all) checkResultSize(m, subject, templ);
    // The result is written as UTF-8 as it grows, never as a second UTF-16 copy of the text.
    // ICU's own replaceAll lets a search that ran out of time pass as "no more matches"; this
    // loop checks every search.
    std::string result = resultFor(text);
    const UChar* units = subject.getBuffer();
    std::int32_t copied = 0;
    // A template without references or escapes is copied as it is; ICU reads the template
    // anew for every match, which is slow for a long one.
    const bool plain = templ.indexOf(u'$') < 0 && templ.indexOf(u'\\') < 0;
    const std::string plainText = plain ? toUtf8(templ) : std::string();
    icu::UnicodeString filled;  // the text before one match and its replacement
    StopPace pace;
    while (m.find()) {
        pace.check();
        UErrorCode status = U_ZERO_ERROR;
        if (plain) {
            const std::int32_t start = m->start(status);
            check(status);
            appendUtf8(result, units + copied, start - copied);
            result.append(plainText);
        } else {
            filled.remove();
            m->appendReplacement(filled, templ, status);
            throwIfBadTemplate(status);
            appendUtf8(result, filled.getBuffer(), filled.length());
        }
        copied = m->end(status);
        check(status);
        if (result.size() > kMaxResultBytes) throw tooLargeResult();
        if (!all) break;
    }
    appendUtf8(result, units + copied, subject.length() - copied);
    if (result.size() > kMaxResultBytes) throw tooLargeResult();
    return result;
}

void replace(const Regex::Impl& impl, std::string_view text, std::string_view replacement, bool all,
             const std::function<char*(std::size_t)>& room) {
    if (impl.literal) return replaceLiteral(impl, text, replacement, all, room);
    // Copied out once the engine's UTF-16 copy of the text is gone, so that the two are never
    // held at once beside the result.
    const std::string result = replaceByEngine(impl, text, replacement, all);
    char* out = room(result.size());
    copyOut(out, result);
}

std::string replaced(const Regex::Impl& impl, std::string_view text, std::string_view replacement,
                     bool all) {
    if (!impl.literal) return replaceByEngine(impl, text, replacement, all);
    std::string result;
    replaceLiteral(impl, text, replacement, all, [&](std::size_t size) {
        result.resize(size);
        return result.data();
    });
    return result;
}

}  // namespace

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    return replaced(*impl_, text, replacement, true);
}

std::string Regex::replaceFirst(std::string_view text, std::string_view replacement) const {
    return replaced(*impl_, text, replacement, false);
}

void Regex::replaceInto(std::string_view text, std::string_view replacement, bool all,
                        const std::function<char*(std::size_t)>& room) const {
    replace(*impl_, text, replacement, all, room);
}

std::vector<std::string> Regex::split(std::string_view text) const {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    forEachMatch(text, [&](const Match& m) {
        const Group& whole = m.groups.front();
        pieces.emplace_back(text.substr(from, whole.begin - from));
        from = whole.end;
        return true;
    });
    pieces.emplace_back(text.substr(from));
    return pieces;
}

struct Regex::Searcher::State {
    explicit State(const Regex::Impl& impl) : matcher(impl) {}
    Matcher matcher;
    icu::UnicodeString subject;
};

Regex::Searcher::Searcher(const Regex& regex)
    : state_(new State(*regex.impl_), [](State* state) { delete state; }) {}

Regex::Searcher::~Searcher() = default;
Regex::Searcher::Searcher(Searcher&&) noexcept = default;
Regex::Searcher& Regex::Searcher::operator=(Searcher&&) noexcept = default;

std::optional<Match> Regex::Searcher::firstMatch(std::string_view text) {
    state_->subject = toUtf16(text);
    state_->matcher.reset(state_->subject);
    if (!state_->matcher.find()) return std::nullopt;
    OffsetMapper mapper(text);
    OffsetScratch scratch;
    return readMatch(*state_->matcher, text, mapper, scratch);
}

bool Regex::Searcher::contains(std::string_view text) {
    state_->subject = toUtf16(text);
    state_->matcher.reset(state_->subject);
    return state_->matcher.find();
}

}  // namespace quorvant::regex
