// The Geist typeface shipped with the program: its three weights are registered for this process
// when a view first asks for one by face and pixel size.
#pragma once

#include <QFont>
#include <filesystem>
#include <vector>

namespace quorvant::design {

enum class Face { regular, medium, semiBold };

class Typeface {
  public:
    // The three font files, from the first folder that holds all three; a folder with only some
    // of them is skipped whole. Empty when no folder has the set.
    static std::vector<std::filesystem::path> fontFiles(
        const std::vector<std::filesystem::path>& folders);

    // Registers the shipped fonts for this process only; returns how many files Qt accepted.
    static int registerFonts();

    // A font of the face at a fixed size in device-independent pixels (the design's points);
    // falls back to the system font when Geist is not registered. The first call registers the
    // shipped fonts: reading the font configuration costs the tray program a tenth of its start
    // and more than a megabyte, and only a window or notice draws text.
    static QFont font(Face face, qreal size);
};

}  // namespace quorvant::design
