// Faces and the horizon found in a grey picture by OpenCV, loaded with its module on first use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::vision {

// An 8-bit grey picture, top row first, `width` bytes a row.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// A frontal face: its box in 0…1 of the picture's width and height, origin at the bottom-left
// corner, y upward; its roll in radians (positive counter-clockwise) when both eyes were found.
struct Face {
    double x = 0, y = 0, width = 0, height = 0;
    std::optional<double> roll;
};

// The frontal faces, largest first. Throws ToolError.unavailable naming opencv-data when the
// face models are not installed.
std::vector<Face> faces(const Gray& picture);

// The angle of the horizon in radians, positive when it rises to the right: the longest straight
// edge within 45° of level. None when there is no such edge.
std::optional<double> horizon(const Gray& picture);

}  // namespace quorvant::vision
