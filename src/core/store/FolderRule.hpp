// Folder actions: a watched folder, the command run on files added to it, and which folder
// entries count as new.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json/Json.hpp"
#include "core/util/Uuid.hpp"

namespace quorvant {

struct FolderRule {
    using Path = std::filesystem::path;

    Uuid id;
    std::string folder;
    std::string command;
    std::map<std::string, std::string> params;
    bool enabled = true;

    FolderRule(std::string folder, std::string command,
               std::map<std::string, std::string> params = {});

    static constexpr const char* kStoreName = "folder-actions";
    // The subfolder that receives a rule's results.
    static constexpr const char* outputName = "Quorvant";

    Path folderURL() const;
    Path outputURL() const;

    // The entries of a listing that are new: not hidden, not the output folder, not a partial
    // download, not seen before; sorted by full path in code point order.
    static std::vector<Path> newFiles(const std::vector<Path>& listing,
                                      const std::set<std::string>& seen);

    static std::optional<FolderRule> fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const FolderRule&) const = default;

  private:
    FolderRule() = default;
};

}  // namespace quorvant
