// What links, launch arguments and hand-offs ask of the toolbox window. The toolbox implements
// it; until it exists the program installs one that does nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant::app {

class ToolboxOpener {
  public:
    virtual ~ToolboxOpener() = default;
    // Shows the toolbox window, made on first use.
    virtual void show() = 0;
    // Selects `tool` (none when empty) with `input` when given and `files` waiting for it when
    // not empty, and shows the window; nothing is run.
    virtual void open(const std::string& tool, const std::optional<std::string>& input,
                      const std::vector<Path>& files) = 0;
    // The files wait for a tool (the toolbox suggests those that take them); the window shows.
    virtual void showDrop(const std::vector<Path>& files) = 0;
    // Sets the input and clears the selected tool, without showing the window.
    virtual void prepareText(const std::string& input) = 0;
};

}  // namespace quorvant::app
