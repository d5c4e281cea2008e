// Names for output files so that nothing is ever overwritten: "<base>-<suffix>[ n].<ext>".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // Claims one name for a finished temporary item: renames it there without replacing
    // anything; false when the name is taken. Throws ToolError.failed for any other failure.
    using Take = std::function<bool(const Path&)>;

    // The one way a finished temporary file or folder, made in the output folder, becomes an
    // output: its content reaches the disk, then it takes the name `choose` settles on (calling
    // `take` with each candidate in turn), then the folder's record of that name reaches the
    // disk. A write the disk refused late (a full disk, a quota, a network file system) fails
    // here, before any name shows it. Throws ToolError.failed "Couldn’t write “name”: reason."
    // (`shownAs` until a name is taken), or Cancelled when the run on this thread is asked to
    // stop meanwhile (base/RunStop.hpp: looked at between the pieces a large file is flushed in
    // and before and after the name is taken); the temporary item then stays for the caller to
    // remove. The name taken is noted for the run (core/tool/RunOutputs.hpp).
    static Path publish(const Path& temp, const Path& shownAs,
                        const std::function<Path(const Take& take)>& choose);

    // Publishes finished temporary items that belong together (the parts of a file) as one: all
    // of them take the names of the first set `names(counter)` (counter 1, 2, …; the names in
    // the items' order) that is wholly free, or none is named. Flushed, failing and cancelled as
    // `publish`; the items left for the caller to remove then keep their temporary names.
    static std::vector<Path> publishSet(
        const std::vector<Path>& temps,
        const std::function<std::vector<Path>(unsigned long counter)>& names);

    // Publishes a finished temporary file or folder, made in the output folder, under the first
    // free name for an output of `source`, moving on to the next name when one is taken.
    static Path placeNew(const Path& temp, const Path& source, const std::string& suffix,
                         std::optional<std::string> newExtension = {},
                         std::optional<Path> folder = {});

    // The folder an output of `source` goes to: the run's chosen output folder (made when missing),
    // else the source's own folder.
    static Path folderFor(const Path& source, const std::optional<Path>& outputDirectory);

    // Claims a name and writes `bytes` into it; removes the file again when writing fails.
    static Path writeNew(const Path& source, const std::string& suffix,
                         std::optional<std::string> newExtension, std::optional<Path> folder,
                         std::string_view bytes);
};

// A folder test: a path written with a trailing "/" is a folder without asking the file system;
// otherwise an existing directory. Anything unreadable is not a folder.
bool isDirectory(const Path& path);

}  // namespace quorvant
