// The regex layer in the program: compiling and matching are ICU's work and call through the ICU
// module's table, loaded on first use.
#include "platform/regex/RegexIcu.hpp"

namespace quorvant::regex {

const IcuTable& icu() {
    static const IcuTable& table = checkedPart(icuApi().regex);
    return table;
}

Regex::Regex(std::string_view pattern, Options options) {
    icu().construct(this, pattern, options);
}
std::optional<Regex> Regex::tryCompile(std::string_view pattern, Options options) noexcept {
    try {
        return icu().tryCompile(pattern, options);
    } catch (...) {
        return std::nullopt;  // no module, no pattern
    }
}
std::size_t Regex::groupCount() const {
    return (this->*icu().groupCount)();
}
std::optional<Match> Regex::firstMatch(std::string_view text) const {
    return (this->*icu().firstMatch)(text);
}
std::vector<Match> Regex::allMatches(std::string_view text, std::size_t limit) const {
    return (this->*icu().allMatches)(text, limit);
}
void Regex::forEachMatch(std::string_view text, const std::function<bool(const Match&)>& onMatch,
                         GroupText groupText) const {
    (this->*icu().forEachMatch)(text, onMatch, groupText);
}
void Regex::forEachMatchFrom(const Subject& subject,
                             const std::function<std::size_t(std::size_t)>& nextStart,
                             const std::function<bool(const Match&)>& onMatch,
                             GroupText groupText) const {
    (this->*icu().forEachMatchFrom)(subject, nextStart, onMatch, groupText);
}
bool Regex::contains(std::string_view text) const {
    return (this->*icu().contains)(text);
}
bool Regex::matchesWhole(std::string_view text) const {
    return (this->*icu().matchesWhole)(text);
}
std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    return (this->*icu().replaceAll)(text, replacement);
}
std::string Regex::replaceFirst(std::string_view text, std::string_view replacement) const {
    return (this->*icu().replaceFirst)(text, replacement);
}
std::vector<std::string> Regex::split(std::string_view text) const {
    return (this->*icu().split)(text);
}

Subject::Subject(std::string_view text) {
    icu().subjectConstruct(this, text);
}
Subject::~Subject() = default;

Regex::Searcher::Searcher(const Regex& regex) {
    icu().searcherConstruct(this, regex);
}
Regex::Searcher::~Searcher() = default;
Regex::Searcher::Searcher(Searcher&&) noexcept = default;
Regex::Searcher& Regex::Searcher::operator=(Searcher&&) noexcept = default;
std::optional<Match> Regex::Searcher::firstMatch(std::string_view text) {
    return (this->*icu().searcherFirstMatch)(text);
}
bool Regex::Searcher::contains(std::string_view text) {
    return (this->*icu().searcherContains)(text);
}

}  // namespace quorvant::regex
