// Names for output files so that nothing is ever overwritten: "<base>-<suffix>[ n].<ext>".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

class OutputNaming {
  public:
    using Exists = std::function<bool(const Path&)>;

    // The first free name for an output made from `source`: the source's base name, "-", the
    // suffix, " n" from the second try on, then the new (else the source's) extension, in
    // `folder` (else the source's folder). Never the source itself. Creates nothing.
    static Path url(const Path& source, const std::string& suffix,
                    std::optional<std::string> newExtension = {}, std::optional<Path> folder = {},
                    const Exists& exists = {});

    // Like `url`, but claims the name by creating an empty file exclusively (O_EXCL), moving on to
    // the next name when another writer took it first. Throws ToolError.failed when the folder
    // cannot be written.
    static Path claimFile(const Path& source, const std::string& suffix,
                          std::optional<std::string> newExtension = {},
                          std::optional<Path> folder = {});

    // Like `claimFile`, for a new folder (mkdir is exclusive by nature).
    static Path claimFolder(const Path& source, const std::string& suffix,
                            std::optional<Path> folder = {});

    // Gives a finished temporary file or folder, made in the output folder, the first free name
    // for an output of `source`: renamed without ever replacing anything, moving on to the next
    // name when one is taken. Throws ToolError.failed when it cannot be renamed; the temporary
    // item then stays for the caller to remove.
    static Path placeNew(const Path& temp, const Path& source, const std::string& suffix,
                         std::optional<std::string> newExtension = {},
                         std::optional<Path> folder = {});

    // Claims a name and writes `bytes` into it; removes the file again when writing fails.
    static Path writeNew(const Path& source, const std::string& suffix,
                         std::optional<std::string> newExtension, std::optional<Path> folder,
                         std::string_view bytes);
};

// A folder test: a path written with a trailing "/" is a folder without asking the file system;
// otherwise an existing directory. Anything unreadable is not a folder.
bool isDirectory(const Path& path);

}  // namespace quorvant
