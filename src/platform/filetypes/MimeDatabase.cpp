#include "platform/filetypes/MimeDatabase.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Strings.hpp"
#include "base/XmlEntities.hpp"

namespace quorvant::filetypes {

namespace {

std::string lower(std::string_view s) {
    return asciiLower(s);
}

// The fields of a line between `sep`s; a trailing empty field is left out.
std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> parts;
    while (!line.empty()) {
        const auto at = line.find(sep);
        parts.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + 1);
    }
    return parts;
}

// A small text file of the database in one read; empty when it can't be read. Every program
// start reads these, so a line is a view into the file, not a string of its own.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

template <typename Each>
void forEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// "*.ext" with no other wildcard gives "ext".
bool simpleExtension(std::string_view glob, std::string_view& ext) {
    if (glob.size() < 3 || glob[0] != '*' || glob[1] != '.') return false;
    ext = glob.substr(2);
    return ext.find_first_of("*?[]") == std::string_view::npos;
}

std::vector<std::string> systemFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // User folder first so its definitions win over the system ones.
    if (home && *home) folders.push_back(std::string(home) + "/mime");
    for (std::string_view d : split(list, ':')) {
        if (!d.empty()) folders.push_back(std::string(d) + "/mime");
    }
    return folders;
}

// Each "alias target" line of a folder's alias list.
template <typename Add>
void readAliases(const std::string& folder, Add add) {
    forEachLine(readAll(folder + "/aliases"), [&add](std::string_view line) {
        const auto sp = line.find(' ');
        if (sp == std::string_view::npos) return;
        add(std::string(line.substr(0, sp)), std::string(line.substr(sp + 1)));
    });
}

}  // namespace

std::string MimeDatabase::canonicalName(std::string_view mimeType) {
    static const std::unordered_map<std::string, std::string> aliases = [] {
        // Weaker folders first, as the full database loads them, so the stronger entry wins.
        std::unordered_map<std::string, std::string> map;
        const std::vector<std::string> folders = systemFolders();
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            readAliases(*it, [&map](const std::string& alias, const std::string& target) {
                map[alias] = target;
            });
        return map;
    }();
    auto it = aliases.find(std::string(mimeType));
    return it == aliases.end() ? std::string(mimeType) : it->second;
}

const MimeDatabase& MimeDatabase::shared() {
    // Kept until the process ends: taking thousands of entries apart at exit would only cost
    // every short command-line run its time.
    static const MimeDatabase* db = new MimeDatabase(systemFolders());
    return *db;
}

MimeDatabase::MimeDatabase(const std::vector<std::string>& folders) : folders_(folders) {
    // Later folders are weaker: load in reverse so stronger entries are appended last and
    // sorting by weight keeps the stronger first among equals.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) load(*it);
    // Formats the programs read and write that shared-mime-info does not name: Core Audio files
    // (".caf", which FFmpeg reads and the audio tools write) are audio like any other.
    static const std::pair<const char*, const char*> builtIn[] = {{"caf", "audio/x-caf"}};
    for (const auto& [ext, type] : builtIn) {
        if (byExtension_.count(ext)) continue;
        byExtension_[ext].push_back({10, type});
        firstExtension_.try_emplace(type, ext);
        extensions_[type].push_back(ext);
        if (!registered_.empty()) registered_[type] = true;
    }
    auto byWeight = [](const Glob& a, const Glob& b) { return a.weight > b.weight; };
    for (auto* table : {&byExtension_, &byExtensionCaseSensitive_}) {
        for (auto& [ext, globs] : *table) std::stable_sort(globs.begin(), globs.end(), byWeight);
    }
}

void MimeDatabase::load(const std::string& folder) {
    forEachLine(readAll(folder + "/globs2"), [this](std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        const auto parts = split(line, ':');
        if (parts.size() < 3) return;
        std::string_view ext;
        if (!simpleExtension(parts[2], ext)) return;
        const bool caseSensitive =
            parts.size() > 3 && parts[3].find("cs") != std::string_view::npos;
        const std::string type(parts[1]);
        int weight = 0;
        std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), weight);
        Glob g{weight, type};
        std::string lowered = lower(ext);
        if (caseSensitive) {
            byExtensionCaseSensitive_[std::string(ext)].push_back(std::move(g));
        } else {
            byExtension_[lowered].push_back(std::move(g));
        }
        // globs2 lists a type's globs in preference order: the first is its usual extension.
        firstExtension_.try_emplace(type, std::move(lowered));
        auto& all = extensions_[type];
        if (std::find(all.begin(), all.end(), ext) == all.end()) all.emplace_back(ext);
    });
    forEachLine(readAll(folder + "/subclasses"), [this](std::string_view line) {
        const auto sp = line.find(' ');
        if (sp == std::string_view::npos) return;
        auto& list = parents_[std::string(line.substr(0, sp))];
        const std::string_view parent = line.substr(sp + 1);
        if (std::find(list.begin(), list.end(), parent) == list.end()) list.emplace_back(parent);
    });
    readAliases(folder, [this](const std::string& alias, const std::string& target) {
        aliases_[alias] = target;
        auto& list = aliasesOf_[target];
        if (std::find(list.begin(), list.end(), alias) == list.end()) list.push_back(alias);
    });
    forEachLine(readAll(folder + "/types"), [this](std::string_view line) {
        if (!line.empty()) registered_[std::string(line)] = true;
    });
}

