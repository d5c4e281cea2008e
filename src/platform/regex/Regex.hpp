// Regular expressions in ICU's dialect over UTF-8 text, always under a time limit.
//
// A `Regex` is compiled once and may be shared between threads; every search builds its own
// matcher. Offsets are given both as UTF-8 byte offsets into the searched text and as UTF-16
// offsets (the units other programs using the same dialect report). A pattern that does not
// compile, or a match attempt that runs past its time limit (catastrophic backtracking such as
// "(a+)+$" on a long text), throws `ToolError::invalidInput` with a sentence for the user. A
// long text alone never runs out of time: the limit holds for each attempt, not the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::regex {

struct Options {
    bool caseInsensitive = false;        // (?i)
    bool multiline = false;              // (?m): ^ and $ also at line breaks
    bool dotMatchesAll = false;          // (?s): . also matches line breaks
    bool allowComments = false;          // (?x): white space and # comments in the pattern
    bool literal = false;                // the pattern is plain text, no metacharacters
    bool unicodeWordBoundaries = false;  // (?w): \b follows Unicode word breaks
    // Budget of one match attempt (the tries from one starting position) in steps of ICU's
    // match engine, about a millisecond each on an ordinary machine. Never unlimited: 0 or
    // less means the default. Moving on to the next starting position starts a new budget, so
    // a plain scan of any length stays within it.
    std::int32_t timeLimit = 0;
    // The sentence for a search past its time limit. The default one asks for a simpler
    // pattern, which only makes sense when the user wrote the pattern.
    const char* timeOutMessage = nullptr;
};

// For patterns built into a tool: the user wrote no pattern to simplify.
inline constexpr const char* builtInTimeOutMessage =
    "The text took too long to search. Try a shorter text.";

// The default budget of one match attempt, in match-engine steps (a few seconds).
inline constexpr std::int32_t defaultTimeLimit = 5000;

struct Group {
    bool matched = false;   // false for an optional group that took no part
    std::size_t begin = 0;  // UTF-8 byte offsets into the searched text
    std::size_t end = 0;
    std::int32_t begin16 = -1;  // UTF-16 offsets, -1 when not matched
    std::int32_t end16 = -1;
    std::string text;  // empty when not matched, or when only offsets were asked for
};

// Whether the groups of a match carry a copy of their text or only where it stands.
enum class GroupText { copied, offsetsOnly };

struct Match {
    std::vector<Group> groups;  // [0] is the whole match, then each capture group

    const std::string& text() const { return groups.front().text; }
    // The group's text, empty for an out-of-range index or a group that did not take part.
    std::string group(std::size_t index) const;
    bool matched(std::size_t index) const { return index < groups.size() && groups[index].matched; }
};

// A text made ready once for searches by several patterns. The text must outlive it.
class Subject {
  public:
    // Throws ToolError::invalidInput for a text too long to search.
    explicit Subject(std::string_view text);
    ~Subject();
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    std::string_view text() const { return text_; }

    struct Units;

  private:
    friend class Regex;
    std::string_view text_;
    // Made and freed inside the ICU module; the program holds only an opaque pointer to it,
    // freed through the module's table.
    std::unique_ptr<Units, void (*)(Units*)> units_{nullptr, nullptr};
};

class Regex {
  public:
    // Throws ToolError::invalidInput naming the problem when the pattern does not compile.
    explicit Regex(std::string_view pattern, Options options = {});
    // The same, giving nothing instead of throwing.
    static std::optional<Regex> tryCompile(std::string_view pattern, Options options = {}) noexcept;

    std::size_t groupCount() const;

    // The leftmost match, or nothing.
    std::optional<Match> firstMatch(std::string_view text) const;
    // Non-overlapping matches from left to right; at most `limit` of them.
    std::vector<Match> allMatches(
        std::string_view text, std::size_t limit = std::numeric_limits<std::size_t>::max()) const;
    // Calls `onMatch` with each match from left to right until it returns false. Nothing is
    // kept, so a text of very many matches takes no memory for them; with `offsetsOnly` the
    // groups carry their offsets but no copies of their text.
    void forEachMatch(std::string_view text, const std::function<bool(const Match&)>& onMatch,
                      GroupText groupText = GroupText::copied) const;
    // The same matches for a caller that knows where they can begin: only the byte offsets
    // that `nextStart` gives are tried. nextStart(from) returns the first offset at or after
    // `from` where a match could begin, or std::string_view::npos when none can; `from` only
    // grows from one call to the next. The engine on
    // its own tries every position, which on a long text is most of the time a rarely matching
    // pattern takes. A match that begins anywhere else is missed.
    void forEachMatchFrom(const Subject& subject,
                          const std::function<std::size_t(std::size_t)>& nextStart,
                          const std::function<bool(const Match&)>& onMatch,
                          GroupText groupText = GroupText::copied) const;
    bool contains(std::string_view text) const;
    // True when the whole text matches.
    bool matchesWhole(std::string_view text) const;

    // Replacement templates: $0…$n insert groups, ${name} a named group, \ escapes the next
    // character. A malformed template throws ToolError::invalidInput.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    std::string replaceFirst(std::string_view text, std::string_view replacement) const;
    // The same result written where room(size) says, asked for once its size is known, so that
    // a long result is written once, into memory the caller keeps. `room` may throw.
    void replaceInto(std::string_view text, std::string_view replacement, bool all,
                     const std::function<char*(std::size_t)>& room) const;

    // The pieces between matches (empty pieces kept), like splitting at a separator.
    std::vector<std::string> split(std::string_view text) const;

    // Reusable search state for many short texts (one line after another) without building a
    // matcher each time. Not shareable between threads.
    class Searcher {
      public:
        explicit Searcher(const Regex& regex);
        ~Searcher();
        Searcher(Searcher&&) noexcept;
        Searcher& operator=(Searcher&&) noexcept;
        std::optional<Match> firstMatch(std::string_view text);
        bool contains(std::string_view text);

      private:
        struct State;
        // Made and freed inside the ICU module; the program holds only an opaque pointer to it,
        // freed through the module's table.
        std::unique_ptr<State, void (*)(State*)> state_{nullptr, nullptr};
    };

    struct Impl;

  private:
    explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    // Made inside the ICU module and shared by copies; the program holds only an opaque pointer
    // to it, freed through the module's table.
    std::shared_ptr<const Impl> impl_;
};

// Escapes the text so that it matches itself as a pattern.
std::string escapePattern(std::string_view text);
// Escapes the text so that it stands for itself in a replacement template.
std::string escapeTemplate(std::string_view text);

}  // namespace quorvant::regex
