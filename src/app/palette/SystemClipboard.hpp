// The palette's clipboard on the desktop: Qt's clipboard, with files as local file URLs.
#pragma once

#include "app/palette/PaletteModel.hpp"

namespace quorvant::app {

class SystemClipboard : public PaletteClipboard {
  public:
    std::vector<Path> files() const override;
    QString text() const override;
    void writeText(const ClipboardText& text) override;
    void writeImage(const std::vector<std::uint8_t>& png) override;
    // As a file manager's copy: text/uri-list, and GNOME's list that file managers paste from.
    void writeFiles(const std::vector<Path>& files) override;
};

// Shows `files` selected in the file manager, else opens the folder of the first one.
void revealInFiles(const std::vector<Path>& files);

}  // namespace quorvant::app
