// What the media family's work shares: outputs made under a temporary name in the output folder
// and given their real name only when complete, and FFmpeg's stop turned into a cancellation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/tool/ToolValues.hpp"

namespace quorvant::mediawork {

// The folder where an output of `input` goes: the run's output folder, else beside the input.
Path outputFolder(const Path& input, const ToolContext& context);

// A hidden temporary file or folder in the output folder, removed unless `place` named it.
class Scratch {
  public:
    enum class Kind { file, folder };
    Scratch(const Path& folder, Kind kind);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const Path& path() const { return path_; }
    // Renames it to the first free output name, exclusively; afterwards it is the caller's.
    Path place(const Path& source, const std::string& suffix, std::optional<std::string> extension,
               const ToolContext& context);

  private:
    Path path_;
    Kind kind_;
    bool placed_ = false;
};

// The name an output of `source` takes when placed as `Scratch::place` places it, as things stand:
// what a write that fails names, rather than the temporary name it was written under.
std::string shownName(const Path& source, const std::string& suffix,
                      std::optional<std::string> extension, const ToolContext& context);

// A suffix taken from a parameter, safe as part of a file name: "/" and control characters
// become "-".
std::string safeSuffix(std::string_view text);

// A strict number: optional sign, digits, fraction, exponent and nothing else.
std::optional<double> strictNumber(std::string_view text);

}  // namespace quorvant::mediawork
