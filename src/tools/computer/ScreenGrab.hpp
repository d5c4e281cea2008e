// Letting the person pick an area of the screen or a colour on it, from the command line: the
// desktop portal when one answers, else a screenshot program (gnome-screenshot, maim).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/tool/ToolValues.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant {

// A captured area as a PNG file. A file we made ("quorvant-<UUID>.png" in the user's temporary
// folder) is removed when the capture goes; the portal's own file is the portal's.
class ScreenCapture {
  public:
    ScreenCapture(Path file, bool ours) : file_(std::move(file)), ours_(ours) {}
    ~ScreenCapture();
    ScreenCapture(ScreenCapture&& other) noexcept;
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;
    ScreenCapture& operator=(ScreenCapture&&) = delete;

    const Path& file() const { return file_; }

  private:
    Path file_;
    bool ours_ = false;
};

// What the desktop program offers in place of the portal and the programs: its own overlay on
// a still of the screen. Both block the calling (worker) thread until the person has chosen.
struct ScreenPicker {
    // Writes the selected area as a PNG file at `file`; false when the person cancelled.
    std::function<bool(const Path& file, const ToolContext& context)> area;
    // The colour picked; none when the person cancelled.
    std::function<std::optional<RGB>(const ToolContext& context)> colour;
};

class ScreenGrab {
  public:
    // Set by the desktop program while it launches (on X11); absent on the command line.
    static void setPicker(ScreenPicker picker);

    // The area the person selects; none when they abandoned the selection. A program's failure
    // passes through unchanged; without a portal or a program: ToolError.unavailable. Cancels
    // with the context.
    static std::optional<ScreenCapture> grab(const ToolContext& context);
    // The colour the person picks through the portal; none when dismissed.
    static std::optional<RGB> sampleColor(const ToolContext& context);

    // The local file a portal's file:// URI names (percent escapes decoded); none for anything
    // else.
    static std::optional<Path> localFile(const std::string& uri);

    ScreenGrab() = delete;
};

}  // namespace quorvant
