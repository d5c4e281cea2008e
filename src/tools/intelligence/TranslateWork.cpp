// The translator: cld2 tells the source language, an installed Apertium pair translates, and a
// pair Debian packages but this computer lacks is named with the package to install.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/Utf8.hpp"
#include "platform/language/Language.hpp"
#include "platform/shell/Shell.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

constexpr std::size_t kLongestText = std::size_t{1} << 20;
constexpr auto kTranslateTime = std::chrono::seconds(30);
const char* const kApertium = "/usr/bin/apertium";
const char* const kModes = "/usr/share/apertium/modes";

// The Apertium language pairs Debian 12 packages (each translates both ways).
const char* const kPackages[] = {
    "apertium-afr-nld", "apertium-arg-cat", "apertium-bel-rus", "apertium-br-fr",
    "apertium-cat-ita", "apertium-cat-srd", "apertium-dan-nor", "apertium-en-gl",
    "apertium-eng-cat", "apertium-eng-spa", "apertium-eo-ca",   "apertium-eo-en",
    "apertium-eo-es",   "apertium-eo-fr",   "apertium-es-gl",   "apertium-es-pt",
    "apertium-es-ro",   "apertium-eu-en",   "apertium-eu-es",   "apertium-fr-es",
    "apertium-fra-cat", "apertium-fra-frp", "apertium-hbs-eng", "apertium-hbs-mkd",
    "apertium-hbs-slv", "apertium-ind-zlm", "apertium-isl-eng", "apertium-isl-swe",
    "apertium-mkd-bul", "apertium-mkd-eng", "apertium-nno-nob", "apertium-oc-ca",
    "apertium-oc-es",   "apertium-oci-fra", "apertium-pol-szl", "apertium-por-cat",
    "apertium-pt-gl",   "apertium-rus-ukr", "apertium-spa-arg", "apertium-spa-ast",
    "apertium-spa-cat", "apertium-spa-ita", "apertium-srd-ita", "apertium-swe-dan",
    "apertium-swe-nor", "apertium-urd-hin"};

bool letters(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The two languages of a name "xx-yy"; none for names with variants ("es-pt_BR", "eco-es-fr").
std::optional<std::pair<std::string, std::string>> languagesOf(std::string_view name) {
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view a = name.substr(0, dash), b = name.substr(dash + 1);
    if (!letters(a) || !letters(b)) return std::nullopt;
    return std::pair{language::shortCode(a), language::shortCode(b)};
}

std::vector<std::string> installedModes() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(kModes, ec), end; !ec && it != end;
         it.increment(ec)) {
        const Path& p = it->path();
        if (p.extension() == ".mode") names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isExecutable(const char* path) {
    return ::access(path, X_OK) == 0;
}

// Apertium's environment, whole: its tools in the system folders and a locale every system has.
// Under the user's locale one that isn't generated makes its tagger abort half-way through, and
// the pipeline then ends with nothing and no error.
std::vector<std::string> apertiumEnvironment() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    for (const char* name : {"HOME", "TMPDIR"})
        if (const char* value = std::getenv(name); value && *value)
            env.push_back(std::string(name) + "=" + value);
    return env;
}

}  // namespace

std::optional<std::string> TranslateTool::installedMode(const std::string& source,
                                                        const std::string& target,
                                                        const std::vector<std::string>& modes) {
    const std::string from = language::shortCode(source), to = language::shortCode(target);
    for (const std::string& m : modes) {
        auto pair = languagesOf(m);
        if (pair && pair->first == from && pair->second == to) return m;
    }
    return std::nullopt;
}

std::optional<std::string> TranslateTool::package(const std::string& source,
                                                  const std::string& target) {
    const std::string from = language::shortCode(source), to = language::shortCode(target);
    for (const char* p : kPackages) {
        auto pair = languagesOf(std::string_view(p).substr(std::strlen("apertium-")));
        if (pair && ((pair->first == from && pair->second == to) ||
                     (pair->first == to && pair->second == from)))
            return std::string(p);
    }
    return std::nullopt;
}

ToolResult TranslateTool::perform(const ToolInput& input, const std::string&, const Params& params,
                                  const ToolContext& context) const {
    const std::string raw = input.kind() == ToolInput::Kind::text ? input.text() : std::string();
    if (raw.size() > kLongestText)
        throw ToolError::invalidInput("That text is too long. Translation takes up to 1 MB.");
    const std::string text(unicode::trim(utf8::isValid(raw) ? raw : utf8::repair(raw)));
    if (text.empty()) throw ToolError::invalidInput("Paste text to translate.");
    const std::optional<std::string> source = language::dominant(text);
    if (!source) throw ToolError::invalidInput("Couldn\u2019t tell what language that is.");
    const std::string target = params.string("to").empty() ? "en" : params.string("to");
    if (*source == target) return ToolResult::makeText(text);
    if (!isExecutable(kApertium))
        throw ToolError::unavailable("On-device translation needs Apertium.");
    if (std::optional<std::string> mode = installedMode(*source, target, installedModes())) {
        Shell::Options options;
        options.input = text;
        options.timeLimit = kTranslateTime;
        options.stop = context.stop;
        options.environment = apertiumEnvironment();
        std::string translated;
        try {
            // -u: words Apertium does not know come through as they are, without its marks.
            translated = Shell::run(kApertium, {"-u", *mode}, options);
        } catch (const ShellCancelled&) {
            throw Cancelled();
        }
        // The text holds words, so a translation without any is a failure, however it ended.
        if (unicode::trim(translated).empty())
            throw ToolError::failed("Apertium gave no translation for that text.");
        return ToolResult::makeText(translated);
    }
    if (std::optional<std::string> p = package(*source, target))
        throw ToolError::unavailable("Download the " + language::displayName(*source) + " and " +
                                     language::displayName(target) + " languages with apt (" + *p +
                                     ").");
    throw ToolError::unavailable("Apertium doesn\u2019t support that language pair.");
}

}  // namespace quorvant