std::vector<std::string> MimeDatabase::typesForExtension(std::string_view extension) const {
    std::vector<std::string> types;
    auto add = [&](const std::vector<Glob>& globs) {
        for (auto& g : globs) {
            if (std::find(types.begin(), types.end(), g.type) == types.end())
                types.push_back(g.type);
        }
    };
    if (auto it = byExtensionCaseSensitive_.find(std::string(extension));
        it != byExtensionCaseSensitive_.end()) {
        add(it->second);
    }
    if (auto it = byExtension_.find(lower(extension)); it != byExtension_.end()) add(it->second);
    return types;
}

std::string MimeDatabase::preferredExtension(std::string_view mimeType) const {
    auto it = firstExtension_.find(canonical(mimeType));
    return it == firstExtension_.end() ? std::string() : it->second;
}

std::string MimeDatabase::canonical(std::string_view mimeType) const {
    auto it = aliases_.find(std::string(mimeType));
    return it == aliases_.end() ? std::string(mimeType) : it->second;
}

const std::vector<std::string>& MimeDatabase::parents(std::string_view mimeType) const {
    static const std::vector<std::string> none;
    auto it = parents_.find(std::string(mimeType));
    return it == parents_.end() ? none : it->second;
}

bool MimeDatabase::isRegistered(std::string_view mimeType) const {
    std::string type = canonical(mimeType);
    if (!registered_.empty()) return registered_.count(type) > 0;
    // A database without its list of types still knows the types it has globs or parents for.
    return extensions_.count(type) > 0 || parents_.count(type) > 0;
}

const std::vector<std::string>& MimeDatabase::aliases(std::string_view mimeType) const {
    static const std::vector<std::string> none;
    auto it = aliasesOf_.find(std::string(mimeType));
    return it == aliasesOf_.end() ? none : it->second;
}

const std::vector<std::string>& MimeDatabase::extensions(std::string_view mimeType) const {
    static const std::vector<std::string> none;
    auto it = extensions_.find(std::string(mimeType));
    return it == extensions_.end() ? none : it->second;
}

namespace {

// A type name that is safe as two path components: "media/subtype" of plain characters.
bool plainTypeName(std::string_view type) {
    auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
    if (type.find('/', slash + 1) != std::string_view::npos ||
        type.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : type) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '/' || c == '.' || c == '+' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return type.front() != '.';
}

// The <comment> elements of one type file: language ("" for the unlocalised one) and text.
std::vector<std::pair<std::string, std::string>> readComments(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> comments;
    std::ifstream in(path, std::ios::binary);
    if (!in) return comments;
    // Type files are a few kilobytes; a larger one is not a type file and is not read whole.
    constexpr std::streamoff kMaxBytes = 1 << 20;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size <= 0) return comments;
    in.seekg(0);
    std::string xml(static_cast<std::size_t>(std::min(size, kMaxBytes)), '\0');
    in.read(xml.data(), static_cast<std::streamsize>(xml.size()));
    xml.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t at = 0;
    while ((at = xml.find("<comment", at)) != std::string::npos) {
        auto tagEnd = xml.find('>', at);
        if (tagEnd == std::string::npos) break;
        std::string_view tag(xml.data() + at, tagEnd - at);
        auto close = xml.find("</comment>", tagEnd);
        if (close == std::string::npos) break;
        std::string language;
        if (auto lang = tag.find("xml:lang=\""); lang != std::string_view::npos) {
            auto start = lang + 10;
            auto end = tag.find('"', start);
            if (end != std::string_view::npos)
                language = std::string(tag.substr(start, end - start));
        }
        if (tag.size() == 8 || tag[8] == ' ') {
            comments.emplace_back(language, xmlEntities::decode(std::string_view(xml).substr(
                                                tagEnd + 1, close - tagEnd - 1)));
        }
        at = close;
    }
    return comments;
}

}  // namespace

std::string MimeDatabase::comment(std::string_view mimeType,
                                  const std::vector<std::string>& languages) const {
    std::string type = canonical(mimeType);
    if (!isRegistered(type) || !plainTypeName(type)) return {};
    for (const auto& folder : folders_) {
        auto comments = readComments(folder + "/" + type + ".xml");
        if (comments.empty()) continue;
        for (const auto& language : languages) {
            for (const auto& [lang, text] : comments) {
                if (lang == language) return text;
            }
        }
        for (const auto& [lang, text] : comments) {
            if (lang.empty()) return text;
        }
        return {};
    }
    return {};
}

std::vector<std::string> MimeDatabase::userLanguages() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::vector<std::string> languages{locale};
    if (auto underscore = locale.find('_'); underscore != std::string::npos) {
        languages.push_back(locale.substr(0, underscore));
    }
    return languages;
}

}  // namespace quorvant::filetypes
