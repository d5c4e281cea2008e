/*
 * Converts folder rules to and from JSON and picks the new entries out of a folder listing. The
 * listing filter keeps no memory of its own: the caller passes the set of full paths already seen,
 * and nothing here adds to it. A rule's results go into a subfolder of the folder it watches, so
 * the filter has to pass over that subfolder.
 */
#include "core/store/FolderRule.hpp"

#include <algorithm>
#include <array>

#include "base/Strings.hpp"

namespace quorvant {

namespace {

// Lower case and without the dot, because they are compared with what lowerExtension returns.
constexpr std::array<std::string_view, 5> kPartialExtensions = {"download", "crdownload", "part",
                                                                "partial", "tmp"};

// The last component of a path, ignoring a trailing slash.
std::string lastComponent(const std::filesystem::path& p) {
    // "/in/a/" is cut to "/in/a" and gives "a", where path::filename() would give an empty name.
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    const auto slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string lowerExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // "A.tar.PART" gives "part"; a name whose only dot comes first has no extension.
    if (dot == std::string::npos || dot == 0) return {};
    return asciiLower(std::string_view(name).substr(dot + 1));
}

}  // namespace

// Equality compares the id too, so two rules built from the same arguments still differ.
FolderRule::FolderRule(std::string folder, std::string command,
                       std::map<std::string, std::string> params)
    : id(Uuid::random()),
      folder(std::move(folder)),
      command(std::move(command)),
      params(std::move(params)) {}

FolderRule::Path FolderRule::folderURL() const {
    // Joining an empty path adds the trailing slash: "/in" becomes "/in/".
    return Path(folder) / "";
}

FolderRule::Path FolderRule::outputURL() const {
    return Path(folder) / outputName / "";
}

std::vector<FolderRule::Path> FolderRule::newFiles(const std::vector<Path>& listing,
                                                   const std::set<std::string>& seen) {
    std::vector<Path> out;
    for (const auto& entry : listing) {
        const std::string name = lastComponent(entry);
        if (name.starts_with(".") || name == outputName) continue;
        const std::string ext = lowerExtension(name);
        if (std::find(kPartialExtensions.begin(), kPartialExtensions.end(), ext) !=
            kPartialExtensions.end())
            continue;
        // Matched on the exact full path, so `seen` must hold paths spelled as the listing spells
        // them.
        if (seen.count(entry.string())) continue;
        out.push_back(entry);
    }
    // Path's own ordering goes component by component and would put "a/b" before "a-b"; as strings
    // "a-b" comes first, since '-' sorts below '/'.
    std::sort(out.begin(), out.end(),
              [](const Path& a, const Path& b) { return a.string() < b.string(); });
    return out;
}

std::optional<FolderRule> FolderRule::fromJson(const Json& json) {
    const Json* id = json.find("id");
    const Json* folder = json.find("folder");
    const Json* command = json.find("command");
    const Json* params = json.find("params");
    const Json* enabled = json.find("enabled");
    // A missing "enabled" refuses the record instead of falling back to true. Only its presence as
    // a flag is tested here, so a stored false passes.
    if (!id || !folder || !command || !params || !enabled || !id->string() || !folder->string() ||
        !command->string() || !params->object() || !enabled->boolean()) {
        return std::nullopt;
    }
    auto uuid = Uuid::parse(*id->string());
    if (!uuid) return std::nullopt;
    FolderRule rule;
    rule.id = *uuid;
    rule.folder = *folder->string();
    rule.command = *command->string();
    for (const auto& [k, v] : *params->object()) {
        if (!v.string()) return std::nullopt;
        rule.params[k] = *v.string();
    }
    rule.enabled = *enabled->boolean();
    return rule;
}

Json FolderRule::toJson() const {
    Json p = Json::emptyObject();
    for (const auto& [k, v] : params) p.set(k, v);
    // fromJson demands all five of these keys; leaving one out would make the saved rule
    // unreadable.
    return Json(Json::Object{{"command", command},
                             {"enabled", enabled},
                             {"folder", folder},
                             {"id", id.upper()},
                             {"params", std::move(p)}});
}

}  // namespace quorvant
