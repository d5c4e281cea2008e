/*
 * Builds parameter declarations and reads back the values, input and result of a run. Parameter
 * values are kept as text: the factories write defaults as text, and the typed readers parse it
 * anew on each read through `operator[]`, where an undeclared id is caught. The accessors of input
 * and result look into a variant and give an empty value or null when another kind is held, so a
 * caller needn't test the kind first. The context turns names and folders into output paths
 * through OutputNaming.
 */
#include "core/tool/ToolValues.hpp"

#include <cmath>

#include "core/tool/OutputNaming.hpp"
#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/dirs/Dirs.hpp"

namespace quorvant {

ToolParameter ToolParameter::text(std::string id, std::string title, std::string defaultValue,
                                  std::string placeholder, ModeSet modes) {
    return {std::move(id), std::move(title), Text{std::move(placeholder)}, std::move(defaultValue),
            std::move(modes)};
}

ToolParameter ToolParameter::number(std::string id, std::string title, double defaultValue,
                                    double min, double max, double step, ModeSet modes) {
    // The default goes through `format`, so 5.0 is stored as "5" and reads back as the same
    // number.
    return {std::move(id), std::move(title), Number{min, max, step}, Params::format(defaultValue),
            std::move(modes)};
}

ToolParameter ToolParameter::toggle(std::string id, std::string title, bool defaultValue,
                                    ModeSet modes) {
    return {std::move(id), std::move(title), Toggle{}, defaultValue ? "1" : "0", std::move(modes)};
}

ToolParameter ToolParameter::choice(std::string id, std::string title,
                                    std::vector<ToolMode> options,
                                    std::optional<std::string> defaultValue, ModeSet modes) {
    // Worked out before `options` is moved into the Choice below. Without a given default the
    // first option is taken, or empty text when there are none.
    std::string value =
        defaultValue ? *defaultValue : (options.empty() ? std::string() : options.front().id);
    return {std::move(id), std::move(title), Choice{std::move(options)}, std::move(value),
            std::move(modes)};
}

ToolParameter ToolParameter::choice(std::string id, std::string title,
                                    std::function<std::vector<ToolMode>()> findOptions,
                                    std::string defaultValue, ModeSet modes) {
    return {std::move(id), std::move(title), Choice{FoundList<ToolMode>(std::move(findOptions))},
            std::move(defaultValue), std::move(modes)};
}

ToolParameter ToolParameter::secret(std::string id, std::string title, ModeSet modes) {
    return {std::move(id), std::move(title), Secret{}, std::string(), std::move(modes)};
}

const std::string& Params::operator[](const std::string& id) const {
    // Static because a reference is returned: an absent id needs an empty string that outlives the
    // call.
    static const std::string empty;
    if (undeclared.count(id))
        throw ToolError::buildFault("The parameter \u201c" + id +
                                    "\u201d is read in a mode whose declaration doesn\u2019t list "
                                    "it.");
    auto it = values.find(id);
    return it == values.end() ? empty : it->second;
}

// Erasing and marking belong together: without the mark, a later read would quietly give empty
// text, as for an absent id, and not throw.
void Params::leaveOut(const std::set<std::string>& ids) {
    for (const std::string& id : ids) {
        values.erase(id);
        undeclared.insert(id);
    }
}

double Params::readNumber(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        // Commas go wherever they stand: "1,234.5" reads as 1234.5, but "1,5" reads as 15.
        if (c != ',') s.push_back(c);
    }
    return number::parseDouble(whitespace::trim(s)).value_or(0.0);
}

double Params::number(const std::string& id) const {
    return readNumber((*this)[id]);
}

std::int64_t Params::integer(const std::string& id) const {
    return number::roundToInt64(number(id));
}

bool Params::flag(const std::string& id) const {
    // A copy, since the letters are lowered in place. Only ASCII letters change, so the locale
    // plays no part, and an absent value is false.
    std::string v = (*this)[id];
    for (char& c : v) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

std::string Params::format(double x) {
    // These tests come before the cast, because converting a value that long long can't hold, or
    // one that isn't finite, is undefined. 3.0 gives "3", while 0.5 goes to the shortest form.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
        return std::to_string(static_cast<long long>(x));  // negative zero gives "0"
    }
    return number::shortest(x);
}

// A stream input reports the kind text yet gives empty text here, so callers ask `stream()` first,
// as TextTool::perform does.
const std::string& ToolInput::text() const {
    static const std::string empty;
    const auto* t = std::get_if<std::string>(&value_);
    return t ? *t : empty;
}

TextStream* ToolInput::stream() const {
    const auto* s = std::get_if<TextStream*>(&value_);
    return s ? *s : nullptr;
}

const std::vector<Path>& ToolInput::files() const {
    static const std::vector<Path> empty;
    const auto* f = std::get_if<std::vector<Path>>(&value_);
    return f ? *f : empty;
}

const std::string& ToolResult::text() const {
    static const std::string empty;
    const auto* t = std::get_if<std::string>(&value_);
    return t ? *t : empty;
}

// Callable only on an rvalue, as in std::move(result).takeText(), because the stored text is left
// moved-from.
std::string ToolResult::takeText() && {
    auto* t = std::get_if<std::string>(&value_);
    return t ? std::move(*t) : std::string();
}

const std::vector<std::uint8_t>& ToolResult::image() const {
    static const std::vector<std::uint8_t> empty;
    const auto* i = std::get_if<std::vector<std::uint8_t>>(&value_);
    return i ? *i : empty;
}

const std::vector<Path>& ToolResult::files() const {
    static const std::vector<Path> empty;
    const auto* f = std::get_if<std::vector<Path>>(&value_);
    return f ? *f : empty;
}

Path ToolContext::fallbackDirectory() const {
    return outputDirectory ? *outputDirectory : dirs::downloads();
}

Path ToolContext::output(const std::string& name, const std::string& ext) const {
    Path folder = fallbackDirectory();
    // This path only serves as the base for the name. An empty extension adds no dot, so "report"
    // stays "report".
    Path candidate = folder / (ext.empty() ? name : name + "." + ext);
    return OutputNaming::url(candidate, "quorvant", ext, folder);
}

Path ToolContext::output(const Path& input, const std::string& suffix,
                         std::optional<std::string> ext) const {
    // Hands on `outputDirectory` even when it is unset, without the Downloads fallback of the
    // overload above, so that the name can fall beside the input.
    return OutputNaming::url(input, suffix, std::move(ext), outputDirectory);
}

}  // namespace quorvant
