#include "platform/filetypes/MimeDatabase.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorvant::filetypes {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

// "*.ext" with no other wildcard gives "ext".
bool simpleExtension(const std::string& glob, std::string& ext) {
    if (glob.size() < 3 || glob[0] != '*' || glob[1] != '.') return false;
    ext = glob.substr(2);
    return ext.find_first_of("*?[]") == std::string::npos;
}

std::vector<std::string> systemFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // User folder first so its definitions win, as the specification of the database says.
    if (home && *home) folders.push_back(std::string(home) + "/mime");
    for (auto& d : split(list, ':')) {
        if (!d.empty()) folders.push_back(d + "/mime");
    }
    return folders;
}

}  // namespace

const MimeDatabase& MimeDatabase::shared() {
    static const MimeDatabase db(systemFolders());
    return db;
}

MimeDatabase::MimeDatabase(const std::vector<std::string>& folders) {
    // Later folders are weaker: load in reverse so stronger entries are appended last and
    // sorting by weight keeps the stronger first among equals.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) load(*it);
    auto byWeight = [](const Glob& a, const Glob& b) { return a.weight > b.weight; };
    for (auto* table : {&byExtension_, &byExtensionCaseSensitive_}) {
        for (auto& [ext, globs] : *table) std::stable_sort(globs.begin(), globs.end(), byWeight);
    }
}

void MimeDatabase::load(const std::string& folder) {
    std::ifstream globs(folder + "/globs2");
    std::string line;
    while (std::getline(globs, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto parts = split(line, ':');
        if (parts.size() < 3) continue;
        std::string ext;
        if (!simpleExtension(parts[2], ext)) continue;
        bool caseSensitive = parts.size() > 3 && parts[3].find("cs") != std::string::npos;
        Glob g{std::atoi(parts[0].c_str()), parts[1]};
        if (caseSensitive) {
            byExtensionCaseSensitive_[ext].push_back(g);
        } else {
            byExtension_[lower(ext)].push_back(g);
        }
        // globs2 lists a type's globs in preference order: the first is its usual extension.
        firstExtension_.try_emplace(parts[1], lower(ext));
    }
    std::ifstream subclasses(folder + "/subclasses");
    while (std::getline(subclasses, line)) {
        auto sp = line.find(' ');
        if (sp == std::string::npos) continue;
        auto& list = parents_[line.substr(0, sp)];
        std::string parent = line.substr(sp + 1);
        if (std::find(list.begin(), list.end(), parent) == list.end()) list.push_back(parent);
    }
    std::ifstream aliases(folder + "/aliases");
    while (std::getline(aliases, line)) {
        auto sp = line.find(' ');
        if (sp != std::string::npos) aliases_[line.substr(0, sp)] = line.substr(sp + 1);
    }
}

std::vector<std::string> MimeDatabase::typesForExtension(std::string_view extension) const {
    std::vector<std::string> types;
    auto add = [&](const std::vector<Glob>& globs) {
        for (auto& g : globs) {
            if (std::find(types.begin(), types.end(), g.type) == types.end()) types.push_back(g.type);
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

}  // namespace quorvant::filetypes
