// The folder a request writes into (`-o`, a link's "out"): made before the run when it is
// missing, and taken away again when the run ends without writing anything there.
#pragma once

#include <optional>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::headless {

class OutputFolder {
  public:
    // Makes `folder` and its missing parents (mode 0777 less the umask); nothing when absent.
    // Throws ToolError.failed when a path that exists is not a folder or one can't be made.
    explicit OutputFolder(const std::optional<Path>& folder);
    // Removes the folders this made, innermost first, unless kept; a folder that is no longer
    // empty stays.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // The run has written, or will write, into the folder: it stays.
    void keep() { made_.clear(); }

  private:
    void removeMade();
    // Outermost first.
    std::vector<Path> made_;
};

}  // namespace quorvant::headless
