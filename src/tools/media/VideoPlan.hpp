// What each mode of the video tool exports: streams, encoder settings, filters, output suffix and
// extension. Pure decisions, so they are tried without encoding anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/tool/ToolValues.hpp"
#include "platform/media/Av.hpp"

namespace quorvant {

struct VideoPlan {
    av::Transcode job;  // without input, output, progress and stop
    std::string suffix;
    std::optional<std::string> extension;
};

// Throws ToolError.unknownMode for a mode the tool does not have, and ToolError.invalidInput for
// a crop or rotation of a file without video and for values that make no picture.
VideoPlan planVideoExport(const std::string& mode, const Params& params, const Path& file,
                          const av::Probe& probe);

// The centred crop window of ratio text ("9:16") in an upright W × H picture; even sides.
struct CropBox {
    int width = 0, height = 0, x = 0, y = 0;
    bool operator==(const CropBox&) const = default;
};
CropBox cropBox(std::string_view ratio, int width, int height);

// The box a compress quality fits into, and whether it encodes HEVC.
struct CompressPreset {
    int width = 0, height = 0;
    bool hevc = false;
    bool operator==(const CompressPreset&) const = default;
};
CompressPreset compressPreset(const std::string& quality, bool hevc);

}  // namespace quorvant
