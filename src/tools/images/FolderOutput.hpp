// Outputs made of several files (tile folders, icon sets) or of bytes we encode ourselves: built
// under a temporary name in the output folder, then renamed onto the first free name without
// replacing anything. A failed or cancelled run leaves nothing behind.
#pragma once

#include <string>
#include <string_view>

#include "core/tool/ToolValues.hpp"

namespace quorvant::imagework {

// A new, empty, hidden folder beside the final output; removed with everything in it unless it
// was placed.
class TemporaryFolder {
  public:
    TemporaryFolder(const Path& source, const ToolContext& context);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const Path& path() const { return path_; }
    // Writes a file of these bytes inside the folder; throws ToolError.failed naming it.
    void writeFile(const std::string& name, std::string_view bytes) const;
    // Renames the finished folder onto "<base>-<suffix>[ n][.<extension>]" and returns that name.
    Path place(const std::string& suffix, const std::string& extension);

  private:
    Path source_;
    Path folder_;
    Path path_;
    bool placed_ = false;
};

// Writes `bytes` under a temporary name, then renames it onto "<base>-<suffix>[ n].<extension>".
Path writeBytesOutput(std::string_view bytes, const Path& source, const std::string& suffix,
                      const std::string& extension, const ToolContext& context);

}  // namespace quorvant::imagework
